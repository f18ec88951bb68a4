// decimal_number.cpp: see decimal_number.h.
//
// Two ways to the nearest double. Most numbers in a model have at most 19
// significant digits and a small exponent: when the digits fit a double
// exactly and the power of ten is exact too (10^0 to 10^22), one IEEE
// multiplication or division rounds correctly by itself. Any other number
// goes the long way, exact at every step: its digits as a decimal string,
// halved or doubled by powers of two until it lies in [0.5, 1), then
// doubled 53 times and rounded to an integer. 800 digits are enough to
// decide the rounding of every double (767 significant digits is the most a
// halfway point has); digits beyond them only say "a little more".
#include "xfile/decimal_number.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace xfile {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly representable powers of ten.
const double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MaxExactPower = 22;
constexpr uint64_t MaxExactInteger = uint64_t(1) << 53;
constexpr int MantissaDigits = 19;  // significant digits a uint64_t always holds

// Beyond these the value is infinite or 0 whatever its digits
// (0.1 * 10^311 > the largest double; 10^-331 < half the smallest).
constexpr long MaxPoint = 310;
constexpr long MinPoint = -330;

// The exact value 0.d[0]d[1]...d[count-1] * 10^point.
struct Decimal {
    static constexpr int MaxDigits = 800;
    uint8_t digit[MaxDigits];  // 0..9, most significant first, the first not 0
    int count = 0;
    long point = 0;
    bool truncated = false;  // digits that are not all 0 were dropped after the last
};

void Trim(Decimal& d)
{
    while (d.count > 0 && d.digit[d.count - 1] == 0) --d.count;
    if (d.count == 0) d.point = 0;
}

// Shifts by at most this many bits at a time keep every step's arithmetic
// within 64 bits (a digit times 2^60 plus a carry).
constexpr int MaxShift = 60;

// d /= 2^k, digit by digit from the most significant, as long division.
void Halve(Decimal& d, int k)
{
    uint64_t n = 0;
    int read = 0;
    while ((n >> k) == 0) {  // the first digits that give a quotient digit
        if (read < d.count) {
            n = n * 10 + d.digit[read];
        } else if (n == 0) {
            d.count = 0;
            d.point = 0;
            return;
        } else {
            n *= 10;  // past the last digit: zeros
        }
        ++read;
    }
    d.point -= read - 1;
    const uint64_t mask = (uint64_t(1) << k) - 1;
    int write = 0;
    for (; read < d.count; ++read) {
        d.digit[write++] = static_cast<uint8_t>(n >> k);
        n = (n & mask) * 10 + d.digit[read];
    }
    while (n > 0) {  // the remainder's digits
        const uint8_t q = static_cast<uint8_t>(n >> k);
        n = (n & mask) * 10;
        if (write < Decimal::MaxDigits)
            d.digit[write++] = q;
        else if (q > 0)
            d.truncated = true;
    }
    d.count = write;
    Trim(d);
}

// d *= 2^k, digit by digit from the least significant, carrying up.
void Double(Decimal& d, int k)
{
    uint8_t product[Decimal::MaxDigits + 20];  // 2^60 adds at most 19 digits
    int write = static_cast<int>(sizeof product);
    uint64_t n = 0;
    for (int read = d.count - 1; read >= 0; --read) {
        n += static_cast<uint64_t>(d.digit[read]) << k;
        const uint64_t q = n / 10;
        product[--write] = static_cast<uint8_t>(n - q * 10);
        n = q;
    }
    while (n > 0) {
        const uint64_t q = n / 10;
        product[--write] = static_cast<uint8_t>(n - q * 10);
        n = q;
    }
    const int produced = static_cast<int>(sizeof product) - write;
    d.point += produced - d.count;
    d.count = produced < Decimal::MaxDigits ? produced : Decimal::MaxDigits;
    std::memcpy(d.digit, product + write, static_cast<size_t>(d.count));
    for (int i = d.count; i < produced; ++i)
        if (product[write + i] != 0) d.truncated = true;
    Trim(d);
}

// d *= 2^bits, bits of either sign.
void Shift(Decimal& d, int bits)
{
    if (bits > 0) {
        for (; bits > MaxShift; bits -= MaxShift) Double(d, MaxShift);
        Double(d, bits);
    } else if (bits < 0) {
        for (bits = -bits; bits > MaxShift; bits -= MaxShift) Halve(d, MaxShift);
        Halve(d, bits);
    }
}

// The integer part of d, rounded to nearest by the digits after it, ties to
// even (a dropped non-zero tail makes a tie round up). d < 2^64 here.
uint64_t RoundedInteger(const Decimal& d)
{
    uint64_t n = 0;
    long i = 0;
    for (; i < d.point && i < d.count; ++i) n = n * 10 + d.digit[i];
    for (; i < d.point; ++i) n *= 10;
    const long next = d.point;  // the first digit after the point
    if (next < 0 || next >= d.count) return n;
    bool up;
    if (d.digit[next] == 5 && next + 1 == d.count)
        up = d.truncated || (next > 0 && d.digit[next - 1] % 2 == 1);
    else
        up = d.digit[next] >= 5;
    return up ? n + 1 : n;
}

// IEEE 754 double: 52 stored mantissa bits, exponent bias 1023.
constexpr int MantissaBits = 52;
constexpr int ExponentBias = 1023;
constexpr int MaxBiasedExponent = 2047;  // infinity

// The nearest double to d (not 0), or false when that is infinite or 0.
bool ToDouble(Decimal& d, bool negative, double& value)
{
    // Bits per step that bring the point from n towards 0 without overshooting.
    static const int StepBits[] = {1, 3, 6, 9, 13, 16, 19, 23, 26};
    constexpr int Steps = sizeof StepBits / sizeof StepBits[0];
    int exponent = 0;  // d * 2^exponent is the value
    while (d.point > 0) {
        const int n = d.point >= Steps ? 27 : StepBits[d.point];
        Shift(d, -n);
        exponent += n;
    }
    while (d.point < 0 || (d.point == 0 && d.digit[0] < 5)) {
        const int n = -d.point >= Steps ? 27 : StepBits[-d.point];
        Shift(d, n);
        exponent -= n;
    }
    // d is in [0.5, 1): the value is (2d) * 2^(exponent - 1), 2d in [1, 2).
    --exponent;
    // Below the smallest normal exponent the mantissa loses bits (subnormal).
    constexpr int MinExponent = 1 - ExponentBias;
    if (exponent < MinExponent) {
        Shift(d, -(MinExponent - exponent));
        exponent = MinExponent;
    }
    if (exponent + ExponentBias >= MaxBiasedExponent) return false;
    Shift(d, MantissaBits + 1);
    uint64_t mantissa = RoundedInteger(d);
    if (mantissa == uint64_t(2) << MantissaBits) {  // rounding carried into a new bit
        mantissa >>= 1;
        ++exponent;
        if (exponent + ExponentBias >= MaxBiasedExponent) return false;
    }
    if (mantissa == 0) return false;
    const bool subnormal = (mantissa & (uint64_t(1) << MantissaBits)) == 0;
    const uint64_t biased = subnormal ? 0 : static_cast<uint64_t>(exponent + ExponentBias);
    uint64_t bits = (mantissa & ((uint64_t(1) << MantissaBits) - 1)) | (biased << MantissaBits);
    if (negative) bits |= uint64_t(1) << 63;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Case-insensitive match of a lower-case word at p.
bool StartsWithWord(const char* p, const char* last, const char* word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

DecimalRead ReadWord(const char* first, const char* p, const char* last, bool negative, double& value)
{
    if (StartsWithWord(p, last, "inf")) {
        p += StartsWithWord(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, DecimalStatus::Ok};
    }
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        value = negative ? -std::nan("") : std::nan("");
        return {p, DecimalStatus::Ok};
    }
    return {first, DecimalStatus::Invalid};
}

}  // namespace

DecimalRead ReadDecimal(const char* first, const char* last, double& value)
{
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    if (p < last && !IsDigit(*p) && *p != '.') return ReadWord(first, p, last, negative, value);

    // The digits: the first 19 significant ones as an integer, how many
    // there are, and where the point stands among them.
    const char* digits = p;
    uint64_t mantissa = 0;
    long significant = 0, point = 0;
    bool anyDigit = false, sawPoint = false;
    for (; p < last; ++p) {
        if (IsDigit(*p)) {
            anyDigit = true;
            if (*p == '0' && significant == 0) {  // a leading zero
                if (sawPoint) --point;
                continue;
            }
            if (significant < MantissaDigits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++significant;
            if (!sawPoint) ++point;
        } else if (*p == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return {first, DecimalStatus::Invalid};
    const char* digitsEnd = p;

    long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool negativeExponent = q < last && *q == '-';
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && IsDigit(*q)) {
            for (; q < last && IsDigit(*q); ++q)
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');  // far past any double already
            if (negativeExponent) exponent = -exponent;
            p = q;
        }
    }

    if (significant == 0) {
        value = negative ? -0.0 : 0.0;
        return {p, DecimalStatus::Ok};
    }
    point += exponent;
    if (point > MaxPoint || point < MinPoint) return {p, DecimalStatus::OutOfRange};

    // The short way: exact digits and an exact power of ten, one rounding.
    const long power = point - (significant < MantissaDigits ? significant : MantissaDigits);
    if (significant <= MantissaDigits && mantissa <= MaxExactInteger && power >= -MaxExactPower &&
        power <= MaxExactPower) {
        const double m = static_cast<double>(mantissa);
        const double v = power >= 0 ? m * ExactPowers[power] : m / ExactPowers[-power];
        value = negative ? -v : v;
        return {p, DecimalStatus::Ok};
    }

    // The long way, from the digits again.
    Decimal d;
    for (const char* q = digits; q < digitsEnd; ++q) {
        if (*q == '.' || (*q == '0' && d.count == 0)) continue;
        if (d.count < Decimal::MaxDigits)
            d.digit[d.count++] = static_cast<uint8_t>(*q - '0');
        else if (*q != '0')
            d.truncated = true;
    }
    d.point = point;
    Trim(d);
    double v = 0;
    if (!ToDouble(d, negative, v)) return {p, DecimalStatus::OutOfRange};
    value = v;
    return {p, DecimalStatus::Ok};
}

}  // namespace xfile
