// decimal_number.h: decimal text to the nearest double, the same bits on
// every system.
//
// A model must load the same everywhere, so its numbers must too. strtod
// reads by the C locale (a program that sets a German locale would read
// "0.5" as 0), and not every standard library has std::from_chars for
// floating point (emscripten's libc++ lacks it): the reader converts decimal
// text itself, correctly rounded (to nearest, ties to even), as IEEE 754
// arithmetic and a correct from_chars do.
#pragma once

namespace xfile {

enum class DecimalStatus {
    Ok,          // value holds the number
    OutOfRange,  // a finite number too large for a double, or too small (not 0) for one: value untouched
    Invalid,     // no number at first: value untouched
};

struct DecimalRead {
    const char* end;  // just past what was read (first when Invalid)
    DecimalStatus status;
};

// Reads the longest prefix of [first, last) that is a number: an optional
// '-', then digits with at most one '.' among them (at least one digit),
// then optionally 'e' or 'E', an optional sign and digits; or "inf",
// "infinity", "nan", "nan(letters, digits, _)" in any case. Never reads
// past last; an exponent without digits is not part of the number.
DecimalRead ReadDecimal(const char* first, const char* last, double& value);

}  // namespace xfile
