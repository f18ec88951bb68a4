// mesh_geometry.cpp: interleaving a model mesh and grouping its triangles by material.
#include "render/core/mesh_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

namespace {

// Turns a mesh's separate attribute arrays into interleaved vertices, then reorders its triangles
// so that those sharing a material are contiguous. BuildMeshGeometry checks the array lengths
// first and fills defaults for attributes whose length does not match. It next drops triangles
// with bad indices while counting the rest per material, and copies them into place. Computing
// normals comes last, because it reads the finished index list.
uint8_t ToByte(float value)
{
    if (!(value > 0.0f)) return 0;  // also NaN
    if (value >= 1.0f) return 255;
    // Rounds to nearest: 0.5 gives 127.5 and so 128.
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

// Area-weighted vertex normals. Front faces are clockwise, so
// cross(v1 - v0, v2 - v0) points out of the front. Summed in double: with
// coordinates near a float's limit the products overflow a float, and the
// normal would come out not a number.
void ComputeNormals(const std::vector<uint32_t>& indices, std::vector<GpuVertex>& vertices)
{
    // Three sums per vertex, x, y and z, so vertex v starts at v * 3.
    std::vector<double> sums(vertices.size() * 3, 0.0);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const float* p0 = vertices[indices[t]].position;
        const float* p1 = vertices[indices[t + 1]].position;
        const float* p2 = vertices[indices[t + 2]].position;
        double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        double b[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
        // The cross product is left unnormalised: its length is twice the triangle's area, which
        // is what gives larger faces more weight in the sum.
        double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int corner = 0; corner < 3; ++corner)
            for (int i = 0; i < 3; ++i) sums[size_t(indices[t + corner]) * 3 + size_t(i)] += n[i];
    }
    // A vertex that no triangle uses, or whose faces have no area or cancel out, has length 0 and
    // gets a zero normal instead of a division by zero.
    for (size_t v = 0; v < vertices.size(); ++v) {
        const double* n = &sums[v * 3];
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i)
            vertices[v].normal[i] = length > 0.0 && std::isfinite(length) ? float(n[i] / length) : 0.0f;
    }
}

}  // namespace

// Vertices keep their numbers, so index values are copied unchanged and only the order of the
// triangles differs from the mesh.
MeshGeometry BuildMeshGeometry(const xfile::Mesh& mesh, size_t& dropped)
{
    MeshGeometry geometry;
    const size_t count = mesh.positions.size();
    const bool hasNormals = mesh.normals.size() == count;
    const bool hasUvs = mesh.uvs.size() == count * 2;
    const bool hasColors = mesh.colors.size() == count * 4;
    // Skinning needs four bones and four weights for each vertex. If either array has another
    // length, every vertex follows matrix 0 instead.
    const bool skinned = mesh.Skinned() && mesh.influenceBones.size() == count * 4 &&
                         mesh.influenceWeights.size() == count * 4;
    const size_t boneCount = mesh.bones.size();

    geometry.materials = mesh.materials;
    // At least one entry must exist, or lastMaterial below would wrap around when 1 is taken from
    // a size of 0.
    if (geometry.materials.empty()) geometry.materials.push_back(xfile::Material());  // white
    geometry.matrixCount = mesh.Skinned() ? static_cast<int>(boneCount) : 1;
    geometry.influences = 0;

    geometry.vertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        GpuVertex& v = geometry.vertices[i];
        v.position[0] = mesh.positions[i].x;
        v.position[1] = mesh.positions[i].y;
        v.position[2] = mesh.positions[i].z;
        if (hasNormals) {
            v.normal[0] = mesh.normals[i].x;
            v.normal[1] = mesh.normals[i].y;
            v.normal[2] = mesh.normals[i].z;
        } else {
            v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
        }
        v.uv[0] = hasUvs ? mesh.uvs[i * 2] : 0.0f;
        v.uv[1] = hasUvs ? mesh.uvs[i * 2 + 1] : 0.0f;
        for (int c = 0; c < 4; ++c) v.color[c] = hasColors ? ToByte(mesh.colors[i * 4 + c]) : 255;
        // The influences that weigh anything first, in file order, so the
        // vertex shader can stop after the mesh's largest count of them. An
        // unskinned vertex follows matrix 0 alone.
        int used = 0;
        for (int k = 0; k < 4; ++k) v.bones[k] = 0, v.weights[k] = 0.0f;
        for (int k = 0; k < 4; ++k) {
            uint8_t bone = skinned ? mesh.influenceBones[i * 4 + k] : 0;
            float weight = skinned ? mesh.influenceWeights[i * 4 + k] : (k == 0 ? 1.0f : 0.0f);
            // A bone number past the mesh's bones is skipped here, so it never reaches the vertex.
            // Weights 0, 0.7, 0, 0.3 are packed as 0.7, 0.3, 0, 0, with used ending at 2.
            bool usable = (!skinned || bone < boneCount) && std::isfinite(weight) && weight != 0.0f;
            if (!usable) continue;
            v.bones[used] = bone;
            v.weights[used] = weight;
            ++used;
        }
        geometry.influences = std::max(geometry.influences, used);
    }

    // Group the triangles by material with a counting sort, keeping file order
    // within each material.
    const size_t triangles = mesh.indices.size() / 3;
    const uint32_t lastMaterial = static_cast<uint32_t>(geometry.materials.size() - 1);
    std::vector<uint32_t> materialOf(triangles);
    std::vector<uint32_t> perMaterial(geometry.materials.size(), 0);
    dropped = 0;
    // First pass: choose each triangle's material and count. One or two indices left over after
    // the last whole triangle are ignored and not counted as dropped.
    for (size_t t = 0; t < triangles; ++t) {
        bool valid = mesh.indices[t * 3] < count && mesh.indices[t * 3 + 1] < count && mesh.indices[t * 3 + 2] < count;
        if (!valid) {
            // Marks the triangle for the second pass to skip. The value cannot be mistaken for a
            // material, since those are capped at lastMaterial.
            materialOf[t] = UINT32_MAX;
            ++dropped;
            continue;
        }
        uint32_t material = t < mesh.triangleMaterial.size() ? mesh.triangleMaterial[t] : 0;
        materialOf[t] = std::min(material, lastMaterial);
        ++perMaterial[materialOf[t]];
    }

    // Running totals give each material its first triangle slot. For triangles of materials 1, 0,
    // 1 the counts are 1 and 2, next starts as 0 and 1, and the ranges are indices 0 to 2 and 3 to
    // 8.
    std::vector<uint32_t> next(geometry.materials.size(), 0);
    uint32_t first = 0;
    for (uint32_t m = 0; m < perMaterial.size(); ++m) {
        next[m] = first;
        if (perMaterial[m] > 0) geometry.ranges.push_back({m, first * 3, perMaterial[m] * 3});
        first += perMaterial[m];
    }
    geometry.indices.resize(static_cast<size_t>(first) * 3);
    for (size_t t = 0; t < triangles; ++t) {
        if (materialOf[t] == UINT32_MAX) continue;
        // Taking slots in file order is what keeps the sort stable: in that example the triangles
        // land in slots 1, 0 and 2.
        uint32_t slot = next[materialOf[t]]++;
        for (int corner = 0; corner < 3; ++corner) geometry.indices[slot * 3 + corner] = mesh.indices[t * 3 + corner];
    }

    // Uses the grouped indices, not the mesh's: ComputeNormals does no bounds check, and only here
    // are the invalid triangles gone.
    if (!hasNormals) ComputeNormals(geometry.indices, geometry.vertices);
    return geometry;
}

}  // namespace render
