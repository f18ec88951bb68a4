// Reader fixtures: one model in every encoding, the model description's
// contract checked on it, the deviations real exporters write, and each
// class of malformed input with the one-line message it must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model_compare.h"
#include "mszip_codec.h"
#include "xfile/body_scan.h"
#include "xfile/xfile_format.h"
#include "xfile/xfile_reader.h"

namespace {

using xfile::ModelData;

// Joins a fixture's name to XFILE_FIXTURES, which has to be a string literal supplied from outside
// this code, since the macro is also passed as a path by itself in the last test.
std::string Fixture(const std::string& name) { return std::string(XFILE_FIXTURES) + "/" + name; }

// Loads a model that is expected to be good. ASSERT macros need a void function, so a failed read
// is recorded with EXPECT and the model is still returned. Callers therefore assert a list's size
// before they index into it.
ModelData Load(const std::string& path)
{
    ModelData model;
    std::string error;
    EXPECT_TRUE(xfile::ReadFile(path, model, error)) << error;
    return model;
}

// Runs the reader on bytes in memory. The name "bad.x" stands in for a path and becomes the prefix
// of each message, so the expected errors below are written as "bad.x: " plus the rest.
bool Read(const std::string& bytes, ModelData& model, std::string& error)
{
    return xfile::ReadBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "bad.x", model, error);
}

ModelData ReadText(const std::string& body)
{
    ModelData model;
    std::string error;
    EXPECT_TRUE(Read("xof 0303txt 0032" + body, model, error)) << error;
    return model;
}

// ---- builders for binary and compressed input ----------------------------------

struct Bin {
    // Holds the body only, without the header. A byte offset in a reader message is thus the
    // position in this string plus 16.
    std::string bytes;
    // The value's bytes are copied in the host's own order. The compressed cases spell out their
    // sizes low byte first, so the two agree on a little-endian host. Returning *this lets a whole
    // file be written as one chain.
    Bin& word(uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); return *this; }
    Bin& dword(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); return *this; }
    // A name is token 1, a 4-byte length and the characters with no terminator. "Mesh" takes 2 + 4
    // + 4 = 10 bytes, which is what the expected offsets below are counted from.
    Bin& name(const std::string& s) { word(1).dword(static_cast<uint32_t>(s.size())); bytes += s; return *this; }
    // Unlike a name, a string must be followed by a separator token. Code 20 is the semicolon,
    // written here in its 2-byte form; adding word(0) after it gives the 4-byte form.
    Bin& string(const std::string& s) { word(2).dword(static_cast<uint32_t>(s.size())); bytes += s; return word(20); }
    // Codes 10 and 11 are the opening and closing brace. The builder does not check that they
    // balance, so malformed nesting can be built too.
    Bin& open() { return word(10); }
    Bin& close() { return word(11); }
    // An integer list is token 6, a count and then that many 4-byte values. A case that needs a
    // false count writes word(6) and the count by hand instead.
    Bin& ints(std::initializer_list<uint32_t> v)
    {
        word(6).dword(static_cast<uint32_t>(v.size()));
        for (uint32_t x : v) dword(x);
        return *this;
    }
    // A float list is token 7, a count and 4-byte floats, so it fits only a header with float size
    // 0032. A 64-bit body takes its values from Doubles() instead.
    Bin& floats(std::initializer_list<float> v)
    {
        word(7).dword(static_cast<uint32_t>(v.size()));
        for (float f : v) bytes.append(reinterpret_cast<const char*>(&f), 4);
        return *this;
    }
    // The format must be exactly four characters, the trailing space of "bin " included: 8 + 4 + 4
    // makes the 16-byte header. The builder is left unchanged, so one Bin can give the same file
    // several times.
    std::string file(const char* format = "bin ") const { return std::string("xof 0303") + format + "0032" + bytes; }
};

// ---- the model in every encoding -------------------------------------------------

class Encoding : public ::testing::TestWithParam<const char*> {};

// The 0302 and 0303 headers, both float sizes and both kinds of compression must give equal
// models, so the detailed checks further down need to run on the text fixture alone.
TEST_P(Encoding, ReadsTheSameModelAsText)
{
    support::ExpectSameModel(Load(Fixture("model_txt_0032.x")), Load(Fixture(GetParam())), support::ModelFields::All);
}

// A file's body is checked while it is read, piece by piece: a model passes
// that check however its bytes are cut, a token or block header split
// across two pieces included.
void ExpectBodyCheckPassesInPiecesOfAnySize(const std::string& file)
{
    // Guards the substr and the subtraction below: with a shorter file the unsigned body size
    // would wrap round to a huge number. An ASSERT in a helper leaves only the helper, not the
    // test that called it.
    ASSERT_GT(file.size(), xfile::header::Size);
    // The scan is given the body alone, so the test has to work out from the header what the body
    // holds, as set in the three flags below.
    const std::string format = file.substr(xfile::header::FormatAt, 4);
    xfile::BodyKind kind;
    // Text and compression are independent: "tzip" sets both flags, "bin " sets neither.
    kind.text = format == "txt " || format == "tzip";
    kind.compressed = format == "tzip" || format == "bzip";
    kind.doubles = file.compare(xfile::header::FloatSizeAt, 4, "0064") == 0;
    // Points into the caller's string, which has to stay alive and unchanged until the last Check
    // below.
    const auto* body = reinterpret_cast<const uint8_t*>(file.data()) + xfile::header::Size;
    const size_t bodySize = file.size() - xfile::header::Size;
    // Pieces of one byte cut inside every multi-byte token, count and value. The odd sizes move
    // the cuts to different places in successive tokens, and 4096 may take a small body in one go.
    for (size_t piece : {1, 2, 3, 5, 7, 64, 4096}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        // Each piece size starts with a new scan, because one scan is called again and again as
        // its body grows and must not carry over progress from the round before.
        xfile::BodyScan scan(kind, bodySize);
        std::string error;
        for (size_t at = 0; at < bodySize;) {
            // Here at is the end of what has been read so far, not the length of the new piece. A
            // body of 10 bytes in pieces of 7 gives the ends 7 and 10; the min keeps the last one
            // from passing the body.
            at = std::min(bodySize, at + piece);
            // Check gets the start of the body each time together with the growing end, so a token
            // cut off at one end is seen whole in a later call. A token that is merely incomplete
            // must not count as an error.
            ASSERT_TRUE(scan.Check(body, at, error)) << error;
        }
    }
}

TEST_P(Encoding, PassesTheBodyCheckWhileReadInPiecesOfAnySize)
{
    // Binary mode keeps the bytes untranslated. A fixture that cannot be opened gives an empty
    // string, which the size check in the helper reports as a failure.
    std::ifstream in(Fixture(GetParam()), std::ios::binary);
    ExpectBodyCheckPassesInPiecesOfAnySize(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Some writers end a binary string with a DWORD ';' (the published table's
// form): its two zero bytes belong to the string, not to a token of their
// own, even when the piece read so far ends between them.
TEST(BinaryString, EndedByADwordSemicolon)
{
    Bin bin;
    // The eleven floats are the material's colour with alpha (4), its power (1), its specular
    // colour (3) and its emissive colour (3), in the order the Material template lists them.
    bin.name("Material").name("Shiny").open().floats({1, 1, 1, 1, 8, 1, 1, 1, 0, 0, 0});
    // string() has already written the word 20, so the added zero word completes the DWORD 20.
    // Taken as a token, that zero would be an unknown code and the read would fail.
    bin.name("TextureFilename").open().string("skin.png").word(0).close().close();
    ModelData model;
    std::string error;
    ASSERT_TRUE(Read(bin.file(), model, error)) << error;
    // The same bytes go through the piecewise check, where pieces of one byte end between the two
    // zero bytes.
    ExpectBodyCheckPassesInPiecesOfAnySize(bin.file());
}

// model_txt_0032.x is not in the list because it is the model the others are compared with.
INSTANTIATE_TEST_SUITE_P(Fixtures, Encoding,
                         ::testing::Values("model_txt_0302.x", "model_bin_0032.x", "model_bin_0064.x",
                                           "model_bin_0302.x", "model_tzip_0032.x", "model_bzip_0032.x",
                                           "model_bzip_0064.x",
                                           // strings ended by the published 4-byte form of ';'
                                           "model_bin_0032_dword_strings.x"));

// What the model system, the renderer and the writer rely on, on the one
// model that exercises it all (see fixtures/make_fixtures.py).
TEST(ModelContract, FramesMeshesAndMaterials)
{
    ModelData m = Load(Fixture("model_txt_0032.x"));
    // The sizes here are asserted rather than expected, because the lines that follow index into
    // the lists and would read past the end if an entry were missing.
    ASSERT_EQ(m.frames.size(), 3u);
    EXPECT_EQ(m.frames[0].name, "Root");
    // A parent is an index into frames, and -1 marks a frame with no parent.
    EXPECT_EQ(m.frames[0].parent, -1);
    EXPECT_EQ(m.frames[0].local.m[3][0], 1.0f);  // translation in the last row
    EXPECT_EQ(m.frames[0].local.m[3][2], 3.0f);
    EXPECT_EQ(m.frames[1].name, "Body");
    EXPECT_EQ(m.frames[1].parent, 0);
    EXPECT_EQ(m.frames[1].local.m[0][2], -1.0f);  // row by row, as stored
    EXPECT_EQ(m.frames[2].name, "");              // an unnamed frame, no matrix: identity
    EXPECT_EQ(m.frames[2].parent, 0);
    EXPECT_EQ(m.frames[2].local.m[1][1], 1.0f);
    EXPECT_EQ(m.frames[2].local.m[3][0], 0.0f);

    ASSERT_EQ(m.meshes.size(), 2u);
    const xfile::Mesh& body = m.meshes[0];
    EXPECT_EQ(body.name, "Body");
    EXPECT_EQ(body.frame, 1);
    // Vertices 2 and 3 serve both faces with different normals: the file's 5
    // vertices stay in place and two copies follow in order of first use.
    EXPECT_EQ(body.originalVertex, (std::vector<uint32_t>{0, 1, 2, 3, 4, 3, 2}));
    // Entry i of originalVertex gives the file vertex behind model vertex i, so 5 is a copy of
    // vertex 3 and 6 a copy of vertex 2. Positions, normals, texture coordinates, colours and
    // influences are all indexed by the model vertex.
    ASSERT_EQ(body.positions.size(), 7u);
    EXPECT_EQ(body.positions[4].y, 2.0f);
    // Entry 5 has the place of file vertex 3, while its normal, checked below, is the one the
    // second face gives it.
    EXPECT_EQ(body.positions[5].x, 0.0f);
    EXPECT_EQ(body.positions[5].y, 1.0f);
    EXPECT_EQ(body.normals[0].z, -1.0f);
    EXPECT_EQ(body.normals[5].y, 0.6f);
    EXPECT_EQ(body.normals[6].z, -0.8f);
    // The quad fans out from its first corner; the triangle uses the copies.
    EXPECT_EQ(body.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 6, 4}));
    // Names the file's face for each triangle: the quad yields two triangles of face 0 and the
    // triangle is face 1. The two lists per triangle thus have a third as many entries as indices.
    EXPECT_EQ(body.triangleFace, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(body.triangleMaterial, (std::vector<uint32_t>{1, 1, 1}));  // one index for two faces: repeated
    // Texture coordinates are two floats per vertex in one flat list, so 5 * 2 + 1 is the second
    // coordinate of the copy of vertex 3.
    EXPECT_EQ(body.uvs[5 * 2 + 1], 0.0f);  // copies carry their file vertex's data
    // A coordinate outside 0 to 1 is kept as stored, neither clamped nor wrapped.
    EXPECT_EQ(body.uvs[4 * 2 + 1], -1.0f);
    EXPECT_EQ(std::vector<float>(body.colors.begin(), body.colors.begin() + 8),
              (std::vector<float>{1, 0, 0, 1, 1, 1, 1, 1}));  // listed red, unlisted white
    // Colours are four floats per vertex, so 4 * 4 + 3 is the alpha of vertex 4.
    EXPECT_EQ(body.colors[4 * 4 + 3], 0.5f);
    ASSERT_EQ(body.materials.size(), 2u);
    EXPECT_EQ(body.materials[0].diffuse[0], 1.0f);  // referenced {Red}: its values copied
    EXPECT_EQ(body.materials[0].power, 10.0f);
    EXPECT_EQ(body.materials[1].diffuse[2], 1.0f);
    EXPECT_EQ(body.materials[1].emissive[2], 0.25f);
    // The C++ literal stands for two backslashes in a row: the reader does not treat a backslash
    // in the file's string as an escape.
    EXPECT_EQ(body.materials[1].texture, "tex\\\\blue.png");  // exactly as written

    const xfile::Mesh& loose = m.meshes[1];
    EXPECT_EQ(loose.frame, -1);  // outside any frame
    EXPECT_TRUE(loose.normals.empty());
    EXPECT_TRUE(loose.materials.empty());
    // A mesh without materials still gets index 0 for each triangle, so an index in
    // triangleMaterial does not prove that materials has such an entry.
    EXPECT_EQ(loose.triangleMaterial, (std::vector<uint32_t>{0}));
}

TEST(ModelContract, SkinBones)
{
    ModelData m = Load(Fixture("model_txt_0032.x"));
    const xfile::Mesh& body = m.meshes[0];
    ASSERT_EQ(body.bones.size(), 2u);
    EXPECT_EQ(body.bones[0].frameName, "Root");
    // The bone's frame name is resolved to an index into frames: "Root" is frame 0 and "Body"
    // frame 1.
    EXPECT_EQ(body.bones[0].frame, 0);
    EXPECT_EQ(body.bones[1].frame, 1);
    EXPECT_EQ(body.bones[1].offset.m[3][1], -2.0f);
    // Vertex 0: Root 0.25 and Body 0.75, strongest first.
    EXPECT_EQ(std::vector<uint8_t>(body.influenceBones.begin(), body.influenceBones.begin() + 4),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    // Each vertex has four slots, and the bone numbers index this mesh's bones, not the model's
    // frames. An unused slot holds bone 0 with weight 0, so only the weight tells it from a real
    // influence of bone 0.
    EXPECT_EQ(std::vector<float>(body.influenceWeights.begin(), body.influenceWeights.begin() + 4),
              (std::vector<float>{0.75f, 0.25f, 0, 0}));
    // The copy of vertex 3 has vertex 3's influences.
    EXPECT_EQ(body.influenceWeights[5 * 4], 1.0f);
    // Slot 5 * 4 is the first of vertex 5. Bone 0 with the full weight 1 is a real influence here,
    // unlike the zero-filled slots of vertex 0.
    EXPECT_EQ(body.influenceBones[5 * 4], 0);
}

TEST(ModelContract, AnimationSets)
{
    ModelData m = Load(Fixture("model_txt_0032.x"));
    EXPECT_EQ(m.ticksPerSecond, 30u);
    EXPECT_TRUE(m.ticksPerSecondGiven);
    ASSERT_EQ(m.animationSets.size(), 3u);
    const xfile::AnimationSet& walk = m.animationSets[0];
    EXPECT_EQ(walk.name, "Walk");
    // The animation of the unknown frame "Nowhere" is left out (with a
    // note), and its key at 500 does not count towards the length.
    ASSERT_EQ(walk.channels.size(), 1u);
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("'Nowhere'"), std::string::npos);
    // The length is the latest key time among the channels that were kept: the rotations end at
    // 100 and the positions at 50, so it is 100.
    EXPECT_EQ(walk.length, 100.0f);
    const xfile::Channel& ch = walk.channels[0];
    EXPECT_EQ(ch.frame, 1);
    ASSERT_EQ(ch.rotations.size(), 2u);
    // Key times stay in the file's ticks as whole numbers; they are not converted to seconds with
    // ticksPerSecond.
    EXPECT_EQ(ch.rotations[1].time, 100u);
    EXPECT_EQ(ch.rotations[0].w, 1.0f);  // w, x, y, z as stored
    EXPECT_EQ(ch.rotations[1].x, 0.5f);
    ASSERT_EQ(ch.scales.size(), 1u);
    EXPECT_EQ(ch.scales[0].value[1], 2.0f);
    ASSERT_EQ(ch.positions.size(), 2u);
    EXPECT_EQ(ch.positions[1].time, 50u);
    EXPECT_EQ(ch.positions[1].value[2], 3.0f);
    EXPECT_TRUE(ch.open);
    EXPECT_TRUE(ch.linearPositions);

    // An empty set keeps its index, so later sets keep theirs.
    EXPECT_EQ(m.animationSets[1].name, "Empty");
    EXPECT_TRUE(m.animationSets[1].channels.empty());
    // With no keys there is no latest time, so the length is 0 and code that plays a set has to
    // cope with that.
    EXPECT_EQ(m.animationSets[1].length, 0.0f);

    const xfile::AnimationSet& matrices = m.animationSets[2];
    ASSERT_EQ(matrices.channels.size(), 1u);
    EXPECT_EQ(matrices.channels[0].frame, 0);
    ASSERT_EQ(matrices.channels[0].matrices.size(), 2u);
    EXPECT_EQ(matrices.channels[0].matrices[1].value.m[0][0], -1.0f);  // a mirrored key stays as it is
    EXPECT_EQ(matrices.channels[0].matrices[1].value.m[3][2], 6.0f);
    // Matrix keys count towards the length just as separate rotation, scale and position keys do.
    EXPECT_EQ(matrices.length, 30.0f);
}

TEST(ModelContract, CompressedTextOverSeveralBlocks)
{
    // 40 x 40 grid: about 100 KB of text, four MSZIP blocks chained by dictionary.
    ModelData m = Load(Fixture("grid_tzip_blocks.x"));
    ASSERT_EQ(m.meshes.size(), 1u);
    ASSERT_EQ(m.meshes[0].positions.size(), 1600u);
    // Vertex 1599 is the far corner of the grid: 39 steps of 0.5 give 19.5 and 39 steps of 0.25
    // give 9.75. A fault in the chaining between blocks would garble numbers late in the text like
    // these.
    EXPECT_EQ(m.meshes[0].positions[1599].x, 19.5f);
    EXPECT_EQ(m.meshes[0].positions[1599].z, 9.75f);
    // 40 vertices a side make 39 x 39 cells, each of two triangles with three indices: 9126 in
    // all.
    EXPECT_EQ(m.meshes[0].indices.size(), 39u * 39u * 2u * 3u);
}

// ---- what real exporters write -------------------------------------------------------

TEST(RealWorldText, ToleratesExporterDeviations)
{
    // One text gathers the deviations: a comment of either style, a template declaration, names
    // with hyphens, missing or extra separators, a reference with a GUID after its name, and a
    // tick rate given twice. The checks below show that each is read through without losing the
    // data around it.
    ModelData m = ReadText(R"(
# a comment
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; [...] }
Header { 1; 0; 1; }
AnimTicksPerSecond { 4800; }
Material Mat-1 { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFileName { "skin.png"; } }
Frame Arm-01 {
  FrameTransformMatrix { 1,0,0,0, 0,-1,0,0, 0,0,1e-005,0, 1,2,3,1;; }
  Mesh {
    6;
    0;0;0;, 1;0;0; 1;1;0;, 0;1;0;, 0;2;0;, 1;2;0;   // missing commas and final separator
    2;
    5;0,1,2,3,4;, 3;0,4,5;
    MeshMaterialList { 1; 1; 0;; { Mat-1 <3D82AB4D-62DA-11cf-AB39-0020AF71E433> } }
    MeshVertexColors { 1; 2;0.5;0.5;0.5;1;;, }
    SkinWeights { "Arm-01"; 1; 5; 0.1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Arm-01"; 1; 5; 0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Arm-01"; 1; 5; 0.2; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Arm-01"; 1; 5; 0.4; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
    SkinWeights { "Ghost"; 1; 5; 0.3; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  }
}
AnimTicksPerSecond { 4800; }
AnimationSet Anim-Set { Animation { { Arm-01 } AnimationKey { 3; 1; 7; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } } }
)");
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frames[0].name, "Arm-01");
    EXPECT_EQ(m.frames[0].local.m[1][1], -1.0f);
    // The three-digit exponent "1e-005" must be read as one number, not cut after the first zeros.
    EXPECT_FLOAT_EQ(m.frames[0].local.m[2][2], 1e-5f);
    ASSERT_EQ(m.meshes.size(), 1u);
    const xfile::Mesh& mesh = m.meshes[0];
    EXPECT_EQ(mesh.positions.size(), 6u);
    // The five-sided face fans out into three triangles from corner 0, (0,1,2), (0,2,3) and
    // (0,3,4), and the last three indices are the second face.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));
    EXPECT_EQ(mesh.triangleFace, (std::vector<uint32_t>{0, 0, 0, 1}));
    ASSERT_EQ(mesh.materials.size(), 1u);
    // The file spells the object TextureFileName, with a capital N, and it must be recognised all
    // the same.
    EXPECT_EQ(mesh.materials[0].texture, "skin.png");
    EXPECT_EQ(mesh.colors[2 * 4], 0.5f);
    // Five influences on vertex 5: the four strongest, renormalised.
    ASSERT_EQ(mesh.bones.size(), 5u);
    EXPECT_EQ(mesh.bones[4].frame, -1);  // "Ghost" names no frame: kept, unbound, noted
    // The size of exactly 1 also shows that none of the other deviations adds a note.
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("'Ghost'"), std::string::npos);
    // Vertex 5 starts at slot 5 * 4 = 20. Sorted by weight its bones are 1 (0.5), 3 (0.4), 4 (0.3)
    // and 2 (0.2); bone 0 with 0.1 is dropped. The unbound "Ghost" keeps its place among the four.
    EXPECT_EQ(std::vector<uint8_t>(mesh.influenceBones.begin() + 20, mesh.influenceBones.end()),
              (std::vector<uint8_t>{1, 3, 4, 2}));
    // The four kept weights sum to 0.5 + 0.4 + 0.3 + 0.2 = 1.4, and each is divided by that so the
    // vertex's weights add up to 1 again.
    EXPECT_FLOAT_EQ(mesh.influenceWeights[20], 0.5f / 1.4f);
    EXPECT_FLOAT_EQ(mesh.influenceWeights[23], 0.2f / 1.4f);
    ASSERT_EQ(m.animationSets.size(), 1u);
    ASSERT_EQ(m.animationSets[0].channels.size(), 1u);
    // The key is of type 3 with 16 values and is read as a matrix key.
    EXPECT_EQ(m.animationSets[0].channels[0].matrices.size(), 1u);
    EXPECT_EQ(m.animationSets[0].length, 7.0f);
    EXPECT_EQ(m.ticksPerSecond, 4800u);
}

TEST(RealWorldBinary, NumbersMayBeSplitOrMergedAcrossLists)
{
    // One vertex per INTEGER token and list, a float written as an integer
    // list, counts in a float list: all one number stream.
    Bin b;
    // The stream reads as 3 vertices: (0,0,0), then (1,0,0) with its x in the float list and its y
    // and z in the integer list, then (1,1,0). Token 3 is a single integer without a count and
    // gives the one face.
    b.name("Mesh").open().ints({3}).floats({0, 0, 0, 1}).ints({0, 0}).floats({1, 1, 0}).word(3).dword(1);
    // The face size 3 comes as a float and its corners as integers, so numbers must be converted
    // by value whichever kind of list holds them.
    b.floats({3}).ints({0, 1, 2}).close();
    ModelData m;
    std::string error;
    ASSERT_TRUE(Read(b.file(), m, error)) << error;
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].positions[2].x, 1.0f);
    EXPECT_EQ(m.meshes[0].positions[2].y, 1.0f);
    EXPECT_EQ(m.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2}));
}

// ---- malformed input: each class gives its one-line message ----------------------------

std::string Text(const std::string& body) { return "xof 0303txt 0032" + body; }
const char* Triangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";
// The sixteen numbers of a matrix with their closing separators, for the end of a SkinWeights
// object.
const char* Identity16 = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";

// Opens and closes the same number of frames, so depth is the only thing wrong with the result.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "Frame {";
    return Text(s + std::string(static_cast<size_t>(depth), '}'));
}

std::string SkinText(const std::string& weights)
{
    return Text(std::string("Frame Bone {} Mesh {") + Triangle + " SkinWeights { \"Bone\"; " + weights + Identity16 + " } }");
}

// Builds input that passes a limit: 2^18 + 1 frames are one more than the 262144 allowed, and 400
// references to a material with a 4000-character texture name would copy about 1.6 million bytes,
// more than 1 MB.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Malformed {
    // Also becomes the test's name once other characters are replaced by underscores, so two cases
    // must not differ only in punctuation: gtest needs unique names.
    const char* what;
    // The whole file, header included. A literal with zero bytes inside has to be given its
    // length, since it would otherwise end at the first zero.
    std::string bytes;
    std::string message;  // after "bad.x: "
};
// ctest names each case by what it shows, not by its bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.what; }

// Expected offsets count from the start of the file. In the binary case claiming 400 million
// vertices, the name "Mesh" starts at 16, the brace at 26 and the list at 28; after its token and
// count the bad value stands at 34. In the compressed twin the offset counts from the inflated
// body instead: 34 - 16 = 18.
std::vector<Malformed> MalformedCases()
{
    // One character over the limit of 1024, so the case fails if the check is off by one.
    std::string longName(1025, 'n');
    // The total size at the start of a compressed body includes the 16 header bytes, while the
    // messages give it without them: 500000 is reported as 499984, and the bytes 10 e1 f5 05,
    // which are 100000016, as 100000000. The blocks of the first of these hold 15 bytes: 11 for
    // the name "Frame" and 2 for each brace.
    return {
        {"empty input", "", "byte 0: expected the header 'xof 0303txt 0032' of a .X file"},
        {"not a .X file", "PK\x03\x04 something else", "byte 0: expected the header 'xof 0303txt 0032' of a .X file"},
        {"unknown version", "xof 0304txt 0032", "byte 4: expected version 0302 or 0303, found '0304'"},
        {"unknown format", "xof 0303zip 0032", "byte 8: expected the format 'txt ', 'bin ', 'tzip' or 'bzip', found 'zip '"},
        {"unknown float size", "xof 0303bin 0016", "byte 12: expected the float size 0032 or 0064, found '0016'"},
        {"line break in the header (found by fuzzing)", "xof 0303txt }\n  ", "byte 12: expected the float size 0032 or 0064, found '}?  '"},
        {"text cut off in a mesh", Text("Mesh {\n 1;\n 0;0;"), "line 3: expected a number, found the end of the data"},
        {"unclosed object", Text("Frame A {\n Frame B {\n}\n"), "line 4: expected '}' before the end of the data"},
        {"stray closing brace", Text("Frame A {}\n}\n"), "line 2: expected a data object, found '}' with nothing to close"},
        {"word where a number belongs", Text("Mesh {\n 1;\n 0;zero;0;;\n 0;\n}"), "line 3: expected a number, found 'zero'"},
        {"negative count", Text("Mesh {\n -1;\n}"), "line 2: expected a non-negative integer, found -1.000000"},
        {"face index equal to the vertex count", Text("Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,3;;\n}"),
         "line 3: expected a vertex index below 3, found 3"},
        {"80 bytes claiming 400 million vertices", Text("Mesh {\n 400000000;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n}"),
         "line 2: expected a vertex count the rest of the data can hold, found 400000000"},
        {"binary claiming 400 million vertices", Bin().name("Mesh").open().ints({400000000}).floats({0, 0, 0}).close().file(),
         "byte 34: expected a vertex count the rest of the data can hold, found 400000000"},
        {"face larger than the file", Text("Mesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 4000000000;0,1,2;;\n}"),
         "line 3: expected a face size the rest of the data can hold, found 4000000000"},
        {"skin weight vertex index past the vertex count", SkinText("2; 0,7; 0.5,0.5; "),
         "line 1: expected a skin weight vertex index below 3, found 7"},
        {"more skin weights than vertices", SkinText("5; 0,1,2,0,1; 1,1,1,1,1; "),
         "line 1: expected at most 3 skin weights (one per vertex), found 5"},
        {"material list with no Material", Text(std::string("Mesh {") + Triangle + "\n MeshMaterialList { 1; 1; 0; }\n}"),
         "line 2: expected 1 materials in the MeshMaterialList, found 0"},
        {"material index past the material count",
         Text(std::string("Mesh {") + Triangle + "\n MeshMaterialList { 1; 1; 1; Material {1;1;1;1;;0;0;0;0;;0;0;0;;} }\n}"),
         "line 2: expected a material index below 1, found 1"},
        {"reference to a material that does not exist",
         Text(std::string("Mesh {") + Triangle + "\n MeshMaterialList { 1; 1; 0; { Nope } }\n}"),
         "line 2: expected an earlier Material named 'Nope'"},
        {"material references copying far more than the file holds",
         Text("Material M {1;1;1;1;;0;0;0;0;;0;0;0;; TextureFilename {\"" + std::string(4000, 't') + "\";}}\n" +
              std::string("Mesh {") + Triangle + " MeshMaterialList { 400; 1; 0; " + Repeat("{M}", 400) + " }\n}"),
         "line 2: expected fewer material references than this (their copies exceed 1 MB)"},
        {"normal index past the normal count",
         Text(std::string("Mesh {") + Triangle + "\n MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; }\n}"),
         "line 2: expected a normal index below 1, found 1"},
        {"normals for another face count",
         Text(std::string("Mesh {") + Triangle + "\n MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; }\n}"),
         "line 2: expected 1 normal faces (one per mesh face), found 2"},
        {"texture coordinates for another vertex count",
         Text(std::string("Mesh {") + Triangle + "\n MeshTextureCoords { 2; 0;0;, 1;1;; }\n}"),
         "line 2: expected 3 texture coordinates (one per vertex), found 2"},
        {"vertex colour of a vertex that does not exist",
         Text(std::string("Mesh {") + Triangle + "\n MeshVertexColors { 1; 3; 1;1;1;1;;; }\n}"),
         "line 2: expected a vertex index below 3, found 3"},
        {"frame name over 1024 characters", Text("Frame " + longName + " {}"),
         "line 1: expected a name of at most 1024 characters"},
        {"binary name over 1024 characters", Bin().name("Frame").name(longName).open().close().file(),
         "byte 27: expected a name of at most 1024 characters, found a length of 1025"},
        {"frames nested too deep", Nested(200), "line 1: expected data objects nested at most 128 deep"},
        {"more data objects than a model could need", Text(Repeat("Frame{}", (1 << 18) + 1)),
         "line 1: expected at most 262144 data objects in a file"},
        {"unknown animation key type", Text("AnimationSet { Animation { AnimationKey { 7; 1; 0;1;0;;; } } }"),
         "line 1: expected an AnimationKey type from 0 to 4, found 7"},
        {"rotation key with three values", Text("AnimationSet { Animation { AnimationKey { 0; 1; 0;3;1,0,0;;; } } }"),
         "line 1: expected 4 values in a type 0 key, found 3"},
        {"unterminated string", Text("Frame A {}\nMesh { 0; 0; SkinWeights { \"Bone; } }"),
         "line 2: expected '\"' closing the string"},
        {"unterminated GUID", Text("Frame A { <3D82AB46-62DA-11cf-AB39-0020AF71E433 }"),
         "line 1: expected '>' closing a GUID"},
        {"binary token code that does not exist", Bin().name("Frame").open().word(99).close().file(),
         "byte 29: expected a token, found the unknown code 99"},
        {"binary list longer than the file", Bin().name("Mesh").open().word(6).dword(1000).dword(3).file(),
         "byte 28: expected 1000 list entries, the data holds 1"},
        {"binary name longer than the file", Bin().word(1).dword(50).file() + "abc",
         "byte 16: expected 50 bytes of text, found 3"},
        {"binary structure where a number belongs", Bin().name("Mesh").open().open().close().file(),
         "byte 28: expected a number, found '{'"},
        {"compressed size that the blocks do not add up to", "xof 0303bzip0032" + support::PackMszip(Bin().name("Frame").open().close().bytes, 500000),
         "byte 16: expected blocks totalling 499984 bytes as the header says, found 15"},
        {"compressed file claiming more than 1 GiB inflated", "xof 0303bzip0032" + std::string("\x11\0\0\x40", 4),
         "byte 16: expected an inflated size of at most 67108864 bytes, found 1073741825"},
        {"small compressed file claiming 100 MB inflated (64 MB is the most for under 1 MB)",
         "xof 0303tzip0032" + std::string("\x10\xe1\xf5\x05", 4) + std::string(1000, ' '),
         "byte 16: expected an inflated size of at most 67108864 bytes, found 100000000"},
        {"text holding a zero byte", Text("Frame A {\n}\n") + std::string(100, '\0'),
         "line 3: expected text, found a zero byte"},
        {"compressed text holding a zero byte", "xof 0303tzip0032" + support::PackMszip("Frame A {}\n\n" + std::string(5000, '\0')),
         "line 3 of the inflated text: expected text, found a zero byte"},
        {"compressed block without its signature", "xof 0303tzip0032" + std::string("\x20\0\0\0\x10\0\x08\0XX", 10) + "12345678",
         "byte 24: expected the block signature 'CK'"},
        {"compressed block claiming more than deflate can give",
         "xof 0303tzip0032" + std::string("\x10\x80\0\0\0\x80\x03\0CK\x03\0", 12),
         "byte 20: expected a block size deflate can reach from 1 compressed bytes, found 32768"},
        {"compressed data that is not deflate", "xof 0303tzip0032" + std::string("\x14\0\0\0\x04\0\x06\0CK\xff\xff\xff\xff", 14),
         "byte 20: expected valid deflate data in block 0 (invalid block type)"},
        {"compressed binary with an error inside",
         "xof 0303bzip0032" + support::PackMszip(Bin().name("Mesh").open().ints({400000000}).close().bytes),
         "byte 18 of the inflated data: expected a vertex count the rest of the data can hold, found 400000000"},
        {"compressed text with an error inside", "xof 0303tzip0032" + support::PackMszip("Frame A {\n\n Mesh { x }"),
         "line 3 of the inflated text: expected a number, found 'x'"},
    };
}

class MalformedInput : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedInput, GivesItsOneLineError)
{
    ModelData model;
    model.frames.resize(3);  // stale content must not survive a failed read
    std::string error;
    // An EXPECT here lets the message still be compared and shown when a malformed file is wrongly
    // accepted.
    EXPECT_FALSE(Read(GetParam().bytes, model, error));
    EXPECT_EQ(error, "bad.x: " + GetParam().message);
    // Messages quote bytes from the file, and one case has a line break among them; it must come
    // out as '?' so the message stays on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(model.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedInput, ::testing::ValuesIn(MalformedCases()),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                             // gtest allows only letters, digits and underscores in the name of a
                             // test, so "empty input" becomes "empty_input".
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// ---- numbers that are not finite --------------------------------------------------------
//
// Microsoft's C runtime writes NaN and infinity as "1.#QNAN0", "1.#IND00" and
// "1.#INF00"; a hostile or broken file may hold any bit pattern or a value no
// float can hold. What places the model (positions, matrices, skin weights,
// animation keys) is refused at the number; what only shades it (normals,
// texture coordinates, colours, materials) reads as 0, noted once per file.

struct BadNumber {
    const char* what;
    // The whole file, header included, since one case needs the 64-bit header that Bin::file()
    // does not write.
    std::string bytes;
    std::string refusal;  // after "bad.x: "; empty when the file loads
    // When this and refusal are both empty, the file must load without any note, as for the values
    // too small for a float.
    std::string warning;  // the one note of a file that loads
};
// Without this overload gtest would print the raw bytes of the struct for a failing case.
void PrintTo(const BadNumber& c, std::ostream* os) { *os << c.what; }

// Gives only the values. The caller writes the list's token and count before them, and the count
// is in values, not bytes.
std::string Doubles(std::initializer_list<double> v)
{
    std::string s;
    for (double d : v) s.append(reinterpret_cast<const char*>(&d), 8);
    return s;
}

// The binary offsets again point at the bad value itself. For the vertex position the float list
// starts at 38 and its values at 44; the NaN is the ninth, so it stands at 44 + 8 * 4 = 76.
std::vector<BadNumber> BadNumberCases()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string mesh = std::string("Mesh {") + Triangle;
    // The notes count single numbers, not vertices: one normal with three bad components gives "3
    // in normals". The last case has 1e-50, too small for a float, and 1e-400, too small even for
    // a double.
    return {
        {"1.#QNAN0 in a frame matrix",
         Text("Frame A {\n FrameTransformMatrix { 1,0,0,0, 0,1.#QNAN0,0,0, 0,0,1,0, 0,0,0,1;; }\n}"),
         "line 2: expected a finite number, found '1.#QNAN0'", ""},
        {"-1.#INF00 in a vertex position", Text("Mesh {\n 3; 0;0;0;, -1.#INF00;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n}"),
         "line 2: expected a finite number, found '-1.#INF00'", ""},
        {"1.#IND00 in a skin weight", SkinText("1; 0; 1.#IND00; "), "line 1: expected a finite number, found '1.#IND00'",
         ""},
        {"nan in an animation key", Text("Frame A {}\nAnimationSet { Animation { {A} AnimationKey { 2; 1; 0;3;nan,0,0;;; } } }"),
         "line 2: expected a finite number, found 'nan'", ""},
        {"3.5e38 in a frame matrix, past a float",
         Text("Frame A {\n FrameTransformMatrix { 3.5e38,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n}"),
         "line 2: expected a number a float can hold, found '3.5e38'", ""},
        {"1e400 in an animation key, past a double",
         Text("Frame A {}\nAnimationSet { Animation { {A} AnimationKey { 2; 1; 0;3;0,1e400,0;;; } } }"),
         "line 2: expected a number a float can hold, found '1e400'", ""},
        {"binary NaN in a vertex position",
         Bin().name("Mesh").open().ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, nan}).ints({1, 3, 0, 1, 2}).close().file(),
         "byte 76: expected a finite number, found nan", ""},
        {"binary 64-bit 1e300 in a frame matrix",
         "xof 0303bin 0064" + Bin().name("Frame").open().name("FrameTransformMatrix").open().word(7).dword(16).bytes +
             Doubles({1e300, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) + Bin().close().close().bytes,
         "byte 63: expected a number a float can hold, found 1e+300", ""},
        {"1.#QNAN0 normals", Text(mesh + "\n MeshNormals { 2; 0;0;1;, -1.#QNAN0;1.#QNAN0;-1.#IND00;; 1; 3;0,1,1;; }\n}"), "",
         "numbers that are not finite read as 0: 3 in normals (the first at line 2)"},
        {"1.#INF00 texture coordinate and a NaN colour",
         Text(mesh + "\n MeshTextureCoords { 3; 0;0;, 1.#INF00;0;, 0;1;; }\n MeshVertexColors { 1; 0; 1;nan;1;1;;; }\n}"), "",
         "numbers that are not finite read as 0: 1 in texture coordinates, 1 in vertex colours (the first at line 2)"},
        {"1.#QNAN0 material power",
         Text(mesh + "\n MeshMaterialList { 1; 1; 0; Material {1;1;1;1;; 1.#QNAN0; 0;0;0;; 0;0;0;;} }\n}"), "",
         "numbers that are not finite read as 0: 1 in materials (the first at line 2)"},
        {"a value too small for a float is 0, silently", Text("Mesh {\n 3; 0;0;0;, 1e-50;0;0;, 0;1;1e-400;;\n 1; 3;0,1,2;;\n}"),
         "", ""},
    };
}

// True for an empty list, so a mesh that has no colours or texture coordinates passes.
bool AllFinite(const std::vector<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

class NotFinite : public ::testing::TestWithParam<BadNumber> {};

TEST_P(NotFinite, IsRefusedWhereItStandsOrReadAsZeroAndNotedOnce)
{
    const BadNumber& c = GetParam();
    ModelData model;
    std::string error;
    bool read = Read(c.bytes, model, error);
    // A refused file ends the test here, because the checks that follow need a mesh that was read.
    if (!c.refusal.empty()) {
        EXPECT_FALSE(read);
        EXPECT_EQ(error, "bad.x: " + c.refusal);
        return;
    }
    ASSERT_TRUE(read) << error;
    // The whole list is compared, so a second note for the same file fails the test as surely as a
    // missing one.
    EXPECT_EQ(model.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    ASSERT_EQ(model.meshes.size(), 1u);
    const xfile::Mesh& m = model.meshes[0];
    // Gathers the number lists that the loading cases damage, along with the positions, so that
    // one check covers them. A NaN would slip through many ordinary comparisons, hence the
    // explicit test for finiteness.
    std::vector<float> all = m.uvs;
    all.insert(all.end(), m.colors.begin(), m.colors.end());
    for (const Vec3& v : m.positions) all.insert(all.end(), {v.x, v.y, v.z});
    for (const Vec3& v : m.normals) all.insert(all.end(), {v.x, v.y, v.z});
    // Of a material only the power is gathered, the number that the material case replaces with a
    // NaN.
    for (const xfile::Material& mat : m.materials) all.push_back(mat.power);
    EXPECT_TRUE(AllFinite(all));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotFinite, ::testing::ValuesIn(BadNumberCases()),
                         [](const ::testing::TestParamInfo<BadNumber>& info) {
                             // Makes a valid test name in the same way as for the malformed cases;
                             // "1.#QNAN0 normals" becomes "1__QNAN0_normals".
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Both errors start with the path as it was passed. The words in brackets are the system's own
// text for a missing path.
TEST(ReadFile, NamesTheFileItCannotOpen)
{
    ModelData model;
    std::string error;
    EXPECT_FALSE(xfile::ReadFile("/nonexistent/dir/model.x", model, error));
    EXPECT_EQ(error, "/nonexistent/dir/model.x: cannot open the file (No such file or directory)");
    // The fixture folder exists, but it is a directory and so must be refused by kind. The error
    // string is used again without being cleared: the new message has to replace the old one, not
    // follow it.
    EXPECT_FALSE(xfile::ReadFile(XFILE_FIXTURES, model, error));
    EXPECT_EQ(error, std::string(XFILE_FIXTURES) + ": not a regular file");
}

}  // namespace
