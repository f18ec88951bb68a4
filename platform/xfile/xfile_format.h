// xfile_format.h: the facts of the .X format, for everything that reads or
// writes it. The reader's tokenizer and header check, the MSZIP module and the
// writer all take their codes, layouts, rules and limits from here, so a change
// to the format is one edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace xfile {

// ---- The 16-byte header: "xof " version format float-size -----------------
namespace header {

constexpr size_t Size = 16;
constexpr char Magic[] = "xof ";  // bytes 0-3
constexpr size_t VersionAt = 4;
constexpr char Version0302[] = "0302";
constexpr char Version0303[] = "0303";  // what the writer writes
constexpr size_t FormatAt = 8;
constexpr char Text[] = "txt ";
constexpr char Binary[] = "bin ";
constexpr char CompressedText[] = "tzip";
constexpr char CompressedBinary[] = "bzip";
constexpr size_t FloatSizeAt = 12;
constexpr char Float32[] = "0032";
constexpr char Float64[] = "0064";

// Does the 4-byte field at `p` hold `value` (one of the constants above)?
inline bool Is(const uint8_t* p, const char (&value)[5]) { return std::memcmp(p, value, 4) == 0; }

}  // namespace header

// ---- The binary encoding's tokens: a WORD code, then its payload -----------
namespace binary {

enum Token : uint16_t {
    Name = 1,         // DWORD length, then the bytes
    String = 2,       // DWORD length, the bytes, then a SEMICOLON or COMMA token
    Integer = 3,      // DWORD
    Guid = 5,         // DWORD, WORD, WORD, 8 bytes
    IntegerList = 6,  // DWORD count, then count DWORDs
    FloatList = 7,    // DWORD count, then count floats of the header's size
    OpenBrace = 10,
    CloseBrace = 11,
    OpenParen = 12,
    CloseParen = 13,
    OpenBracket = 14,
    CloseBracket = 15,
    OpenAngle = 16,
    CloseAngle = 17,
    Dot = 18,
    Comma = 19,
    Semicolon = 20,
    Template = 31,
    // The primitive type words of template declarations.
    Word = 40,
    Dword = 41,
    Float = 42,
    Double = 43,
    Char = 44,
    Uchar = 45,
    Sword = 46,
    Sdword = 47,
    Void = 48,
    Lpstr = 49,  // STRING
    Unicode = 50,
    Cstring = 51,
    Array = 52,
    FirstType = Word,
    LastType = Array,
};

// The words of the text encoding that are tokens of their own in binary.
struct ReservedWord {
    const char* word;
    Token token;
};
inline constexpr ReservedWord ReservedWords[] = {
    {"template", Template}, {"array", Array},   {"WORD", Word},     {"DWORD", Dword},     {"FLOAT", Float},
    {"DOUBLE", Double},     {"CHAR", Char},     {"UCHAR", Uchar},   {"SWORD", Sword},     {"SDWORD", Sdword},
    {"VOID", Void},         {"STRING", Lpstr},  {"UNICODE", Unicode}, {"CSTRING", Cstring},
};

}  // namespace binary

// ---- The text encoding's characters ----------------------------------------
namespace text {

// A name or number is any run of characters that are neither blank nor
// punctuation; '#' and "//" start a comment that runs to the end of the line.
enum CharClass : uint8_t { Blank = 1, Punctuation = 2 };
constexpr char PunctuationChars[] = "{}[]();,<>\"";
constexpr char CommentChar = '#';

struct CharTable {
    uint8_t of[256] = {};
    constexpr CharTable()
    {
        for (int c = 0; c <= 32; ++c) of[c] = Blank;  // control bytes separate like blanks
        of[127] = Blank;
        for (const char* p = PunctuationChars; *p; ++p) of[static_cast<uint8_t>(*p)] = Punctuation;
    }
};
inline constexpr CharTable Chars;

inline bool IsBlank(uint8_t c) { return Chars.of[c] & Blank; }
inline bool IsPunctuation(uint8_t c) { return Chars.of[c] & Punctuation; }

}  // namespace text

// ---- Limits the reader holds every file to ---------------------------------
// Bounds that keep hostile input from costing unbounded memory or stack; a
// writer must stay inside them for its files to read back.
constexpr size_t MaxNameLength = 1024;
constexpr size_t MaxStringLength = 4096;

// ---- MSZIP, the compressed formats' body -------------------------------------
// After the header: a DWORD total size (header included), then blocks of
// WORD uncompressed size, WORD compressed size (signature included), the
// signature "CK" and raw deflate data; each block has the previous block's
// output as its dictionary.
namespace mszip {

constexpr size_t BlockSize = 32768;  // the most a block holds, and the history it passes on
constexpr size_t BlockHeaderSize = 6;
constexpr char Signature[] = "CK";

}  // namespace mszip

// ---- Little-endian numbers ----------------------------------------------------
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline float LoadFloat(const uint8_t* p)
{
    uint32_t bits = Load32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline double LoadDouble(const uint8_t* p)
{
    uint64_t bits = Load32(p) | (static_cast<uint64_t>(Load32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline void Store16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Store32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void StoreFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Store32(out, bits);
}

}  // namespace xfile
