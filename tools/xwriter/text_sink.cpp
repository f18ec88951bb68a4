// text_sink.cpp: the text encoding, laid out as people write it.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sink.h"
#include "templates.h"

namespace xwriter {
namespace {

// Shortest of the two forms that reads back as the same float: six decimals
// when that is exact (the customary look), else nine significant digits.
void AppendFloat(std::string& out, float value)
{
    char buffer[64];
    // The longest finite float takes 39 digits before the point, so sign, point and six decimals
    // still fit in 64 bytes.
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    // 0.1f passes as "0.100000". A third prints as "0.333333", which reads back as another float,
    // so it becomes "0.333333343".
    if (std::strtof(buffer, nullptr) != value) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        // A float member must not look like an integer.
        if (!std::strpbrk(buffer, ".eE")) std::strcat(buffer, ".0");
    }
    out += buffer;
}

// Indentation is written lazily: EndLine only sets lineStart_, and the next value or brace calls
// StartLine to add one space per open object. BeginObject and EndObject calls must balance,
// because depth_ is the indent width.
class TextSink : public Sink {
public:
    explicit TextSink(std::string& out) : out_(out) {}

    void Templates() override { out_ += TemplateDeclarations; }
    void BeginObject(const char* type, const std::string& name) override
    {
        StartLine();
        out_ += type;
        if (!name.empty()) {
            out_ += ' ';
            out_ += name;
        }
        out_ += " {";
        EndLine();
        ++depth_;
    }
    void EndObject() override
    {
        // A member such as a texture name may leave its line open; the brace still gets a line of
        // its own.
        if (!lineStart_) EndLine();
        // Lowered before StartLine, so the brace lines up with the object's type name.
        --depth_;
        StartLine();
        out_ += '}';
        EndLine();
    }
    void Reference(const std::string& name) override
    {
        StartLine();
        out_ += "{ ";
        out_ += name;
        out_ += " }";
        EndLine();
    }
    void Dword(uint32_t value) override
    {
        StartLine();
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%" PRIu32, value);
        out_ += buffer;
    }
    void Float(float value) override
    {
        StartLine();
        if (!std::isfinite(value)) {
            // Zero keeps the text well formed while the walk goes on; the flag makes Write reject
            // the result afterwards.
            nonFinite = true;
            value = 0;
        }
        AppendFloat(out_, value);
    }
    void String(const std::string& value, char terminator) override
    {
        StartLine();
        out_ += '"';
        out_ += value;
        out_ += '"';
        out_ += terminator;
    }
    // Skips StartLine, so a separator that opens a line is not indented.
    void Separator(char c) override { out_ += c; }
    void EndLine() override
    {
        out_ += '\n';
        lineStart_ = true;
    }

private:
    void StartLine()
    {
        if (!lineStart_) return;
        out_.append(static_cast<size_t>(depth_), ' ');
        lineStart_ = false;
    }

    // Held by reference, so the string must outlive the sink.
    std::string& out_;
    int depth_ = 0;
    bool lineStart_ = true;
};

}  // namespace

std::unique_ptr<Sink> TextSinkInto(std::string& out) { return std::make_unique<TextSink>(out); }

}  // namespace xwriter
