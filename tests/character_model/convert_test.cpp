// character-model convert: every encoding and float size, there and back,
// bit for bit, on the bundled character.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "xfile/xfile_reader.h"
#include "xwriter.h"

namespace {

using tooltest::RunTool;

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The description as the library reads it, printed by the writer's text
// form, which prints every float so that it reads back to the same bits:
// equal prints are equal descriptions.
std::string Description(const std::string& path)
{
    xfile::ModelData model;
    std::string error;
    EXPECT_TRUE(xfile::ReadFile(path, model, error)) << error;
    std::vector<uint8_t> text;
    EXPECT_TRUE(xwriter::Write(model, xwriter::Encoding::Text, text, error)) << error;
    return std::string(text.begin(), text.end());
}

struct Encoding {
    const char* format;
    const char* floats;
    const char* header;  // the 16 bytes the file must start with
};

TEST(CharacterModelConvert, EveryEncodingRoundTripsBitForBit)
{
    const Encoding encodings[] = {
        {"text", "32", "xof 0303txt 0032"},       {"text", "64", "xof 0303txt 0064"},
        {"binary", "32", "xof 0303bin 0032"},     {"binary", "64", "xof 0303bin 0064"},
        {"text-zip", "32", "xof 0303tzip0032"},   {"text-zip", "64", "xof 0303tzip0064"},
        {"binary-zip", "32", "xof 0303bzip0032"}, {"binary-zip", "64", "xof 0303bzip0064"},
    };
    const std::string folder = tooltest::MakeFolder("convert");
    const std::string original = BUNDLED_CHARACTER;
    const std::string description = Description(original);
    const std::vector<uint8_t> originalBytes = Bytes(original);

    for (const Encoding& e : encodings) {
        SCOPED_TRACE(std::string(e.format) + " " + e.floats);
        const std::string there = folder + "/" + e.format + e.floats + ".x";
        const std::string back = folder + "/" + e.format + e.floats + "-back.x";
        const std::string again = folder + "/" + e.format + e.floats + "-again.x";
        tooltest::ToolRun run = RunTool({"convert", original, there, "--format", e.format, "--float", e.floats});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const std::vector<uint8_t> bytes = Bytes(there);
        ASSERT_GE(bytes.size(), 16u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), e.header);
        EXPECT_EQ(Description(there), description) << "the library reads the same model from it";

        // Back to the bundled file's own encoding gives its very bytes, and
        // converting that again gives this encoding's very bytes.
        run = RunTool({"convert", there, back, "--format", "text"});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(Bytes(back) == originalBytes);
        run = RunTool({"convert", back, again, "--format", e.format, "--float", e.floats});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(Bytes(again) == bytes);
    }
}

TEST(CharacterModelConvert, RefusesWhatItCannotDo)
{
    const std::string folder = tooltest::MakeFolder("convert-refused");
    const std::string original = BUNDLED_CHARACTER;
    tooltest::ToolRun run = RunTool({"convert", original, folder + "/out.x", "--format", "zip"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("--format must be text, binary, text-zip or binary-zip, not zip"), std::string::npos)
        << run.output;
    run = RunTool({"convert", original, folder + "/out.x", "--format", "text", "--float", "16"});
    EXPECT_EQ(run.status, 2);
    run = RunTool({"convert", folder + "/missing.x", folder + "/out.x", "--format", "text"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("missing.x: cannot open the file"), std::string::npos) << run.output;
}

}  // namespace
