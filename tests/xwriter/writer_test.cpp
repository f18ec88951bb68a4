// The .X writer: a small description that uses every feature the writer
// knows is written in all four encodings and read back by our reader; the
// text keeps the canonical separators, the binary its integer widths, the
// compressed form the MSZIP block rules; broken descriptions are refused.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "character.h"
#include "model_compare.h"
#include "mszip_codec.h"
#include "xfile/xfile_reader.h"
#include "xwriter.h"

namespace {

using xwriter::Encoding;

// ExpectRoundTrips walks this array in order and keeps the Text reading as the one the others are
// compared with, so Text must stay first; behind another entry, that entry would be compared with
// a still empty model.
const Encoding Encodings[] = {Encoding::Text, Encoding::Binary, Encoding::CompressedText,
                               Encoding::CompressedBinary};

// The switch has no default, so a compiler that checks enum switches can point out an encoding
// added without a label. The "?" after it covers a value outside the enumerators.
const char* Name(Encoding e)
{
    switch (e) {
    case Encoding::Text: return "text";
    case Encoding::Binary: return "binary";
    case Encoding::CompressedText: return "tzip";
    case Encoding::CompressedBinary: return "bzip";
    }
    return "?";
}

// Value i lands in row i / 4, column i % 4, so the thirteenth value (i = 12) becomes m[3][0].
// Callers pass sixteen values, one matrix written row by row; a shorter list would leave the
// remaining cells zero.
Matrix Rows(std::initializer_list<float> values)
{
    Matrix m{};
    int i = 0;
    // The comma operator finishes the assignment before it increments i, so both subscripts still
    // see the old index.
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

Matrix Translation(float x, float y, float z)
{
    // The offset sits in the last row, the row-vector layout, which is why the text test expects
    // Root's matrix to end in 1, 2, 3, 1.
    return Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

// Two roots, an unnamed frame, a loose top-level mesh, a skinned mesh with
// every per-vertex set, a textured material, all four key kinds, options,
// and an empty animation set.
xfile::ModelData SmallModel()
{
    // The refusal tests spoil this model by position: meshes[1] must stay the quad, frames[2] the
    // unnamed frame, channels[0] the arm's channel and animationSets[1] the empty set. The text
    // and binary tests also look for its exact values, so a change here must be carried into all
    // three.
    xfile::ModelData m;
    // The second field is the parent's index, -1 for a root, and a parent has to stand before its
    // children. Arm's 1e-7f is there for the number format: six decimals would turn it into zero.
    m.frames = {
        {"Root", -1, Translation(1, 2, 3)},
        {"Arm", 0, Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0.1f, -2.5f, 1e-7f, 1})},
        {"", 1, Translation(0, 0, 0)},
        {"Extra", -1, Translation(-4, 0, 0)},
    };
    xfile::Mesh loose;
    loose.name = "Loose";
    loose.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    loose.indices = {0, 1, 2};
    loose.triangleMaterial = {0};  // what the reader gives a mesh without materials
    m.meshes.push_back(loose);

    // The quad has four vertices, and its per-vertex arrays must agree with that: four normals,
    // eight UV values, sixteen colour values. The refusal cases break these counts one at a time.
    xfile::Mesh quad;
    quad.name = "Quad";
    quad.frame = 0;
    // 0.333333343f needs all nine digits to come back as the same float, so it shows that the text
    // form does not round to six decimals.
    quad.positions = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0.333333343f}};
    quad.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0.6f, -0.8f}, {0, 0.6f, -0.8f}};
    quad.uvs = {0, 1, 1, 1, 1, 0, 0, 0};
    quad.colors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5f, 1, 1, 1, 1};
    quad.indices = {0, 2, 1, 0, 3, 2};
    // One entry per triangle: the first triangle takes materials[1], the textured one, and the
    // second takes materials[0].
    quad.triangleMaterial = {1, 0};
    xfile::Material plain;
    // The fourth diffuse component keeps the default of Material; the text test expects it to be
    // written as 1.000000.
    plain.diffuse[0] = 1, plain.diffuse[1] = 0.5f, plain.diffuse[2] = 0.25f;
    plain.power = 12;
    plain.specular[0] = 0.125f;
    xfile::Material textured = plain;
    textured.texture = "textures\\skin.png";
    textured.emissive[2] = 0.75f;
    quad.materials = {plain, textured};
    // Each bone lists its vertices and, in step with them, their weights. Vertex 2 gets 0.25 from
    // Root and 0.75 from Arm, vertex 3 gets 0.5 from each, so the sums are 1 and no vertex has
    // more than two bones. That gives the 2, 2, 2 expected in XSkinMeshHeader: two weights per
    // vertex, two bones per face, two bones in all.
    xfile::SkinBone root{"Root", 0, {0, 1, 2, 3}, {1, 1, 0.25f, 0.5f}, Translation(-1, -2, -3)};
    xfile::SkinBone arm{"Arm", 1, {2, 3}, {0.75f, 0.5f}, Rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1})};
    quad.bones = {root, arm};
    m.meshes.push_back(quad);

    xfile::AnimationSet move;
    move.name = "Move";
    xfile::Channel armChannel;
    armChannel.frame = 1;
    // A key is its time followed by the quaternion with w first, so the first key is the identity.
    // The text test expects the four numbers in this same order.
    armChannel.rotations = {{0, 1, 0, 0, 0}, {100, 0.707106769f, 0, 0, -0.707106769f}};
    armChannel.scales = {{0, {1, 1, 1}}, {50, {2, 0.5f, 1}}};
    // The arm's key lists deliberately cover different spans, 0 to 100, 0 to 50 and 10 to 160, so
    // a reading that assumed shared key times would not match.
    armChannel.positions = {{10, {0, 0, 0}}, {160, {0, -3, 1.5f}}};
    // Both flags differ in value so that a swap would show: the text test expects AnimationOptions
    // to hold 1 for open, then 0 for positions that are not linear.
    armChannel.open = true;
    armChannel.linearPositions = false;
    xfile::Channel rootChannel;
    rootChannel.frame = 0;
    rootChannel.matrices = {{0, Translation(1, 2, 3)}, {200, Translation(1, 4, 3)}};
    // The arm's channel comes before its parent's, so the channel order differs from the frame
    // order and has to survive the round trip by itself.
    move.channels = {armChannel, rootChannel};
    move.length = 200;
    xfile::AnimationSet empty;
    empty.name = "Empty";
    m.animationSets = {move, empty};
    m.ticksPerSecond = 4800;
    m.ticksPerSecondGiven = true;
    return m;
}

std::vector<uint8_t> WriteOrFail(const xfile::ModelData& model, Encoding e)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // This is EXPECT because the fatal ASSERT macros need a function that returns void. After a
    // failed write the caller goes on with whatever is in bytes, and the failure is already
    // recorded.
    EXPECT_TRUE(xwriter::Write(model, e, bytes, error)) << Name(e) << ": " << error;
    return bytes;
}

bool ReadBack(const std::vector<uint8_t>& bytes, xfile::ModelData& out, std::string& error)
{
    return xfile::ReadBuffer(bytes.data(), bytes.size(), "written.x", out, error);
}

// Every encoding of one description reads back as that description, and
// all readings agree with each other down to what the reader derives.
void ExpectRoundTrips(const xfile::ModelData& model)
{
    xfile::ModelData first;
    for (Encoding e : Encodings) {
        SCOPED_TRACE(Name(e));
        const std::vector<uint8_t> bytes = WriteOrFail(model, e);
        // A second write of the same model catches output that depends on leftover state or
        // uninitialised memory.
        EXPECT_EQ(bytes, WriteOrFail(model, e)) << "the same description must give the same bytes";
        xfile::ModelData read;
        std::string error;
        // A failed ASSERT leaves this helper, so the remaining encodings are not tried; the trace
        // names the one that broke.
        ASSERT_TRUE(ReadBack(bytes, read, error)) << error;
        // The model may be built by hand and lack what the reader derives, so it is compared on
        // the written fields. Two readings both have the derived values and can be compared on all
        // fields below.
        support::ExpectSameModel(model, read, support::ModelFields::Written);
        if (e == Encoding::Text)
            first = read;
        else
            support::ExpectSameModel(first, read, support::ModelFields::All);
    }
}

TEST(XWriterRoundTrip, SmallModelInEveryEncoding) { ExpectRoundTrips(SmallModel()); }

TEST(XWriterRoundTrip, CharacterInEveryEncoding)
{
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(bundled_character::BuildCharacter(model, error)) << error;
    ExpectRoundTrips(model);
}

// A file whose vertices the reader splits per normal: the copies are written
// as vertices and must keep the skinning of the vertex they copy.
TEST(XWriterRoundTrip, SplitVerticesKeepTheirWeights)
{
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(xfile::ReadFile(std::string(XFILE_FIXTURES) + "/model_txt_0032.x", model, error)) << error;
    const xfile::Mesh& want = model.meshes[0];
    // Without a split the last vertex maps to itself: four vertices give 3 + 1 = 4, which is not
    // less than the size, and the test stops. Otherwise a changed fixture could let the test pass
    // without checking any copies.
    ASSERT_GT(want.positions.size(), want.originalVertex.back() + 1u) << "the fixture must split a vertex";
    for (Encoding e : Encodings) {
        SCOPED_TRACE(Name(e));
        xfile::ModelData read;
        ASSERT_TRUE(ReadBack(WriteOrFail(model, e), read, error)) << error;
        // Looking the mesh up by name keeps the check independent of its place in read.meshes.
        auto body = std::find_if(read.meshes.begin(), read.meshes.end(),
                                 [&](const xfile::Mesh& m) { return m.name == want.name; });
        // This must come before the dereference below, since end() refers to no mesh.
        ASSERT_NE(body, read.meshes.end());
        const xfile::Mesh& got = *body;
        EXPECT_TRUE(support::SameBytes(want.positions, got.positions));
        EXPECT_EQ(want.influenceBones, got.influenceBones);
        EXPECT_EQ(want.influenceWeights, got.influenceWeights);
    }
}

TEST(XWriterRoundTrip, AnimTicksPerSecondOnlyWhenGiven)
{
    xfile::ModelData model = SmallModel();
    model.ticksPerSecondGiven = false;
    // The rate is still set to a real value, so the test shows that the flag, not the number,
    // decides whether the object is written.
    model.ticksPerSecond = 4800;
    const std::vector<uint8_t> bytes = WriteOrFail(model, Encoding::Text);
    const std::string text(bytes.begin(), bytes.end());
    // The newline directly before the name tells the object from its declaration, where the word
    // "template" stands in between.
    EXPECT_EQ(text.find("\nAnimTicksPerSecond {"), std::string::npos);  // the template stays declared
    xfile::ModelData read;
    std::string error;
    ASSERT_TRUE(ReadBack(bytes, read, error)) << error;
    EXPECT_FALSE(read.ticksPerSecondGiven);
}

TEST(XWriterText, CanonicalSeparators)
{
    const std::vector<uint8_t> bytes = WriteOrFail(SmallModel(), Encoding::Text);
    const std::string text(bytes.begin(), bytes.end());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("xof 0303txt 0032\n", 0), 0u);
    // A member's own semicolon is followed by a comma between array elements and by another
    // semicolon after the last one, hence ";," and ";;". Numbers take six decimals when that reads
    // back as the same float, as 0.1f does with 0.100000; otherwise more digits are expected, as
    // in 0.707106769.
    const char* expected[] = {
        "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n",
        "AnimTicksPerSecond {\n 4800;\n}",
        "Frame Root {\n FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
        "0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,1.000000,2.000000,3.000000,1.000000;;\n",
        "0.100000,-2.500000,1.00000001e-07,1.000000;;",  // exact even below six decimals
        "  -1.000000;0.000000;0.000000;,\n",            // vector array element
        "  -1.000000;2.000000;0.333333343;;\n",         // last element
        "  3;0,2,1;,\n  3;0,3,2;;\n",                   // faces
        "   0;1.000000;0.000000;0.000000;1.000000;;,\n",  // indexed colour
        "   0.000000;0.000000;;\n",                       // last texture coordinate
        "    1.000000;0.500000;0.250000;1.000000;;\n    12.000000;\n    0.125000;0.000000;0.000000;;\n",
        "TextureFilename {\n     \"textures\\skin.png\";\n",
        "XSkinMeshHeader {\n   2;\n   2;\n   2;\n",
        "   \"Arm\";\n   2;\n   2,3;\n   0.750000,0.500000;\n",
        "AnimationSet Move {\n Animation {\n  { Arm }\n",
        "   0;\n   2;\n   0;4;1.000000,0.000000,0.000000,0.000000;;,\n"
        "   100;4;0.707106769,0.000000,0.000000,-0.707106769;;;\n",
        "   4;\n   2;\n   0;16;1.000000,",
        "AnimationOptions {\n   1;\n   0;\n",
        "AnimationSet Empty {\n}",
    };
    // Each piece is searched for from the start, so their order in the file is not checked, and
    // one run reports every missing piece.
    for (const char* piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << "missing:\n" << piece;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened before the shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int. The caller must make sure that four bytes exist from `at`.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(XWriterBinary, WordsTravelAsFourByteIntegersAndStringsEndInATwoByteToken)
{
    const std::vector<uint8_t> bytes = WriteOrFail(SmallModel(), Encoding::Binary);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303bin 0032");
    // Tokens have no alignment, so the pattern may match at any offset; the patterns are long
    // enough to make a chance match unlikely.
    auto find = [&](const std::vector<uint8_t>& pattern) {
        return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
    };
    // NAME "XSkinMeshHeader" { INTEGER_LIST 3: 2 2 2 }
    std::vector<uint8_t> header = {1, 0, 15, 0, 0, 0};
    // The name's length, 15, is already written into the pattern as a four-byte count and must
    // agree with this string.
    const std::string name = "XSkinMeshHeader";
    header.insert(header.end(), name.begin(), name.end());
    // Token ids take two bytes, but the list's count and each integer take four, low byte first.
    // The three header members are declared as WORD and still travel at full width.
    header.insert(header.end(), {10, 0, 6, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
    EXPECT_TRUE(find(header));
    // STRING "Arm" SEMICOLON, then the weight count and indices as one list.
    EXPECT_TRUE(find({2, 0, 3, 0, 0, 0, 'A', 'r', 'm', 20, 0, 6, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    // Template members: "DWORD nVertices;" is DWORD NAME SEMICOLON.
    EXPECT_TRUE(find({41, 0, 1, 0, 9, 0, 0, 0, 'n', 'V', 'e', 'r', 't', 'i', 'c', 'e', 's', 20, 0}));
}

TEST(XWriterCompressed, BlocksChainAndUnpackToTheUncompressedStream)
{
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(bundled_character::BuildCharacter(model, error)) << error;  // big enough for many blocks
    const struct {
        Encoding packed, plain;
        const char* header;
    } cases[] = {{Encoding::CompressedText, Encoding::Text, "xof 0303tzip0032"},
                 {Encoding::CompressedBinary, Encoding::Binary, "xof 0303bzip0032"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::vector<uint8_t> file = WriteOrFail(model, c.packed);
        const std::vector<uint8_t> plain = WriteOrFail(model, c.plain);
        // Sixteen header bytes and a four-byte size come before the first block, so a file of 20
        // bytes would hold no data.
        ASSERT_GT(file.size(), 20u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 16), c.header);
        size_t blocks = 0;
        const std::vector<uint8_t> inflated = support::UnpackMszip(file, blocks);
        // An MSZIP block unpacks to at most 32768 bytes, so three blocks or more mean a stream of
        // over 65536 bytes, with at least one block that has neighbours on both sides.
        EXPECT_GT(blocks, 2u);
        // The header stays outside the compressed stream and differs between the two files, so the
        // plain file is compared from byte 16 on.
        EXPECT_TRUE(inflated == std::vector<uint8_t>(plain.begin() + 16, plain.end()));
        EXPECT_LT(file.size(), plain.size() / 2);
    }
}

TEST(XWriterCompressed, EmptyStreamIsJustTheHeaderAndSize)
{
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(xwriter::Compress("xof 0303bzip0032", {}, out, error)) << error;
    EXPECT_EQ(out.size(), 20u);
    // The size field counts the 16 header bytes as well as the unpacked data, so no data gives 16
    // and not 0.
    EXPECT_EQ(Le32(out, 16), 16u);
    // A header that is not 16 characters long would shift everything after it, so it is refused.
    EXPECT_FALSE(xwriter::Compress("short", {1, 2}, out, error));
}

TEST(XWriterRefusal, DescriptionsThatCannotBeWrittenFaithfully)
{
    const struct {
        const char* what;
        // Each lambda captures nothing, which lets it convert to this plain function pointer. It
        // makes one change to a valid model, often just past a limit: vertex 4 of four, material 2
        // of two, or 0x10000 bones where a WORD ends at 65535.
        void (*spoil)(xfile::ModelData&);
        const char* message;
    } cases[] = {
        {"index beyond the vertices", [](xfile::ModelData& m) { m.meshes[1].indices[4] = 9; }, "beyond 4 vertices"},
        {"parent after the child", [](xfile::ModelData& m) { m.frames[1].parent = 2; }, "does not precede"},
        {"mesh on a missing frame", [](xfile::ModelData& m) { m.meshes[1].frame = 7; }, "does not exist"},
        {"animated frame without a name", [](xfile::ModelData& m) { m.animationSets[0].channels[0].frame = 2; },
         "no name"},
        {"name that is not one token", [](xfile::ModelData& m) { m.frames[0].name = "two words"; }, "not a valid"},
        {"name holding a DEL, which separates like a blank", [](xfile::ModelData& m) { m.frames[0].name = "a\x7f" "b"; },
         "not a valid"},
        {"name that reads as a number", [](xfile::ModelData& m) { m.frames[3].name = "12"; }, "not a valid"},
        {"name that starts a comment", [](xfile::ModelData& m) { m.frames[0].name = "Bone#1"; }, "not a valid"},
        {"name holding a line comment", [](xfile::ModelData& m) { m.frames[0].name = "a//b"; }, "not a valid"},
        {"name longer than a reader takes", [](xfile::ModelData& m) { m.frames[0].name.assign(1025, 'a'); },
         "not a valid"},
        {"quote in a bone name", [](xfile::ModelData& m) { m.meshes[1].bones[0].frameName = "a\"b"; }, "string"},
        {"NaN", [](xfile::ModelData& m) { m.meshes[1].positions[0].x = std::nanf(""); }, "NaN"},
        {"infinity in a key", [](xfile::ModelData& m) { m.animationSets[0].channels[0].scales[1].value[0] = INFINITY; },
         "NaN or infinite"},
        {"key times going back", [](xfile::ModelData& m) { m.animationSets[0].channels[0].positions[1].time = 5; },
         "do not increase"},
        {"two keys at the same time",
         [](xfile::ModelData& m) {
             // Both keys end up at time 10. Times must strictly increase, so equal ones are
             // refused just like the step back from 10 to 5 in the case above.
             auto& keys = m.animationSets[0].channels[0].positions;
             keys[1].time = keys[0].time;
         },
         "do not increase"},
        {"material beyond the list", [](xfile::ModelData& m) { m.meshes[1].triangleMaterial[0] = 2; }, "beyond 2"},
        {"normals not one per vertex", [](xfile::ModelData& m) { m.meshes[1].normals.pop_back(); }, "do not match"},
        {"weights without vertices", [](xfile::ModelData& m) { m.meshes[1].bones[1].weights.push_back(1); },
         "unequal"},
        {"bone weighting a missing vertex", [](xfile::ModelData& m) { m.meshes[1].bones[1].vertices[0] = 4; },
         "beyond 4"},
        {"parent before the first frame", [](xfile::ModelData& m) { m.frames[1].parent = -2; }, "does not precede"},
        {"mesh name that is not one token", [](xfile::ModelData& m) { m.meshes[1].name = "a b"; }, "not a valid"},
        {"quote in a texture name", [](xfile::ModelData& m) { m.meshes[1].materials[1].texture = "a\"b"; },
         "texture name"},
        {"index count not a multiple of 3", [](xfile::ModelData& m) { m.meshes[1].indices.pop_back(); },
         "not a multiple of 3"},
        {"UVs not two per vertex", [](xfile::ModelData& m) { m.meshes[1].uvs.pop_back(); }, "do not match"},
        {"triangle materials not one per triangle",
         [](xfile::ModelData& m) { m.meshes[1].triangleMaterial.push_back(0); }, "one entry per triangle"},
        {"more bones than the header counts", [](xfile::ModelData& m) { m.meshes[1].bones.resize(0x10000); }, "WORD"},
        {"set name that reads as a number", [](xfile::ModelData& m) { m.animationSets[1].name = "7"; }, "not a valid"},
        {"animated frame beyond the list", [](xfile::ModelData& m) { m.animationSets[0].channels[0].frame = 9; },
         "no name"},
    };
    for (const auto& c : cases) {
        for (Encoding e : Encodings) {
            // The spoiling works in place, so each encoding starts from a fresh model.
            xfile::ModelData model = SmallModel();
            c.spoil(model);
            // The buffer starts with one byte so that the emptiness check below proves a refused
            // write clears it, instead of merely leaving it untouched.
            std::vector<uint8_t> out = {1};
            std::string error;
            EXPECT_FALSE(xwriter::Write(model, e, out, error)) << c.what;
            EXPECT_TRUE(out.empty()) << c.what;
            // Matching the message shows that the model was refused for the intended reason and
            // not for some side effect of the change.
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        }
    }
}

TEST(XWriterFile, ReportsAnUnwritablePath)
{
    std::string error;
    // The directory must not exist on the test machine: opening the file then fails, and the error
    // has to name the path.
    EXPECT_FALSE(xwriter::WriteFile(SmallModel(), Encoding::Text, "/nonexistent-dir/out.x", error));
    EXPECT_NE(error.find("/nonexistent-dir/out.x"), std::string::npos) << error;
}

// A second, independent reader accepts every encoding of the character.
TEST(XWriterAssimp, LoadsEveryEncodingOfTheCharacter)
{
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(bundled_character::BuildCharacter(model, error)) << error;
    // This counts the triangles of the first mesh alone, so the sum at the end holds only while
    // the character is a single mesh.
    const size_t triangles = model.meshes[0].indices.size() / 3;
    for (Encoding e : Encodings) {
        SCOPED_TRACE(Name(e));
        const std::vector<uint8_t> bytes = WriteOrFail(model, e);
        // The importer owns the scene and frees it when destroyed, so it must live until the last
        // check of this round.
        Assimp::Importer importer;
        // With flags 0 no post-processing changes the faces or bones. A memory buffer has no file
        // name, so the "x" hint tells Assimp which format to expect.
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "x");
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        // This has to stop the test on a mismatch, because the loop below indexes five animations.
        ASSERT_EQ(scene->mNumAnimations, 5u);
        // The names stand in the order in which BuildClips adds the clips.
        const char* names[] = {"Walk", "Run", "Jump", "Wave", "Stand"};
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_EQ(std::string(scene->mAnimations[i]->mName.C_Str()), names[i]);
            EXPECT_EQ(scene->mAnimations[i]->mTicksPerSecond, 12000.0);
            EXPECT_EQ(scene->mAnimations[i]->mNumChannels, 18u);
        }
        // Animation 1 is the run, 40 frames long, so 8000 ticks make 200 ticks a frame, and 12000
        // ticks a second make 60 frames a second.
        EXPECT_EQ(scene->mAnimations[1]->mDuration, 8000.0);
        ASSERT_NE(scene->mRootNode->FindNode("BasePoint"), nullptr);
        ASSERT_NE(scene->mRootNode->FindNode("RightFoot"), nullptr);
        size_t faces = 0;
        // Assimp may divide one mesh into several, for example by material, so the faces are
        // summed over all parts. A part may use fewer bones than the whole body, hence an upper
        // bound of 17 and not an exact count.
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            faces += scene->mMeshes[m]->mNumFaces;
            EXPECT_LE(scene->mMeshes[m]->mNumBones, 17u);
        }
        EXPECT_EQ(faces, triangles);
    }
}

}  // namespace
