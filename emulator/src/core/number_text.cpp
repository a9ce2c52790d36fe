#include "core/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace kxemu::number_text {
namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

bool ReadsBack(const std::string& text, double v, bool isFloat) {
    return isFloat ? strtof_l(text.c_str(), nullptr, CLocale()) == static_cast<float>(v)
                   : strtod_l(text.c_str(), nullptr, CLocale()) == v;
}

// DIGITS with one added to (step 1) or taken from (step -1) its last place; empty when it has no
// such neighbour of as many digits.
std::string Neighbour(std::string digits, int step) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (step > 0 && digits[i] != '9') { ++digits[i]; return digits; }
        if (step < 0 && digits[i] != '0') { --digits[i]; return digits[0] == '0' ? std::string() : digits; }
        digits[i] = step > 0 ? '0' : '9';
    }
    return std::string();
}

std::string Text(const char* sign, const std::string& digits, int exponent) {
    return sign + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
}

// The fewest significant digits that read back as v, as the digits and the decimal exponent of
// the first one; of those, the nearest to v. printf rounds correctly, so its digits are the
// nearest of each length; where the numbers that read back as v lie more on one side of it than
// on the other (at a power of two), a neighbour of them may read back when they do not.
void ShortestDigits(double v, bool isFloat, std::string* digits, int* exponent) {
    const char* sign = std::signbit(v) ? "-" : "";
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, std::fabs(v));
        const char* e = std::strchr(text, 'e');
        digits->clear();
        for (const char* c = text; c != e; ++c)
            if (*c >= '0' && *c <= '9') digits->push_back(*c);
        *exponent = std::atoi(e + 1);
        if (ReadsBack(Text(sign, *digits, *exponent), v, isFloat)) return;
        for (int step : {-1, 1}) {
            std::string other = Neighbour(*digits, step);
            if (!other.empty() && ReadsBack(Text(sign, other, *exponent), v, isFloat)) {
                *digits = other;
                return;
            }
        }
    }
}

template <typename T>
std::from_chars_result Parse(const char* first, const char* last, T* v, T (*convert)(const char*, char**, locale_t)) {
    // std::from_chars takes no leading space or '+', and reads "0x1" as 0 (no hexadecimal).
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (digits == last || *digits == ' ' || *digits == '+' || (*digits >= '\t' && *digits <= '\r'))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        text.resize(static_cast<size_t>(digits - first) + 1);
    char* end = nullptr;
    errno = 0;
    T value = convert(text.c_str(), &end, CLocale());
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    // As std: a number too large, or too small to be told from 0; a subnormal one is read.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return {ptr, std::errc::result_out_of_range};
    *v = value;
    return {ptr, std::errc()};
}

}  // namespace

std::to_chars_result Shortest(char* first, char* last, double v, bool isFloat) {
    const char* sign = std::signbit(v) ? "-" : "";
    if (std::isnan(v)) return Put(first, last, std::string(sign) + "nan");
    if (std::isinf(v)) return Put(first, last, std::string(sign) + "inf");
    if (v == 0) return Put(first, last, std::string(sign) + "0");
    std::string digits;
    int exponent = 0;
    ShortestDigits(v, isFloat, &digits, &exponent);
    const int n = static_cast<int>(digits.size());

    std::string scientific = sign + digits.substr(0, 1);
    if (n > 1) scientific += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += e;

    std::string fixed = sign;
    if (exponent < 0)
        fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    else if (n <= exponent + 1) {
        // A whole number in fixed notation is written with all its digits, as printf's %f does.
        char whole[320];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(v));
        fixed += whole;
    }
    else
        fixed += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
    // The shorter of the two; fixed when they are as long.
    return Put(first, last, fixed.size() <= scientific.size() ? fixed : scientific);
}

std::from_chars_result ParseDouble(const char* first, const char* last, double* v) {
    return Parse<double>(first, last, v, strtod_l);
}

std::from_chars_result ParseFloat(const char* first, const char* last, float* v) {
    return Parse<float>(first, last, v, strtof_l);
}

}  // namespace kxemu::number_text
