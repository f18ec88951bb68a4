// xfile_tokenizer.cpp: lexing of the text and binary .X encodings.
#include "xfile/xfile_tokenizer.h"

#include "xfile/decimal_number.h"
#include "xfile/xfile_format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace xfile {
namespace {

// A short, printable quote of what was found, for messages.
std::string Quote(const uint8_t* start, const uint8_t* end)
{
    std::string s = "'";
    size_t n = 0;
    // Bytes past the 32nd are left out and "..." stands for them, so a 40-byte run shows 32
    // characters and the dots. Unprintable bytes become '?', which keeps the message on one line.
    for (const uint8_t* p = start; p < end && n < 32; ++p, ++n)
        s += (*p >= 32 && *p < 127) ? static_cast<char>(*p) : '?';
    if (end - start > 32) s += "...";
    return s + "'";
}

// Matches in any letter case: setting bit 0x20 turns an ASCII capital into its small letter. The
// length test comes first, so the loop reads only bytes that belong to the run.
bool IsTemplateWord(const uint8_t* s, size_t n)
{
    static const char word[] = "template";
    if (n != 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if ((s[i] | 0x20) != word[i]) return false;
    return true;
}

// Out of range for a double: a huge magnitude (the largest double, which no
// float can hold either), or one too small to hold (which is 0). Decided by the spelling: a negative exponent, or no exponent
// and no non-zero digit before the point, means too small.
double OutOfRange(const char* first, const char* last)
{
    bool negative = *first == '-';
    const char* e = first;
    while (e < last && *e != 'e' && *e != 'E') ++e;
    bool tiny;
    if (e < last) {
        // "1e999" gives DBL_MAX and "1e-999" gives 0. Without an exponent the digits before the
        // point decide: a run of zeros, or nothing at all, means too small. The sign is kept
        // either way, so a tiny negative number comes back as -0.0.
        tiny = e + 1 < last && e[1] == '-';
    } else {
        tiny = true;
        for (const char* p = first; p < last && *p != '.'; ++p)
            if (*p >= '1' && *p <= '9') tiny = false;
    }
    double magnitude = tiny ? 0.0 : DBL_MAX;
    return negative ? -magnitude : magnitude;
}

// Parses a whole text run as a number. Integers keep their exact value.
// Non-finite values come back as they are, for the caller to refuse or
// replace: "nan" and "inf", the spellings Microsoft's C runtime writes for
// them ("1.#INF00" is infinity; "1.#QNAN0", "1.#IND00", "1.#SNAN0" are not a
// number), and values past a double's range (the largest double).
bool ParseNumber(const uint8_t* s, const uint8_t* e, double& value, bool& integral, uint64_t& integer)
{
    const uint8_t* p = s;
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) negative = (*p++ == '-');
    // Eighteen digits stay below 10^18 and cannot overflow 64 bits. The p < e test keeps a bare
    // "-" or "+" from passing as 0, since the digit loop would otherwise finish at once with q ==
    // e.
    if (p < e && e - p <= 18) {
        uint64_t v = 0;
        const uint8_t* q = p;
        while (q < e && *q >= '0' && *q <= '9') v = v * 10 + static_cast<uint64_t>(*q++ - '0');
        if (q == e) {
            // A negative whole number is reported as not integral: "-5" gives the value -5.0, and
            // `integer` holds only the magnitude 5. Callers may therefore use `integer` only when
            // `integral` is true.
            integral = !negative;
            integer = v;
            value = negative ? -static_cast<double>(v) : static_cast<double>(v);
            return true;
        }
    }
    integral = false;
    const char* first = reinterpret_cast<const char*>(s[0] == '+' ? s + 1 : s);
    const char* last = reinterpret_cast<const char*>(e);
    double d = 0;
    const DecimalRead result = ReadDecimal(first, last, d);
    // The number must fill the run to its end, so "12abc" is not read as 12. NextText then takes
    // such a run as a name, and ReadTextNumber refuses it.
    if (result.status == DecimalStatus::Ok && result.end == last) {
        value = d;
        return true;
    }
    if (result.status == DecimalStatus::OutOfRange && result.end == last) {
        value = OutOfRange(first, last);
        return true;
    }
    const char* hash = result.end != first ? static_cast<const char*>(std::memchr(result.end, '#', static_cast<size_t>(last - result.end))) : nullptr;
    // Accepts the '#' right where the decimal reader stopped, or one byte on if it stopped before
    // the point, so "1.#INF00" matches in both cases. Dereferencing result.end is valid because a
    // '#' was found at or after it, before `last`.
    if (hash && hash == result.end + (*result.end == '.')) {
        // The length test covers the three letters read after '#'. They match in any case, the
        // sign carries over to infinity, and whatever else follows the '#' becomes a NaN.
        bool infinite = last - hash >= 4 && (hash[1] | 0x20) == 'i' && (hash[2] | 0x20) == 'n' && (hash[3] | 0x20) == 'f';
        value = infinite ? (negative ? -HUGE_VAL : HUGE_VAL) : std::nan("");
        return true;
    }
    return false;
}

}  // namespace

Tokenizer::Tokenizer(const uint8_t* data, size_t size, Encoding encoding, bool doubles,
                     size_t offsetBase, bool inflated)
    : begin_(data), pos_(data), end_(data + size), tokenStart_(data), encoding_(encoding),
      doubles_(doubles), inflated_(inflated), offsetBase_(offsetBase)
{
}

std::string Tokenizer::Where() const
{
    if (encoding_ == Encoding::Text)
        return "line " + std::to_string(tokenLine_) + (inflated_ ? " of the inflated text" : "");
    // Offsets count from the token's start, not from the read position: a token 4 bytes into the
    // body of a plain file, with offsetBase_ 16, is reported as byte 20.
    return "byte " + std::to_string(offsetBase_ + static_cast<size_t>(tokenStart_ - begin_)) +
           (inflated_ ? " of the inflated data" : "");
}

bool Tokenizer::Fail(const std::string& what)
{
    // Only the first error is kept, as it is the closest to the cause; a later Fail on the way out
    // still returns false but leaves the message alone.
    if (error_.empty()) error_ = Printable(Where() + ": " + what);
    return false;
}

std::string Printable(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return s;
}

bool Tokenizer::Fits(uint64_t items, uint64_t numbersPerItem) const
{
    if (encoding_ == Encoding::Text) {
        uint64_t left = static_cast<uint64_t>(end_ - pos_) + 1;  // the last number needs no separator
        // "1;2;3" leaves 5 bytes, plus 1 makes 6, which is just enough for three numbers at 2
        // bytes each; four would need 8. This is an upper bound for refusing impossible counts
        // early, not a promise that the numbers are there.
        return items * numbersPerItem * 2 <= left;
    }
    // While a list is being read, pos_ already stands past the whole list. Counting from pos_
    // would miss the entries still waiting, so the count starts at the next entry instead.
    const uint8_t* from = listLeft_ ? listPtr_ : pos_;
    return items * numbersPerItem * 4 <= static_cast<uint64_t>(end_ - from);
}

const char* Tokenizer::Describe(TokenKind kind)
{
    switch (kind) {
    case TokenKind::End: return "the end of the data";
    case TokenKind::Name: return "a name";
    case TokenKind::String: return "a string";
    case TokenKind::Integer: return "an integer";
    case TokenKind::Float: return "a number";
    case TokenKind::IntegerList: return "an integer list";
    case TokenKind::FloatList: return "a float list";
    case TokenKind::OpenBrace: return "'{'";
    case TokenKind::CloseBrace: return "'}'";
    case TokenKind::OpenBracket: return "'['";
    case TokenKind::CloseBracket: return "']'";
    case TokenKind::OpenParen: return "'('";
    case TokenKind::CloseParen: return "')'";
    case TokenKind::OpenAngle: return "'<'";
    case TokenKind::CloseAngle: return "'>'";
    case TokenKind::Comma: return "','";
    case TokenKind::Semicolon: return "';'";
    case TokenKind::Dot: return "'.'";
    case TokenKind::Guid: return "a GUID";
    case TokenKind::Template: return "'template'";
    case TokenKind::TypeWord: return "a type keyword";
    }
    return "a token";
}

// ---- Text -------------------------------------------------------------------

void Tokenizer::SkipTextSpace()
{
    while (pos_ < end_) {
        uint8_t c = *pos_;
        if (text::IsBlank(c)) {
            if (c == '\n') ++line_;
            ++pos_;
        } else if (c == text::CommentChar || (c == '/' && pos_ + 1 < end_ && pos_[1] == '/')) {
            const void* nl = std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_));
            // Stops on the newline rather than after it, so the next turn of the loop takes it as
            // a blank and counts the line. A comment on the last line runs to the end of the data.
            pos_ = nl ? static_cast<const uint8_t*>(nl) : end_;
        } else {
            return;
        }
    }
}

// Finds where an unbroken run of name or number characters ends, without moving pos_. It returns
// `start` itself when the first byte already ends a run, a case both callers have to handle.
const uint8_t* Tokenizer::TextRunEnd(const uint8_t* start) const
{
    const uint8_t* p = start;
    while (p < end_) {
        uint8_t c = *p;
        if (text::Chars.of[c]) break;
        // '#' starts a comment except inside "1.#IND00"-style numbers.
        if (c == text::CommentChar && !(p > start && p[-1] == '.')) break;
        if (c == '/' && p + 1 < end_ && p[1] == '/') break;
        ++p;
    }
    return p;
}

bool Tokenizer::NextText(Token& token)
{
    SkipTextSpace();
    // Taken after the blanks, so an error names the line the token is on. For a string over
    // several lines tokenLine_ stays at the opening quote while line_ moves on.
    tokenStart_ = pos_;
    tokenLine_ = line_;
    if (pos_ >= end_) {
        token.kind = TokenKind::End;
        return true;
    }
    uint8_t c = *pos_;
    switch (c) {
    case '{': ++pos_; token.kind = TokenKind::OpenBrace; return true;
    case '}': ++pos_; token.kind = TokenKind::CloseBrace; return true;
    case '[': ++pos_; token.kind = TokenKind::OpenBracket; return true;
    case ']': ++pos_; token.kind = TokenKind::CloseBracket; return true;
    case '(': ++pos_; token.kind = TokenKind::OpenParen; return true;
    case ')': ++pos_; token.kind = TokenKind::CloseParen; return true;
    case ',': ++pos_; token.kind = TokenKind::Comma; return true;
    case ';': ++pos_; token.kind = TokenKind::Semicolon; return true;
    case '>': ++pos_; token.kind = TokenKind::CloseAngle; return true;
    case '<': {
        // The closing '>' must lie within 64 bytes, counting the '<' itself, so a stray '<' fails
        // here instead of swallowing text up to some distant '>'. What stands between the two is
        // not checked.
        size_t window = std::min<size_t>(static_cast<size_t>(end_ - pos_), 64);
        const void* close = std::memchr(pos_, '>', window);
        if (!close) return Fail("expected '>' closing a GUID");
        pos_ = static_cast<const uint8_t*>(close) + 1;
        token.kind = TokenKind::Guid;
        return true;
    }
    case '"': {
        const uint8_t* s = pos_ + 1;
        // The string ends at the first quote, as no escape is recognised. The view leaves out both
        // quotes, and "" gives an empty one.
        const void* close = std::memchr(s, '"', static_cast<size_t>(end_ - s));
        if (!close) return Fail("expected '\"' closing the string");
        const uint8_t* e = static_cast<const uint8_t*>(close);
        if (static_cast<size_t>(e - s) > MaxStringLength)
            return Fail("expected a string of at most " + std::to_string(MaxStringLength) + " characters");
        // SkipTextSpace never sees the bytes inside a string, so its newlines are counted here;
        // otherwise every later line number would be too low.
        for (const uint8_t* p = s; p < e; ++p) line_ += (*p == '\n');
        token.kind = TokenKind::String;
        token.text = std::string_view(reinterpret_cast<const char*>(s), static_cast<size_t>(e - s));
        pos_ = e + 1;
        return true;
    }
    default: break;
    }
    const uint8_t* e = TextRunEnd(pos_);
    if (e == pos_) ++e;  // a lone '/': let it through as a one-character name
    // Only a run that opens like a number is tried as one, so an object called "nan" or "inf"
    // stays a name. ReadTextNumber has no such test, because there a value is due. A run that
    // fails to parse, such as "1abc", goes on to be a name.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        bool integral;
        uint64_t integer;
        if (ParseNumber(pos_, e, token.number, integral, integer)) {
            token.kind = integral ? TokenKind::Integer : TokenKind::Float;
            token.text = std::string_view(reinterpret_cast<const char*>(pos_), static_cast<size_t>(e - pos_));
            pos_ = e;
            return true;
        }
    }
    size_t n = static_cast<size_t>(e - pos_);
    if (n > MaxNameLength)
        return Fail("expected a name of at most " + std::to_string(MaxNameLength) + " characters");
    token.kind = IsTemplateWord(pos_, n) ? TokenKind::Template : TokenKind::Name;
    token.text = std::string_view(reinterpret_cast<const char*>(pos_), n);
    pos_ = e;
    return true;
}

// Tries a quick inline parse and falls back on TextRunEnd and ParseNumber for the rest, such as
// exponents, longer numbers and "1.#INF00". `integer` is meaningful only when `integral` comes
// back true. On failure pos_ still points at the offending text.
bool Tokenizer::ReadTextNumber(double& value, bool& integral, uint64_t& integer)
{
    // Blanks and separators between values, inline: this loop and the one
    // below see every byte of a typical file.
    for (;;) {
        if (pos_ >= end_) break;
        uint8_t c = *pos_;
        // Separators count as blanks here, so "1;;,2" reads as 1 and then 2. Their number and kind
        // are not checked.
        if (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
        } else if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (text::IsBlank(c) || c == text::CommentChar || c == '/') {
            const uint8_t* before = pos_;
            SkipTextSpace();
            // Without this test the loop would never end, because SkipTextSpace does not move past
            // a '/' that opens no comment.
            if (pos_ == before) break;  // a lone '/': not a comment
        } else {
            break;
        }
    }
    tokenStart_ = pos_;
    tokenLine_ = line_;
    if (pos_ >= end_) return Fail("expected a number, found the end of the data");

    // Fast path: -?digits[.digits] with at most 15 significant digits is
    // exact as mantissa / 10^k (both exact doubles, one correctly rounded
    // division), the same value the general parser gives.
    static const double Pow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const uint8_t* p = pos_;
    bool negative = *p == '-';
    p += negative;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const uint8_t* digitsStart = p;
    while (p < end_ && *p >= '0' && *p <= '9' && digits < 15) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        // Leading zeros do not use up the 15 digits, as counting starts once the mantissa is
        // non-zero. "0.00123" ends with mantissa 123, digits 3 and fraction 5, and so gives 123 /
        // 1e5.
        digits += mantissa != 0;
    }
    bool any = p > digitsStart;
    bool dot = p < end_ && *p == '.';
    if (dot) {
        ++p;
        const uint8_t* fracStart = p;
        // The limit on `fraction` keeps the index into Pow10 at 15 or less, which
        // "0.0000000000000001" would otherwise pass, since its zeros do not raise `digits`.
        while (p < end_ && *p >= '0' && *p <= '9' && digits < 15 && fraction < 15) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
            digits += mantissa != 0;
            ++fraction;
        }
        any = any || p > fracStart;
    }
    // At least one digit is needed, so "-" and "." are not read as 0, while ".5" and "5." are
    // accepted. The byte after must end the run: "1e5" or a sixteenth significant digit stops the
    // loops early and fails here, and the general parser starts again from pos_, which has not
    // moved.
    if (any && (p == end_ || (text::Chars.of[*p] && *p != '"'))) {
        if (!dot && !negative) {
            integral = true;
            integer = mantissa;
            value = static_cast<double>(mantissa);
        } else {
            integral = false;
            value = static_cast<double>(mantissa) / Pow10[fraction];
            if (negative) value = -value;
        }
        pos_ = p;
        return true;
    }

    const uint8_t* e = TextRunEnd(pos_);
    if (e == pos_ || !ParseNumber(pos_, e, value, integral, integer))
        return Fail("expected a number, found " + Quote(pos_, e == pos_ ? pos_ + 1 : e));
    pos_ = e;
    return true;
}

// ---- Binary -----------------------------------------------------------------

TokenExtent MeasureBinaryToken(const uint8_t* p, size_t available, uint64_t left, bool doubles, uint64_t& length,
                               std::string& what)
{
    if (available < 2) {
        // NeedMore means the body goes on but its bytes are not here yet; Malformed means the body
        // itself is too short. Each case below keeps the two apart by testing `left` or `rest` for
        // the one and `available` for the other.
        if (left >= 2) return TokenExtent::NeedMore;
        what = "expected a 2-byte token code, found 1 byte";
        return TokenExtent::Malformed;
    }
    const uint16_t code = Load16(p);
    // Cannot wrap: at least 2 bytes are at hand, and `left` is never less than `available`.
    const uint64_t rest = left - 2;  // after the code
    // The fixed part after the code that says how long the token is.
    auto needs = [&](uint64_t bytes, const char* missing) {
        if (rest >= bytes) return true;
        what = missing;
        return false;
    };
    switch (code) {
    case binary::Name:
    case binary::String: {
        if (!needs(4, "expected a length after the name or string token")) return TokenExtent::Malformed;
        if (available < 6) return TokenExtent::NeedMore;
        const uint32_t n = Load32(p + 2);
        const size_t limit = code == binary::Name ? MaxNameLength : MaxStringLength;
        if (n > limit) {
            what = std::string("expected a ") + (code == binary::Name ? "name" : "string") + " of at most " +
                   std::to_string(limit) + " characters, found a length of " + std::to_string(n);
            return TokenExtent::Malformed;
        }
        // `needs` has already shown that rest is at least 4, so the subtraction cannot wrap. A
        // declared length beyond the body is refused for good, as no further bytes could complete
        // it.
        if (n > rest - 4) {
            what = "expected " + std::to_string(n) + " bytes of text, found " + std::to_string(rest - 4);
            return TokenExtent::Malformed;
        }
        length = 6 + n;
        if (code == binary::Name) return TokenExtent::Measured;
        // Files end a string with a 2-byte ';' or ',' token; the published
        // table says a DWORD, so the two zero bytes of that form belong to
        // it too. Deciding that takes the 4 bytes after the text.
        const uint64_t after = left - length;
        // Near the end of the body only the bytes that remain are asked for, so a string that
        // closes the body is measured instead of waiting for bytes that will never come.
        if (available < length + std::min<uint64_t>(after, 4)) return TokenExtent::NeedMore;
        if (after >= 2 && (Load16(p + length) == binary::Semicolon || Load16(p + length) == binary::Comma)) {
            // A 3-character string measures 6 + 3 = 9 bytes, 11 with its separator and 13 with the
            // two zero bytes. NextBinary takes the text by its stored length, so the separator
            // never shows up in it.
            length += 2;
            if (after >= 4 && Load16(p + length) == 0) length += 2;
        }
        return TokenExtent::Measured;
    }
    case binary::Integer:
        if (!needs(4, "expected a 4-byte integer")) return TokenExtent::Malformed;
        // The code alone settles the length, so Measured does not mean the payload is at hand. A
        // caller working on a partial body must wait for `length` bytes before reading it.
        length = 6;
        return TokenExtent::Measured;
    case binary::Guid:
        if (!needs(16, "expected a 16-byte GUID")) return TokenExtent::Malformed;
        length = 18;
        return TokenExtent::Measured;
    case binary::IntegerList:
    case binary::FloatList: {
        if (!needs(4, "expected a list length")) return TokenExtent::Malformed;
        if (available < 6) return TokenExtent::NeedMore;
        const uint64_t n = Load32(p + 2);
        const uint64_t size = code == binary::IntegerList ? 4 : (doubles ? 8 : 4);
        // The product is taken in 64 bits, where the largest 32-bit count times 8 still fits. Ten
        // floats measure 6 + 40 = 46 bytes, or 86 when the file holds doubles; integer entries
        // stay at 4 bytes either way.
        if (n * size > rest - 4) {
            what = "expected " + std::to_string(n) + " list entries, the data holds " + std::to_string((rest - 4) / size);
            return TokenExtent::Malformed;
        }
        length = 6 + n * size;
        return TokenExtent::Measured;
    }
    case binary::OpenBrace:
    case binary::CloseBrace:
    case binary::OpenParen:
    case binary::CloseParen:
    case binary::OpenBracket:
    case binary::CloseBracket:
    case binary::OpenAngle:
    case binary::CloseAngle:
    case binary::Dot:
    case binary::Comma:
    case binary::Semicolon:
    case binary::Template:
        length = 2;
        return TokenExtent::Measured;
    default:
        if (code >= binary::FirstType && code <= binary::LastType) {
            length = 2;
            return TokenExtent::Measured;
        }
        what = "expected a token, found the unknown code " + std::to_string(code);
        return TokenExtent::Malformed;
    }
}

bool Tokenizer::NextBinary(Token& token)
{
    // A structural token ends the number stream: list entries not yet read are dropped, and since
    // pos_ is already past the list, reading goes on at the token behind it.
    listLeft_ = 0;
    tokenStart_ = pos_;
    size_t left = static_cast<size_t>(end_ - pos_);
    if (left == 0) {
        token.kind = TokenKind::End;
        return true;
    }
    uint64_t length = 0;
    std::string what;
    // The whole body is in memory, so `left` serves as both sizes and NeedMore cannot come back.
    // Whatever is not Measured is Malformed and has set `what`.
    if (MeasureBinaryToken(pos_, left, left, doubles_, length, what) != TokenExtent::Measured) return Fail(what);
    const uint16_t code = Load16(pos_);
    const uint8_t* payload = pos_ + 2;
    pos_ += length;
    switch (code) {
    case binary::Name:
    case binary::String:
        token.kind = code == binary::Name ? TokenKind::Name : TokenKind::String;
        token.text = std::string_view(reinterpret_cast<const char*>(payload + 4), Load32(payload));
        return true;
    case binary::Integer:
        token.kind = TokenKind::Integer;
        token.number = Load32(payload);
        return true;
    case binary::Guid: token.kind = TokenKind::Guid; return true;
    case binary::IntegerList: token.kind = TokenKind::IntegerList; return true;
    case binary::FloatList: token.kind = TokenKind::FloatList; return true;
    case binary::OpenBrace: token.kind = TokenKind::OpenBrace; return true;
    case binary::CloseBrace: token.kind = TokenKind::CloseBrace; return true;
    case binary::OpenParen: token.kind = TokenKind::OpenParen; return true;
    case binary::CloseParen: token.kind = TokenKind::CloseParen; return true;
    case binary::OpenBracket: token.kind = TokenKind::OpenBracket; return true;
    case binary::CloseBracket: token.kind = TokenKind::CloseBracket; return true;
    case binary::OpenAngle: token.kind = TokenKind::OpenAngle; return true;
    case binary::CloseAngle: token.kind = TokenKind::CloseAngle; return true;
    case binary::Dot: token.kind = TokenKind::Dot; return true;
    case binary::Comma: token.kind = TokenKind::Comma; return true;
    case binary::Semicolon: token.kind = TokenKind::Semicolon; return true;
    case binary::Template: token.kind = TokenKind::Template; return true;
    default: token.kind = TokenKind::TypeWord; return true;  // measured, so one of the type words
    }
}

bool Tokenizer::ReadBinaryNumber(double& value, bool& integral, uint64_t& integer)
{
    for (;;) {
        // Serves the pending list first and only then looks at the next token, so one list may
        // feed several members and one member may draw on several lists. tokenStart_ moves to the
        // entry itself, so an error names that entry's byte and not the start of the list.
        if (listLeft_) {
            tokenStart_ = listPtr_;
            --listLeft_;
            if (!listFloats_) {
                integer = Load32(listPtr_);
                value = static_cast<double>(integer);
                integral = true;
                listPtr_ += 4;
            } else {
                value = doubles_ ? LoadDouble(listPtr_) : LoadFloat(listPtr_);
                integral = false;
                listPtr_ += doubles_ ? 8 : 4;
            }
            return true;
        }
        tokenStart_ = pos_;
        size_t left = static_cast<size_t>(end_ - pos_);
        if (left < 2) return Fail("expected a number, found the end of the data");
        uint16_t code = Load16(pos_);
        if (code == binary::Comma || code == binary::Semicolon) {
            pos_ += 2;
            continue;
        }
        if (code == binary::Integer || code == binary::IntegerList || code == binary::FloatList) {
            uint64_t length = 0;
            std::string what;
            if (MeasureBinaryToken(pos_, left, left, doubles_, length, what) != TokenExtent::Measured)
                return Fail(what);
            const uint8_t* token = pos_;
            pos_ += length;
            if (code == binary::Integer) {
                integer = Load32(token + 2);
                value = static_cast<double>(integer);
                integral = true;
                return true;
            }
            // Measuring has shown that all the entries lie inside the body, so they can be loaded
            // without further bounds checks. An empty list leaves listLeft_ at 0, and the loop
            // simply moves on to the next token.
            listPtr_ = token + 6;
            listLeft_ = Load32(token + 2);
            listFloats_ = code == binary::FloatList;
            continue;
        }
        Token found;
        const uint8_t* at = pos_;
        // The token is decoded only to name it in the message. If it is malformed itself,
        // NextBinary has already recorded the more exact error.
        if (!NextBinary(found)) return false;
        tokenStart_ = at;
        return Fail(std::string("expected a number, found ") + Describe(found.kind));
    }
}

// ---- Common -----------------------------------------------------------------

bool Tokenizer::Next(Token& token)
{
    return encoding_ == Encoding::Text ? NextText(token) : NextBinary(token);
}

bool Tokenizer::ReadUint(uint32_t& value)
{
    double d;
    bool integral;
    uint64_t integer = 0;
    bool ok = encoding_ == Encoding::Text ? ReadTextNumber(d, integral, integer)
                                          : ReadBinaryNumber(d, integral, integer);
    if (!ok) return false;
    // A text integer may run to 18 digits, so it can pass 32 bits; 4294967296 skips both branches
    // and is refused.
    if (integral && integer <= 0xFFFFFFFFu) {
        value = static_cast<uint32_t>(integer);
        return true;
    }
    // A float list entry or "3.000000" where an integer belongs.
    if (!integral && d >= 0 && d <= 4294967295.0 && d == std::floor(d)) {
        value = static_cast<uint32_t>(d);
        return true;
    }
    return Fail("expected a non-negative integer, found " + std::to_string(d));
}

bool Tokenizer::ReadAnyFloat(float& value, bool& finite)
{
    double d;
    bool integral;
    uint64_t integer;
    bool ok = encoding_ == Encoding::Text ? ReadTextNumber(d, integral, integer)
                                          : ReadBinaryNumber(d, integral, integer);
    if (!ok) return false;
    // Finiteness is judged after narrowing, so 3.5e38, a valid double, is caught as well as a true
    // infinity. The DBL_MAX that OutOfRange returns for huge text numbers is caught the same way.
    float f = static_cast<float>(d);
    finite = std::isfinite(f);
    value = finite ? f : 0.0f;
    if (!finite) {
        // Kept for a refusal's message: the number as the file wrote it.
        lastBadNumber_ = d;
        // In text pos_ now stands right behind the number, so tokenStart_ and this pointer enclose
        // its spelling for ReadFloat to quote. In binary there is no spelling, and ReadFloat
        // prints lastBadNumber_ instead.
        lastBadEnd_ = pos_;
    }
    return true;
}

bool Tokenizer::ReadFloat(float& value)
{
    bool finite;
    if (!ReadAnyFloat(value, finite)) return false;
    if (finite) return true;
    std::string found;
    if (encoding_ == Encoding::Text) {
        found = Quote(tokenStart_, lastBadEnd_);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%g", lastBadNumber_);
        found = text;
    }
    // A finite double here means that only the narrowing to float failed, which earns a different
    // message from a NaN or an infinity.
    if (std::isfinite(lastBadNumber_))
        return Fail("expected a number a float can hold, found " + found);
    return Fail("expected a finite number, found " + found);
}

bool Tokenizer::ReadFloatOrZero(float& value, bool& replaced)
{
    bool finite;
    if (!ReadAnyFloat(value, finite)) return false;
    // A number too small for a double has already become an ordinary 0 and is not reported as
    // replaced. False is returned only when no number could be read at all.
    replaced = !finite;
    return true;
}

bool Tokenizer::SkipGuidIfPresent()
{
    if (encoding_ == Encoding::Text) {
        SkipTextSpace();
        if (pos_ < end_ && *pos_ == '<') {
            Token t;
            return NextText(t);
        }
        return true;
    }
    listLeft_ = 0;
    // Looks at the code without consuming it, so any other token is left for the next call. The
    // size test comes first because Load16 needs two bytes.
    if (end_ - pos_ >= 2 && Load16(pos_) == binary::Guid) {
        Token t;
        return NextBinary(t);
    }
    return true;
}

}  // namespace xfile
