// The reader's decimal conversion: the bits of the nearest double, where
// the number ends, and what is out of range, the same on every system. The
// table holds the cases that break conversions that are not exact (ties,
// the edges of the subnormal and finite ranges, digits past what a double
// holds); where the standard library has a floating-point from_chars, many
// random numbers are compared with it too.
#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xfile/decimal_number.h"

namespace {

using xfile::DecimalStatus;

uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

struct Case {
    std::string text;
    DecimalStatus status;
    size_t used;    // characters read
    uint64_t bits;  // of the value, when Ok
};

std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }

// 1 + 2^-53, the tie between 1 and the next double, exactly.
const std::string TieAfterOne = "1.00000000000000011102230246251565404236316680908203125";

std::vector<Case> Cases()
{
    const DecimalStatus Ok = DecimalStatus::Ok, Out = DecimalStatus::OutOfRange, Bad = DecimalStatus::Invalid;
    return {
        {"0.1", Ok, 3, 0x3fb999999999999a},
        {"0.333333", Ok, 8, 0x3fd55553ef6b5d46},
        {"-0", Ok, 2, 0x8000000000000000},
        {".5", Ok, 2, 0x3fe0000000000000},
        {"5.", Ok, 2, 0x4014000000000000},
        {"00000000000000000000001.5", Ok, 25, 0x3ff8000000000000},
        {"1e23", Ok, 4, 0x44b52d02c7e14af6},  // 10^23 is no double; one multiplication rounds it wrong
        {"9007199254740993", Ok, 16, 0x4340000000000000},  // 2^53 + 1: a tie, to even (down)
        {"9007199254740995", Ok, 16, 0x4340000000000002},  // 2^53 + 3: a tie, to even (up)
        {"123456789012345678901234567890", Ok, 30, 0x45f8ee90ff6c373e},
        {TieAfterOne, Ok, TieAfterOne.size(), 0x3ff0000000000000},
        // The tie decided by a digit after 800 more: just above it.
        {TieAfterOne + Zeros(800) + "1", Ok, TieAfterOne.size() + 801, 0x3ff0000000000001},
        {"0." + Zeros(399) + "1e400", Ok, 406, 0x3ff0000000000000},
        {"2.2250738585072011e-308", Ok, 23, 0x000fffffffffffff},  // the largest subnormal
        {"2.2250738585072012e-308", Ok, 23, 0x0010000000000000},  // the smallest normal
        {"4.9e-324", Ok, 8, 0x0000000000000001},
        {"2.4703282292062328e-324", Ok, 23, 0x0000000000000001},  // just above half the smallest subnormal
        {"2.4703282292062327e-324", Out, 23, 0},                  // just below: 0
        {"1e-400", Out, 6, 0},
        {"1e-99999999999999", Out, 17, 0},
        {"0e999999999999", Ok, 14, 0},
        {"1.7976931348623158e308", Ok, 22, 0x7fefffffffffffff},  // the largest double
        {"1.7976931348623159e308", Out, 22, 0},
        {"1e400", Out, 5, 0},
        {"inf", Ok, 3, 0x7ff0000000000000},
        {"-Infinity", Ok, 9, 0xfff0000000000000},
        {"INFx", Ok, 3, 0x7ff0000000000000},
        {"1e", Ok, 1, 0x3ff0000000000000},  // an exponent without digits is not read
        {"1e+", Ok, 1, 0x3ff0000000000000},
        {"1.5e+3x", Ok, 6, 0x4097700000000000},
        {"1.#QNAN0", Ok, 2, 0x3ff0000000000000},  // what follows is for the caller to judge
        {"2,5", Ok, 1, 0x4000000000000000},       // never a decimal comma
        {"", Bad, 0, 0},
        {"-", Bad, 0, 0},
        {".", Bad, 0, 0},
        {"e5", Bad, 0, 0},
        {"+1", Bad, 0, 0},  // the caller takes the '+'
    };
}

std::string Shown(const std::string& text) { return text.size() > 40 ? text.substr(0, 40) + "..." : text; }

TEST(DecimalNumber, TableOfHardCases)
{
    for (const Case& c : Cases()) {
        double value = -42.0;
        const xfile::DecimalRead read = xfile::ReadDecimal(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(static_cast<int>(read.status), static_cast<int>(c.status)) << Shown(c.text);
        EXPECT_EQ(static_cast<size_t>(read.end - c.text.data()), c.used) << Shown(c.text);
        if (c.status == DecimalStatus::Ok)
            EXPECT_EQ(Bits(value), c.bits) << Shown(c.text) << " read as " << value;
        else
            EXPECT_EQ(value, -42.0) << Shown(c.text) << ": the value must stay untouched";
    }
    double value = 0;
    const std::string nan = "nan(x_1)";
    EXPECT_EQ(xfile::ReadDecimal(nan.data(), nan.data() + nan.size(), value).end, nan.data() + nan.size());
    EXPECT_TRUE(std::isnan(value));
}

TEST(DecimalNumber, NeverReadsPastTheEnd)
{
    // "1.5e7" with the end after "1.5e": the exponent is not there.
    const char text[] = "1.5e7";
    double value = 0;
    const xfile::DecimalRead read = xfile::ReadDecimal(text, text + 4, value);
    EXPECT_EQ(read.end, text + 3);
    EXPECT_EQ(value, 1.5);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Many numbers as exporters write them (%.Ng of random doubles, %.Nf of
// floats), digit strings of any length and exponent, and the exact
// decimal of ties between neighbouring doubles with one digit more or less.
TEST(DecimalNumber, SameAsFromCharsOnRandomNumbers)
{
    std::mt19937_64 random(25);
    int compared = 0, differing = 0;
    auto compare = [&](const std::string& text) {
        double ours = -42.0, theirs = -42.0;
        const char* first = text.data();
        const char* last = first + text.size();
        const xfile::DecimalRead read = xfile::ReadDecimal(first, last, ours);
        const std::from_chars_result result = std::from_chars(first, last, theirs, std::chars_format::general);
        const DecimalStatus expected = result.ec == std::errc() ? DecimalStatus::Ok
                                       : result.ec == std::errc::result_out_of_range ? DecimalStatus::OutOfRange
                                                                                      : DecimalStatus::Invalid;
        ++compared;
        if (read.status != expected || (expected != DecimalStatus::Invalid && read.end != result.ptr) ||
            Bits(ours) != Bits(theirs)) {
            if (++differing <= 10) ADD_FAILURE() << Shown(text) << ": " << ours << " against " << theirs;
        }
    };
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        double d;
        uint64_t bits = random();
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) {
            std::snprintf(buffer, sizeof buffer, "%.*g", 1 + static_cast<int>(random() % 17), d);
            compare(buffer);
        }
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(random() % 9),
                      static_cast<float>(random() % 2000000) / 1000.0f - 1000.0f);
        compare(buffer);
        std::string digits;
        for (int n = 1 + static_cast<int>(random() % 40); n > 0; --n) digits += static_cast<char>('0' + random() % 10);
        if (random() % 2) digits.insert(random() % digits.size(), ".");
        if (random() % 2) digits += "e" + std::to_string(static_cast<long>(random() % 700) - 350);
        compare(digits);

#ifndef _WIN32  // MinGW's printf may print a long double as a double
        bits = random() >> 1;
        std::memcpy(&d, &bits, sizeof d);
        const double next = std::nextafter(d, HUGE_VAL);
        if (!std::isfinite(d) || !std::isfinite(next)) continue;
        char tie[1024];
        std::snprintf(tie, sizeof tie, "%.780Le", (static_cast<long double>(d) + next) / 2);  // exact in a long double
        const std::string exact = tie;
        const size_t e = exact.find('e');
        compare(exact);
        compare(exact.substr(0, e) + "1" + exact.substr(e));  // a little above the tie
        std::string below = exact.substr(0, e);
        while (below.back() == '0') below.pop_back();
        if (below.back() != '.') {
            --below.back();  // a little below it
            compare(below + exact.substr(e));
        }
#endif
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
}
#else
TEST(DecimalNumber, SameAsFromCharsOnRandomNumbers)
{
    GTEST_SKIP() << "this standard library has no floating-point from_chars to compare with";
}
#endif

}  // namespace
