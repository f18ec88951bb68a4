// The mesh builder on small raw meshes, one table row each: how faces become
// triangles, which vertices a normal index splits off and what they carry,
// and which bone influences a vertex keeps in which order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "xfile/mesh_builder.h"

namespace {

using xfile::RawMesh;
using xfile::SkinBone;

// Two triangles (0 1 2) and (0 2 3) side by side; `normals` gives each of
// the six corners its normal index (empty: no MeshNormals).
RawMesh Square(std::vector<uint32_t> normals = {})
{
    RawMesh raw;
    raw.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    raw.faceSizes = {3, 3};
    raw.corners = {0, 1, 2, 0, 2, 3};
    if (!normals.empty()) {
        raw.hasNormals = true;
        raw.normals = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}};
        raw.normalCorners = normals;
    }
    return raw;
}

SkinBone Bone(std::vector<uint32_t> vertices, std::vector<float> weights)
{
    SkinBone bone;
    bone.vertices = std::move(vertices);
    bone.weights = std::move(weights);
    return bone;
}

struct Case {
    const char* what;
    RawMesh raw;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> originalVertex;
    std::vector<uint32_t> triangleFace;
    std::vector<uint32_t> triangleMaterial;
    std::vector<uint8_t> influenceBones;   // empty: not skinned
    std::vector<float> influenceWeights;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"one normal per vertex: nothing is split", Square({0, 0, 0, 0, 0, 0}),
                     {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3}, {0, 1}, {0, 0}, {}, {}});
    cases.push_back({"no normals: nothing is split", Square(), {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3}, {0, 1}, {0, 0}, {}, {}});
    // The second face uses other normals at vertices 0 and 2: each gets one
    // copy, in the order the corners need them, shared by both its corners.
    cases.push_back({"a second normal at shared corners splits them once each", Square({0, 0, 0, 1, 1, 1}),
                     {0, 1, 2, 4, 5, 3}, {0, 1, 2, 3, 0, 2}, {0, 1}, {0, 0}, {}, {}});
    {
        RawMesh raw = Square();
        raw.faceSizes = {5, 2, 4};  // a pentagon, a line, a quad
        raw.positions.resize(5);
        raw.corners = {0, 1, 2, 3, 4, 1, 2, 4, 3, 2, 1};
        cases.push_back({"faces fan around their first corner; fewer than 3 corners give no triangle", raw,
                         {0, 1, 2, 0, 2, 3, 0, 3, 4, 4, 3, 2, 4, 2, 1}, {0, 1, 2, 3, 4}, {0, 0, 0, 2, 2},
                         {0, 0, 0, 0, 0}, {}, {}});
    }
    {
        RawMesh raw = Square();
        raw.faceSizes = {3, 3, 3};
        raw.corners = {0, 1, 2, 0, 2, 3, 1, 2, 3};
        raw.hasMaterialList = true;
        raw.faceMaterials = {2, 1};
        raw.materials.resize(3);
        cases.push_back({"a material list shorter than the faces repeats its last", raw, {0, 1, 2, 0, 2, 3, 1, 2, 3},
                         {0, 1, 2, 3}, {0, 1, 2}, {2, 1, 1}, {}, {}});
    }
    {
        // Vertex 0: five bones, the weakest dropped, the rest renormalised and
        // strongest first; equal weights keep the earlier bone first.
        // Vertex 1: a zero and a negative weight are no influence. Vertex 2:
        // none at all. Vertex 3: one bone, weight scaled to 1.
        RawMesh raw = Square();
        raw.bones = {Bone({0, 1}, {0.1f, 0.0f}), Bone({0, 1}, {0.4f, -1.0f}), Bone({0}, {0.2f}),
                     Bone({0, 3}, {0.2f, 0.5f}), Bone({0}, {0.2f})};
        cases.push_back({"four strongest influences, strongest first, renormalised", raw, {0, 1, 2, 0, 2, 3},
                         {0, 1, 2, 3}, {0, 1}, {0, 0},
                         {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0},
                         {0.4f, 0.2f, 0.2f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
    }
    {
        RawMesh raw = Square({0, 0, 0, 1, 1, 1});
        raw.bones = {Bone({0, 2}, {1.0f, 0.5f}), Bone({2}, {0.5f})};
        cases.push_back({"copies of a split vertex carry its influences", raw, {0, 1, 2, 4, 5, 3}, {0, 1, 2, 3, 0, 2},
                         {0, 1}, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
                         {1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}});
    }
    return cases;
}

class MeshBuilder : public ::testing::TestWithParam<Case> {};

TEST_P(MeshBuilder, BuildsTheExpectedTrianglesSplitsAndInfluences)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    const xfile::Mesh mesh = xfile::BuildMesh(c.raw);
    EXPECT_EQ(mesh.indices, c.indices);
    EXPECT_EQ(mesh.originalVertex, c.originalVertex);
    EXPECT_EQ(mesh.triangleFace, c.triangleFace);
    EXPECT_EQ(mesh.triangleMaterial, c.triangleMaterial);
    EXPECT_EQ(mesh.influenceBones, c.influenceBones);
    ASSERT_EQ(mesh.influenceWeights.size(), c.influenceWeights.size());
    for (size_t i = 0; i < c.influenceWeights.size(); ++i)
        EXPECT_FLOAT_EQ(mesh.influenceWeights[i], c.influenceWeights[i]) << "influence " << i;
    // Every vertex is its file vertex's position, and carries a normal when
    // the file has them.
    ASSERT_EQ(mesh.positions.size(), c.originalVertex.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        EXPECT_EQ(mesh.positions[i].x, c.raw.positions[c.originalVertex[i]].x) << "vertex " << i;
    EXPECT_EQ(mesh.normals.size(), c.raw.hasNormals ? c.originalVertex.size() : 0u);
}

INSTANTIATE_TEST_SUITE_P(SmallMeshes, MeshBuilder, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// What a copy carries besides its position: its own normal, and the file
// vertex's texture coordinates and colour; a vertex no face uses keeps a
// zero normal.
TEST(MeshBuilderSplit, CopiesTakeTheirNormalAndTheFileVertexsData)
{
    RawMesh raw = Square({0, 0, 0, 1, 1, 1});
    raw.positions.push_back({5, 5, 5});  // vertex 4: on no face
    raw.uvs = {0, 0, 1, 0, 1, 1, 0, 1, 9, 9};
    raw.colors.assign(5 * 4, 1.0f);
    raw.colors[2 * 4] = 0.25f;  // vertex 2's red
    const xfile::Mesh mesh = xfile::BuildMesh(raw);
    ASSERT_EQ(mesh.originalVertex, (std::vector<uint32_t>{0, 1, 2, 3, 4, 0, 2}));
    EXPECT_EQ(mesh.normals[0].z, 1.0f);
    EXPECT_EQ(mesh.normals[5].z, -1.0f);  // the copy of vertex 0
    EXPECT_EQ(mesh.normals[4].x, 0.0f);
    EXPECT_EQ(mesh.normals[4].z, 0.0f);
    EXPECT_EQ(mesh.uvs[6 * 2], 1.0f);  // the copy of vertex 2 has its (1, 1)
    EXPECT_EQ(mesh.uvs[6 * 2 + 1], 1.0f);
    EXPECT_EQ(mesh.colors[6 * 4], 0.25f);
}

}  // namespace
