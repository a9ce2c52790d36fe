// The stand-ins for std::to_chars and std::from_chars of floating-point numbers, which the release
// natives use with an older C++ library, give what std gives for every kind of number and text.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

namespace {

using kxemu::number_text::ParseDouble;
using kxemu::number_text::ParseFloat;
using kxemu::number_text::Shortest;

template <typename T>
std::string StdText(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <typename T>
std::string OurText(T v) {
    char buf[64];
    auto r = Shortest(buf, buf + sizeof buf, v, std::is_same_v<T, float>);
    EXPECT_EQ(std::errc(), r.ec);
    return std::string(buf, r.ptr);
}

template <typename T>
std::vector<T> Values(uint64_t seed) {
    using Bits = std::conditional_t<std::is_same_v<T, float>, uint32_t, uint64_t>;
    const T lim[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), std::numeric_limits<T>::denorm_min(),
                     std::numeric_limits<T>::epsilon(), std::numeric_limits<T>::infinity()};
    const double chosen[] = {0, -0.0, 1, -1, 0.1, 0.5, 100, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 123456789, 0.001,
                             1e-5, 1.5e-7, 3.14159, 2.5e-310, 1e300, 9007199254740993.0, 16777217.0, 0.3f, 2e-38};
    std::vector<T> values;
    for (double v : chosen) values.push_back(static_cast<T>(v));
    for (T v : lim) values.insert(values.end(), {v, -v});
    values.push_back(std::numeric_limits<T>::quiet_NaN());
    values.push_back(-std::numeric_limits<T>::quiet_NaN());
    // Powers of two, where the numbers nearby lie closer on one side than on the other.
    for (int e = std::numeric_limits<T>::min_exponent - 1; e < std::numeric_limits<T>::max_exponent; e += 3)
        values.push_back(std::ldexp(T(1), e));
    std::mt19937_64 random(seed);
    for (int i = 0; i < 100000; ++i) {
        Bits bits = static_cast<Bits>(random());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    // Short decimals, the values a user types.
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<T>(static_cast<int>(random() % 200001) - 100000) / 1000);
    return values;
}

TEST(NumberText, ShortestTextIsStdsForDoublesAndFloats) {
    size_t differ = 0;
    for (double v : Values<double>(1))
        if (OurText(v) != StdText(v) && ++differ <= 10) ADD_FAILURE() << std::hexfloat << v << ": " << OurText(v) << " vs " << StdText(v);
    for (float v : Values<float>(2))
        if (OurText(v) != StdText(v) && ++differ <= 20) ADD_FAILURE() << std::hexfloat << v << ": " << OurText(v) << " vs " << StdText(v);
    EXPECT_EQ(0u, differ);
    char small[3];
    EXPECT_EQ(std::errc::value_too_large, Shortest(small, small + sizeof small, 0.125, false).ec);
}

template <typename T, typename Parse>
void ExpectParsesAsStd(const std::string& text, Parse parse) {
    const T sentinel = static_cast<T>(-42.25);
    T ours = sentinel, theirs = sentinel;
    auto a = parse(text.data(), text.data() + text.size(), &ours);
    auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
    EXPECT_EQ(b.ec, a.ec) << '"' << text << '"';
    EXPECT_EQ(b.ptr - text.data(), a.ptr - text.data()) << '"' << text << '"';
    if (std::isnan(theirs))
        EXPECT_TRUE(std::isnan(ours)) << '"' << text << '"';
    else
        EXPECT_EQ(0, std::memcmp(&ours, &theirs, sizeof ours)) << '"' << text << '"' << ours << " vs " << theirs;
}

TEST(NumberText, ParsingIsStdsForEveryKindOfText) {
    const char* const texts[] = {
        "0", "-0", "1", "-1", "1.5", ".5", "5.", "1e5", "1E+5", "1e-5", "1.5e", "1e+", "12abc", "abc", "", "-", "+1",
        " 1", "\t1", "- 1", "0x1A", "-0x1", "0X", "inf", "-inf", "infinity", "INF", "infx", "nan", "-nan", "nan(123)",
        "NaN", "1e400", "-1e400", "1e-400", "2e-310", "1e-45", "3.4028236e38", "1,5", "1.2.3", "00012", "1e0005",
        "9007199254740993", "0.30000000000000004", "123456789012345678901234567890", "1e-320",
    };
    for (const char* t : texts) {
        ExpectParsesAsStd<double>(t, ParseDouble);
        ExpectParsesAsStd<float>(t, ParseFloat);
    }
    for (double v : Values<double>(3)) {
        if (!std::isfinite(v)) continue;
        ExpectParsesAsStd<double>(StdText(v), ParseDouble);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
