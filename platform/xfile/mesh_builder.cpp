// mesh_builder.cpp: see mesh_builder.h.
#include "xfile/mesh_builder.h"

#include <algorithm>
#include <unordered_map>

namespace xfile {
namespace {

// Marks a file vertex that no corner has used yet, so a real normal index must not have this
// value.
constexpr uint32_t None = 0xFFFFFFFFu;

}  // namespace

VertexSplit SplitVerticesByNormal(const RawMesh& raw)
{
    VertexSplit split;
    const size_t nFile = raw.positions.size();
    split.originalVertex.resize(nFile);
    for (size_t i = 0; i < nFile; ++i) split.originalVertex[i] = static_cast<uint32_t>(i);
    if (!raw.hasNormals) {
        // With nothing split, the file's corner indices already are the final ones, and normals
        // stays empty.
        split.cornerVertex = raw.corners;
        return split;
    }
    std::vector<uint32_t> normalOf(nFile, None);  // normal index per vertex
    // Copies by (file vertex, normal index): a vertex may be split many
    // times, so finding its copy must not walk a list.
    std::unordered_map<uint64_t, uint32_t> copies;
    split.cornerVertex.resize(raw.corners.size());
    for (size_t c = 0; c < raw.corners.size(); ++c) {
        uint32_t v = raw.corners[c], n = raw.normalCorners[c];
        // The first corner to reach a vertex claims it for its normal. If vertex 5 is used with
        // normals 2, 7, 2 in turn, the first and third corners keep vertex 5 and the second gets a
        // copy.
        if (normalOf[v] == None) normalOf[v] = n;
        if (normalOf[v] == n) {
            split.cornerVertex[c] = v;
            continue;
        }
        // Vertex and normal index share one 64-bit key, vertex in the high half. The value offered
        // is the index the next appended vertex would get; when the pair is already known, emplace
        // keeps the earlier copy's index instead.
        auto inserted = copies.emplace((static_cast<uint64_t>(v) << 32) | n,
                                       static_cast<uint32_t>(split.originalVertex.size()));
        if (inserted.second) {
            // Both arrays grow together, so normalOf also covers the copies when the normals are
            // filled in below.
            split.originalVertex.push_back(v);
            normalOf.push_back(n);
        }
        split.cornerVertex[c] = inserted.first->second;
    }
    split.normals.resize(split.originalVertex.size(), Vec3{0, 0, 0});
    for (size_t i = 0; i < normalOf.size(); ++i)
        if (normalOf[i] != None) split.normals[i] = raw.normals[normalOf[i]];
    return split;
}

void FanTriangulate(const std::vector<uint32_t>& faceSizes, const std::vector<uint32_t>& cornerVertex,
                    const std::vector<uint32_t>& faceMaterials, Mesh& out)
{
    size_t triangles = 0;
    // The test comes before the subtraction because size is unsigned: a face of 0 or 1 corners
    // would wrap to a huge count.
    for (uint32_t size : faceSizes) triangles += size >= 3 ? size - 2 : 0;
    out.indices.reserve(triangles * 3);
    out.triangleFace.reserve(triangles);
    out.triangleMaterial.reserve(triangles);
    size_t first = 0;
    for (size_t f = 0; f < faceSizes.size(); ++f) {
        uint32_t size = faceSizes[f];
        uint32_t mat = 0;
        if (!faceMaterials.empty()) mat = faceMaterials[std::min(f, faceMaterials.size() - 1)];
        // Written as k + 1 < size so that a size of 0 does not wrap. Five corners starting at 10
        // give corners (10,11,12), (10,12,13) and (10,13,14).
        for (uint32_t k = 1; k + 1 < size; ++k) {
            out.indices.push_back(cornerVertex[first]);
            out.indices.push_back(cornerVertex[first + k]);
            out.indices.push_back(cornerVertex[first + k + 1]);
            out.triangleFace.push_back(static_cast<uint32_t>(f));
            out.triangleMaterial.push_back(mat);
        }
        // Faces that gave no triangle still own their corners, so they are stepped over too.
        first += size;
    }
}

Influences RankInfluences(const std::vector<SkinBone>& bones, size_t fileVertices)
{
    Influences ranked;
    ranked.weights.assign(fileVertices * 4, 0.0f);
    ranked.bones.assign(fileVertices * 4, 0);
    for (size_t b = 0; b < bones.size(); ++b) {
        const SkinBone& sb = bones[b];
        for (size_t i = 0; i < sb.vertices.size(); ++i) {
            float w = sb.weights[i];
            // Negated so that a NaN weight is skipped as well.
            if (!(w > 0)) continue;
            float* ws = &ranked.weights[sb.vertices[i] * 4];
            uint8_t* bs = &ranked.bones[sb.vertices[i] * 4];
            // Insertion from the weakest end. With weights 0.5, 0.3, 0.2, 0 a new 0.3 stops at
            // slot 2, behind its equal, and 0.2 moves to slot 3.
            int slot = 4;
            while (slot > 0 && ws[slot - 1] < w) --slot;
            if (slot == 4) continue;
            for (int s = 3; s > slot; --s) {
                ws[s] = ws[s - 1];
                bs[s] = bs[s - 1];
            }
            ws[slot] = w;
            // The bone index fits a byte because a mesh has at most MaxBonesPerMesh bones.
            bs[slot] = static_cast<uint8_t>(b);
        }
    }
    for (size_t v = 0; v < fileVertices; ++v) {
        float* ws = &ranked.weights[v * 4];
        float sum = ws[0] + ws[1] + ws[2] + ws[3];
        // A vertex without influences keeps its zeros instead of dividing by zero.
        if (sum > 0)
            for (int s = 0; s < 4; ++s) ws[s] /= sum;
    }
    return ranked;
}

Mesh BuildMesh(RawMesh raw)
{
    Mesh out;
    out.name = std::move(raw.name);
    out.frame = raw.frame;

    VertexSplit split = SplitVerticesByNormal(raw);
    // Set first, since each spread below reads it to find the file vertex behind a vertex.
    out.originalVertex = std::move(split.originalVertex);
    out.normals = std::move(split.normals);
    out.positions = SpreadOverVertices(raw.positions, 1, out.originalVertex);
    if (!raw.uvs.empty()) out.uvs = SpreadOverVertices(raw.uvs, 2, out.originalVertex);
    if (!raw.colors.empty()) out.colors = SpreadOverVertices(raw.colors, 4, out.originalVertex);

    FanTriangulate(raw.faceSizes, split.cornerVertex, raw.faceMaterials, out);
    out.materials = std::move(raw.materials);

    if (!raw.bones.empty()) {
        // Ranked per file vertex and spread afterwards, so all copies of a vertex deform alike.
        // The bones are moved out only once ranking has read them.
        Influences ranked = RankInfluences(raw.bones, raw.positions.size());
        out.influenceWeights = SpreadOverVertices(ranked.weights, 4, out.originalVertex);
        out.influenceBones = SpreadOverVertices(ranked.bones, 4, out.originalVertex);
        out.bones = std::move(raw.bones);
    }
    return out;
}

}  // namespace xfile
