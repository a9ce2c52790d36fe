// Floating-point numbers as text: the shortest text that reads back as the same number, and the
// whole of a text read in the C locale's notation, as std::to_chars and std::from_chars give them.
// The C++ library of older systems (libstdc++ before 11, which the release natives are built
// with) has those two for integers alone: there the C library's formatting and strtod stand in,
// with std's results.
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

namespace kxemu {

namespace number_text {
// What std::to_chars(first, last, v) writes for a double or (isFloat) a float.
std::to_chars_result Shortest(char* first, char* last, double v, bool isFloat);
// What std::from_chars(first, last, *v) reads into a double or (isFloat) a float, given as *v.
std::from_chars_result ParseDouble(const char* first, const char* last, double* v);
std::from_chars_result ParseFloat(const char* first, const char* last, float* v);
}  // namespace number_text

#if defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 11
#define KXEMU_FLOAT_CHARCONV 0
#else
#define KXEMU_FLOAT_CHARCONV 1
#endif

template <typename T>
std::to_chars_result ToChars(char* first, char* last, T v) {
    if constexpr (std::is_floating_point_v<T> && !KXEMU_FLOAT_CHARCONV)
        return number_text::Shortest(first, last, v, std::is_same_v<T, float>);
    else
        return std::to_chars(first, last, v);
}

template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& v) {
    if constexpr (std::is_same_v<T, double> && !KXEMU_FLOAT_CHARCONV)
        return number_text::ParseDouble(first, last, &v);
    else if constexpr (std::is_same_v<T, float> && !KXEMU_FLOAT_CHARCONV)
        return number_text::ParseFloat(first, last, &v);
    else
        return std::from_chars(first, last, v);
}

}  // namespace kxemu
