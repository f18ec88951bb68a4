// Laying meshes out for the GPU: triangles grouped by material, attributes
// interleaved, inconsistent data tolerated.
#include <gtest/gtest.h>

#include <vector>

#include "render/core/mesh_geometry.h"

namespace {

// A unit square in the z = 0 plane, seen from -Z: clockwise, so its front faces -Z.
xfile::Mesh Square()
{
    xfile::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

TEST(MeshGeometry, GroupsTrianglesByMaterialInFileOrder)
{
    xfile::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh.indices = {0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 3, 2, 1};
    mesh.triangleMaterial = {1, 0, 1, 7, 0};  // 7 is beyond the list: the last material
    mesh.materials.resize(3);

    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
    EXPECT_EQ(dropped, 0u);
    ASSERT_EQ(g.ranges.size(), 3u);
    EXPECT_EQ(g.ranges[0].material, 0u);
    EXPECT_EQ(g.ranges[0].firstIndex, 0u);
    EXPECT_EQ(g.ranges[0].indexCount, 6u);
    EXPECT_EQ(g.ranges[1].material, 1u);
    EXPECT_EQ(g.ranges[1].firstIndex, 6u);
    EXPECT_EQ(g.ranges[1].indexCount, 6u);
    EXPECT_EQ(g.ranges[2].material, 2u);
    EXPECT_EQ(g.ranges[2].indexCount, 3u);
    const std::vector<uint32_t> expected = {0, 2, 3, 3, 2, 1, 0, 1, 2, 1, 2, 3, 0, 1, 3};
    EXPECT_EQ(g.indices, expected);
}

TEST(MeshGeometry, UnskinnedMeshUsesItsOneMatrixAndDefaultsTheRest)
{
    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(Square(), dropped);
    EXPECT_EQ(g.matrixCount, 1);
    ASSERT_EQ(g.materials.size(), 1u);  // a white material for a mesh that has none
    EXPECT_EQ(g.materials[0].diffuse[0], 1.0f);
    EXPECT_EQ(g.materials[0].diffuse[3], 1.0f);
    ASSERT_EQ(g.vertices.size(), 4u);
    for (const render::GpuVertex& v : g.vertices) {
        EXPECT_EQ(v.bones[0], 0);
        EXPECT_EQ(v.weights[0], 1.0f);
        EXPECT_EQ(v.weights[1] + v.weights[2] + v.weights[3], 0.0f);
        EXPECT_EQ(v.color[0] & v.color[1] & v.color[2] & v.color[3], 255);
        // No normals in the file: computed, out of the (clockwise) front.
        EXPECT_NEAR(v.normal[2], -1.0f, 1e-6f);
    }
}

TEST(MeshGeometry, CopiesSkinColoursAndUvsAndDropsBrokenTriangles)
{
    xfile::Mesh mesh = Square();
    mesh.indices.insert(mesh.indices.end(), {0, 1, 9});  // names a vertex that does not exist
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};  // as given, even if they disagree with the winding
    mesh.uvs = {0, 0, 0, 1, 1, 1, 1, 0};
    mesh.colors = {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 0, 2, -1, 0.5f, 1};
    mesh.bones.resize(2);
    mesh.influenceBones = {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    mesh.influenceWeights = {0.25f, 0.75f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};

    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(g.indices.size(), 6u);
    EXPECT_EQ(g.matrixCount, 2);
    EXPECT_EQ(g.vertices[0].bones[1], 1);
    EXPECT_EQ(g.vertices[0].weights[1], 0.75f);
    EXPECT_EQ(g.vertices[1].bones[0], 1);
    EXPECT_EQ(g.vertices[1].normal[2], 1.0f);
    EXPECT_EQ(g.vertices[2].uv[0], 1.0f);
    EXPECT_EQ(g.vertices[2].uv[1], 1.0f);
    EXPECT_EQ(g.vertices[1].color[3], 128);
    EXPECT_EQ(g.vertices[3].color[0], 255);  // clamped
    EXPECT_EQ(g.vertices[3].color[1], 0);
    EXPECT_EQ(g.vertices[3].color[2], 128);
}

// The vertex shader blends only the mesh's largest count of weights, so the
// weights that count must come first, and the count must cover every vertex.
TEST(MeshGeometry, WeightsThatCountComeFirstAndTheMeshKnowsTheMostAVertexHas)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bones;    // four per vertex
        std::vector<float> weights;
        int influences;
        uint8_t firstBones[2];         // of vertex 0, after packing
        float firstWeights[2];
    };
    const Case cases[] = {
        {"packed already", {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0.25f, 0.75f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         2, {0, 1}, {0.25f, 0.75f}},
        {"a gap before the weight", {0, 0, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         1, {2, 0}, {1, 0}},
        {"four on one vertex", {2, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0.4f, 0.3f, 0.2f, 0.1f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         4, {2, 1}, {0.4f, 0.3f}},
        {"a bone out of range is left out", {7, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         1, {1, 0}, {0.5f, 0}},
        {"no influences anywhere", std::vector<uint8_t>(16, 0), std::vector<float>(16, 0.0f), 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfile::Mesh mesh = Square();
        mesh.bones.resize(3);
        mesh.influenceBones = c.bones;
        mesh.influenceWeights = c.weights;
        size_t dropped = 0;
        render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
        EXPECT_EQ(g.influences, c.influences);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(g.vertices[0].bones[k], c.firstBones[k]);
            EXPECT_EQ(g.vertices[0].weights[k], c.firstWeights[k]);
        }
        for (const render::GpuVertex& v : g.vertices)
            for (int k = g.influences; k < 4; ++k) EXPECT_EQ(v.weights[k], 0.0f) << "slot " << k;
    }
    size_t dropped = 0;
    EXPECT_EQ(render::BuildMeshGeometry(Square(), dropped).influences, 1);  // unskinned: matrix 0 alone
}

TEST(MeshGeometry, IgnoresAttributeArraysOfTheWrongLength)
{
    xfile::Mesh mesh = Square();
    mesh.normals = {{1, 0, 0}};     // one for four vertices
    mesh.uvs = {0.5f, 0.5f, 1};     // odd
    mesh.colors = {1, 0, 0};
    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
    for (const render::GpuVertex& v : g.vertices) {
        EXPECT_NEAR(v.normal[2], -1.0f, 1e-6f);
        EXPECT_EQ(v.uv[0], 0.0f);
        EXPECT_EQ(v.color[1], 255);
    }
}

// Found by fuzzing: coordinates near a float's limit overflowed the face
// normal's products, and the computed normals came out not a number.
TEST(MeshGeometry, ComputedNormalsStayFiniteForTheLargestCoordinates)
{
    xfile::Mesh mesh = Square();
    for (Vec3& p : mesh.positions) p = {p.x * 3.4e38f, p.y * 3.4e38f, 0};
    mesh.positions[0] = {-3.4e38f, -3.4e38f, 0};
    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
    for (const render::GpuVertex& v : g.vertices) {
        EXPECT_NEAR(v.normal[0], 0.0f, 1e-6f);
        EXPECT_NEAR(v.normal[1], 0.0f, 1e-6f);
        EXPECT_NEAR(v.normal[2], -1.0f, 1e-6f);
    }
}

}  // namespace
