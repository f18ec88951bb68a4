// xfile_tokenizer.h: the token stream of a .X body, text or binary.
//
// The parser drives both encodings through one interface: structural tokens
// (names, braces, strings, GUIDs) from Next(), and member values through
// ReadUint()/ReadFloat(), which skip the text separators (';' ','), and in
// binary walk the number lists as one stream, since writers merge
// consecutive numbers into lists that cross member boundaries freely.
// Nothing here allocates per token: names and strings are views into the
// buffer, which must outlive the tokenizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xfile/xfile_format.h"  // MaxNameLength, MaxStringLength

namespace xfile {

enum class TokenKind : uint8_t {
    End,
    Name,
    String,
    Integer,
    Float,
    IntegerList,  // binary only; payload skipped by Next()
    FloatList,    // binary only; payload skipped by Next()
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    OpenParen,
    CloseParen,
    OpenAngle,
    CloseAngle,
    Comma,
    Semicolon,
    Dot,
    Guid,
    Template,
    TypeWord,  // binary primitive type tokens (WORD, DWORD, ARRAY, ...)
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;  // Name and String contents; in text also a number's spelling
    double number = 0;      // Integer and Float
};

// `text` with control characters replaced, so a message built from names
// in the file (binary names may hold any byte) stays one line.
std::string Printable(std::string_view text);

// How far one binary token reaches, code and payload: what the tokenizer
// steps by, and what a reader checks a body by while it is still arriving.
enum class TokenExtent {
    Measured,   // `length` bytes from the code on, all within the body
    NeedMore,   // more of the body must be at hand to tell
    Malformed,  // no token of the body can be this: `what` says why
};
// The token at `p`, of which `available` bytes are at hand, out of `left`
// that remain in the body (available <= left, left > 0). Only the part that
// gives the length is read: a list's entries need not be at hand.
TokenExtent MeasureBinaryToken(const uint8_t* p, size_t available, uint64_t left, bool doubles, uint64_t& length,
                               std::string& what);

class Tokenizer {
public:
    enum class Encoding { Text, Binary };

    // `data` is the body after the 16-byte header. `where` names the stream
    // in messages: "line N" for text, "byte N" for binary, where N counts
    // from `offsetBase` (16 for a plain file, so offsets match the file).
    // `inflated` adds "of the inflated data" so a reader of a compressed
    // file knows which offsets are meant.
    Tokenizer(const uint8_t* data, size_t size, Encoding encoding, bool doubles, size_t offsetBase,
              bool inflated);

    // The next structural token; End at the end of the data. False (with
    // Error() set) on malformed input.
    bool Next(Token& token);

    // Member values. Text separators and binary COMMA/SEMICOLON are skipped;
    // binary lists of either kind serve either request.
    bool ReadUint(uint32_t& value);
    // A float that must be finite: NaN, infinity ("1.#QNAN0", "1.#INF00",
    // "nan", a NaN bit pattern) and values beyond a float's range (3.5e38, or
    // a 64-bit float too large for 32 bits) are refused at their position.
    bool ReadFloat(float& value);
    // A float that may be replaced: a non-finite one (as above) reads as 0,
    // and `replaced` says so, for the caller to report.
    bool ReadFloatOrZero(float& value, bool& replaced);

    // Skips a GUID if one comes next (after an object's '{').
    bool SkipGuidIfPresent();
    // Drops what is left of a binary number list (extra values some writers
    // leave before an object's children).
    void DiscardPendingNumbers() { listLeft_ = 0; }

    // Could the rest of the data hold `items` items of `numbersPerItem`
    // numbers each? A text number takes at least 2 bytes (digit and
    // separator), a binary list entry at least 4.
    bool Fits(uint64_t items, uint64_t numbersPerItem) const;

    // Records a one-line error at the current token: "<where>: <what>".
    // Always returns false, so callers can `return Fail(...)`.
    bool Fail(const std::string& what);
    // Size of the whole body, for budgets proportional to the input.
    size_t Size() const { return static_cast<size_t>(end_ - begin_); }
    const std::string& Error() const { return error_; }
    // Where the current token starts: "line N" or "byte N" (see above).
    std::string Where() const;

private:
    bool NextText(Token& token);
    bool NextBinary(Token& token);
    bool ReadTextNumber(double& value, bool& integral, uint64_t& integer);
    bool ReadBinaryNumber(double& value, bool& integral, uint64_t& integer);
    void SkipTextSpace();
    const uint8_t* TextRunEnd(const uint8_t* start) const;
    bool ReadAnyFloat(float& value, bool& finite);
    static const char* Describe(TokenKind kind);

    const uint8_t* begin_;
    const uint8_t* pos_;
    const uint8_t* end_;
    const uint8_t* tokenStart_;
    Encoding encoding_;
    bool doubles_;
    bool inflated_;
    size_t offsetBase_;
    uint32_t line_ = 1;
    uint32_t tokenLine_ = 1;

    // Binary number list being read: its next entry and how many remain.
    const uint8_t* listPtr_ = nullptr;
    uint32_t listLeft_ = 0;
    bool listFloats_ = false;

    // The last non-finite number read and where its spelling ends.
    double lastBadNumber_ = 0;
    const uint8_t* lastBadEnd_ = nullptr;

    std::string error_;
};

}  // namespace xfile
