// binary_sink.cpp: the binary encoding: tokens, and numbers merged into lists.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sink.h"
#include "templates.h"
#include "xfile/xfile_format.h"  // token codes, little-endian storers

namespace xwriter {
namespace {

namespace binary = xfile::binary;

// Encodes the sink calls as a stream of binary tokens appended to the caller's byte vector. Names,
// braces and strings are written at once, while numbers wait in a pending list so that a run of
// one kind becomes a single counted list token. Anything that must follow those numbers calls
// Flush first, which keeps the bytes in call order. At most one of the two pending lists holds
// values at a time. The tail of a run may reach the vector only when the sink is destroyed, so the
// output is complete only after that.
class BinarySink : public Sink {
public:
    BinarySink(std::vector<uint8_t>& out, bool doubles) : out_(out), doubles_(doubles) {}
    ~BinarySink() override { Flush(); }

    // Writes straight to the output without flushing, so call it while no numbers are pending;
    // otherwise they would land after the declarations.
    void Templates() override { TokeniseDeclarations(TemplateDeclarations); }
    void BeginObject(const char* type, const std::string& name) override
    {
        Flush();
        NameToken(type);
        // An unnamed object gets no second name token at all, rather than one of length zero.
        if (!name.empty()) NameToken(name);
        Put16(binary::OpenBrace);
    }
    void EndObject() override
    {
        Flush();
        Put16(binary::CloseBrace);
    }
    void Reference(const std::string& name) override
    {
        Flush();
        Put16(binary::OpenBrace);
        NameToken(name);
        Put16(binary::CloseBrace);
    }
    void Dword(uint32_t value) override
    {
        // A change of number type ends the run. Float makes the matching check, so Flush never has
        // to decide which list came first.
        if (!floats_.empty()) Flush();
        ints_.push_back(value);
    }
    void Float(float value) override
    {
        if (!ints_.empty()) Flush();
        // Infinities and NaN are stored as 0 and flagged, so the list keeps its element count.
        if (!std::isfinite(value)) {
            nonFinite = true;
            value = 0;
        }
        floats_.push_back(value);
    }
    void String(const std::string& value, char terminator) override
    {
        Flush();
        Put16(binary::String);
        // The length prefix delimits the text, so quotes or separators inside it are copied
        // without escaping.
        Put32(static_cast<uint32_t>(value.size()));
        out_.insert(out_.end(), value.begin(), value.end());
        Put16(terminator == ',' ? binary::Comma : binary::Semicolon);
    }
    // Doing nothing here lets numbers merge across separators: Dword 3, a separator, then Dwords
    // 0, 1 and 2 become one integer list with count 4.
    void Separator(char) override {}
    void EndLine() override {}

private:
    void Put16(uint16_t v) { xfile::Store16(out_, v); }
    void Put32(uint32_t v) { xfile::Store32(out_, v); }
    void NameToken(const std::string& name)
    {
        Put16(binary::Name);
        Put32(static_cast<uint32_t>(name.size()));
        out_.insert(out_.end(), name.begin(), name.end());
    }
    void Flush()
    {
        if (!ints_.empty()) {
            Put16(binary::IntegerList);
            Put32(static_cast<uint32_t>(ints_.size()));
            for (uint32_t v : ints_) Put32(v);
            ints_.clear();
        }
        if (!floats_.empty()) {
            Put16(binary::FloatList);
            // The count is of values, not bytes, and both widths use the same token, so nothing in
            // the list itself tells 4-byte from 8-byte elements.
            Put32(static_cast<uint32_t>(floats_.size()));
            for (float f : floats_) {
                if (!doubles_) {
                    xfile::StoreFloat(out_, f);
                    continue;
                }
                const double d = f;  // every float is exactly a double
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                // Low half first gives a little-endian 8-byte double: 1.0 is 0x3FF0000000000000,
                // stored as 0x00000000 and then 0x3FF00000.
                xfile::Store32(out_, static_cast<uint32_t>(bits));
                xfile::Store32(out_, static_cast<uint32_t>(bits >> 32));
            }
            floats_.clear();
        }
    }

    // Turns the declaration text into binary template tokens. The text is
    // our own constant, so this only handles what that text contains.
    void TokeniseDeclarations(const char* text)
    {
        const char* p = text;
        while (*p) {
            const char c = *p;
            if (c == ' ' || c == '\n') {
                ++p;
            } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',') {
                Put16(c == '{' ? binary::OpenBrace : c == '}' ? binary::CloseBrace : c == '[' ? binary::OpenBracket
                      : c == ']' ? binary::CloseBracket : c == ';' ? binary::Semicolon : binary::Comma);
                ++p;
            } else if (c == '.') {
                Put16(binary::Dot);
                ++p;
            } else if (c == '<') {
                // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>
                const std::string guid(p + 1, 36);
                Put16(binary::Guid);
                // The first three groups are stored as integers, so their bytes come out in
                // little-endian order, unlike the tail. The offsets 0, 9, 14, 19 and 24 skip the
                // hyphens.
                Put32(static_cast<uint32_t>(std::strtoul(guid.substr(0, 8).c_str(), nullptr, 16)));
                Put16(static_cast<uint16_t>(std::strtoul(guid.substr(9, 4).c_str(), nullptr, 16)));
                Put16(static_cast<uint16_t>(std::strtoul(guid.substr(14, 4).c_str(), nullptr, 16)));
                // The last two groups join into 16 hex digits, written as 8 bytes in reading
                // order.
                const std::string tail = guid.substr(19, 4) + guid.substr(24, 12);
                for (size_t i = 0; i < 16; i += 2)
                    out_.push_back(static_cast<uint8_t>(std::strtoul(tail.substr(i, 2).c_str(), nullptr, 16)));
                // 36 characters plus the two angle brackets.
                p += 38;
            } else if (c >= '0' && c <= '9') {
                const char* start = p;
                while (*p >= '0' && *p <= '9') ++p;
                // Array sizes go out as single integer tokens, bypassing the pending list that
                // Dword fills.
                Put16(binary::Integer);
                Put32(static_cast<uint32_t>(std::strtoul(std::string(start, p).c_str(), nullptr, 10)));
            } else {
                // Digits after the first character stay in the word, since the digit branch is
                // tested only where a token starts. The end-of-text test must precede strchr,
                // which would also match the terminating zero.
                const char* start = p;
                while (*p && !std::strchr(" \n{}[];,<>.", *p)) ++p;
                const std::string word(start, p);
                bool reserved = false;
                // The match is exact and case-sensitive; any other word becomes a name token.
                for (const binary::ReservedWord& w : binary::ReservedWords) {
                    if (word == w.word) {
                        Put16(w.token);
                        reserved = true;
                        break;
                    }
                }
                if (!reserved) NameToken(word);
            }
        }
    }

    // Held by reference, so the vector must outlive the sink, whose destructor still appends to
    // it.
    std::vector<uint8_t>& out_;
    bool doubles_;
    std::vector<uint32_t> ints_;
    std::vector<float> floats_;
};

}  // namespace

std::unique_ptr<Sink> BinarySinkInto(std::vector<uint8_t>& out, bool doubles)
{
    return std::make_unique<BinarySink>(out, doubles);
}

}  // namespace xwriter
