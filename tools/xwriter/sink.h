// sink.h: where the object walk sends what it writes, and the two encodings.
//
// The walk is written once, against a Sink; the text sink prints the
// canonical separators, the binary sink ignores them and packs runs of
// same-kind numbers into one list token. The kind of a number (DWORD or
// FLOAT) always comes from the template member it fills.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xwriter {

// Where the object walk sends what it writes.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Templates() = 0;
    virtual void BeginObject(const char* type, const std::string& name) = 0;
    virtual void EndObject() = 0;
    virtual void Reference(const std::string& name) = 0;
    virtual void Dword(uint32_t value) = 0;
    virtual void Float(float value) = 0;
    // A STRING member; `terminator` is ';' or ',' (binary keeps it as a token).
    virtual void String(const std::string& value, char terminator) = 0;
    // Text-only layout: a separator after a value, and a line break.
    virtual void Separator(char c) = 0;
    virtual void EndLine() = 0;

    bool nonFinite = false;  // a NaN or infinity was handed in
};

// The text encoding, appended to `out` (text_sink.cpp).
std::unique_ptr<Sink> TextSinkInto(std::string& out);
// The binary encoding with 32-bit floats (64-bit when `doubles`), appended
// to `out` once the sink is destroyed (binary_sink.cpp).
std::unique_ptr<Sink> BinarySinkInto(std::vector<uint8_t>& out, bool doubles = false);

}  // namespace xwriter
