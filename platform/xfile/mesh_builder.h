// mesh_builder.h: a mesh as the file states it, and the steps that make it
// the mesh the reader gives (model_data.h's Mesh).
//
// A .X mesh indexes its normals apart from its vertices, per face corner,
// and its faces may have any number of corners. The reader's Mesh has one
// normal per vertex and triangles, so a file vertex used with several normals
// becomes several vertices. The parser collects the file's form (RawMesh) and
// hands it here at the mesh's closing brace, when every child that
// contributes per-vertex data has been seen. Each step is a function of its
// own so it can be checked on a small mesh without writing .X text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xfile/model_data.h"

namespace xfile {

// influenceBones holds a byte per influence.
constexpr size_t MaxBonesPerMesh = 256;

// A mesh as the file states it. Indices are already checked against the
// counts they refer to; a MeshNormals, when there is one, has one normal
// index per corner.
struct RawMesh {
    std::string name;
    int frame = -1;
    std::vector<Vec3> positions;
    std::vector<uint32_t> faceSizes;  // corners per face
    std::vector<uint32_t> corners;    // vertex index per corner, faces in order
    bool hasNormals = false;
    std::vector<Vec3> normals;
    std::vector<uint32_t> normalCorners;  // normal index per corner
    std::vector<float> uvs;               // 2 per file vertex
    std::vector<float> colors;            // 4 per file vertex
    bool hasMaterialList = false;
    std::vector<uint32_t> faceMaterials;  // per face; fewer than faces repeats the last
    std::vector<Material> materials;
    std::vector<SkinBone> bones;          // at most MaxBonesPerMesh
};

// Every step below, in order: the mesh the reader gives.
Mesh BuildMesh(RawMesh raw);

// Step 1. Each file vertex keeps the first normal index its corners use;
// a corner with another normal index gets a copy of the vertex, appended after
// the file's vertices in the order corners first need it (one copy per vertex
// and normal index). Without normals nothing is split.
struct VertexSplit {
    std::vector<uint32_t> originalVertex;  // file vertex of each vertex
    std::vector<uint32_t> cornerVertex;    // vertex of each corner
    std::vector<Vec3> normals;             // per vertex; (0,0,0) for a vertex no corner uses; empty without normals
};
VertexSplit SplitVerticesByNormal(const RawMesh& raw);

// Step 2. Per-file-vertex data (`width` values a vertex) for every vertex,
// copies included.
template <typename T>
std::vector<T> SpreadOverVertices(const std::vector<T>& perFileVertex, size_t width,
                                  const std::vector<uint32_t>& originalVertex)
{
    std::vector<T> out(originalVertex.size() * width);
    for (size_t i = 0; i < originalVertex.size(); ++i)
        for (size_t k = 0; k < width; ++k) out[i * width + k] = perFileVertex[originalVertex[i] * width + k];
    return out;
}

// Step 3. Each face of n >= 3 corners as a fan of n - 2 triangles around its
// first corner; faces of fewer corners give none. Fills indices, triangleFace
// and triangleMaterial (the face's material, 0 without a material list).
void FanTriangulate(const std::vector<uint32_t>& faceSizes, const std::vector<uint32_t>& cornerVertex,
                    const std::vector<uint32_t>& faceMaterials, Mesh& out);

// Step 4. Per file vertex, the four strongest bone influences, strongest
// first (a tie keeps the earlier bone first), renormalised to sum 1; weights
// that are not positive do not count; unused slots are weight 0, bone 0.
struct Influences {
    std::vector<uint8_t> bones;  // 4 per file vertex
    std::vector<float> weights;  // 4 per file vertex
};
Influences RankInfluences(const std::vector<SkinBone>& bones, size_t fileVertices);

}  // namespace xfile
