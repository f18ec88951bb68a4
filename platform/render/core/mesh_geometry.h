// mesh_geometry.h: a model mesh laid out for the GPU (no GL here).
//
// One interleaved vertex per mesh vertex and the triangles grouped by
// material, so a mesh draws with one call per material. Built once, when a
// model is first drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xfile/model_data.h"

namespace render {

struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];    // vertex colour, white when the mesh has none
    uint8_t bones[4];    // index into the mesh's matrices
    float weights[4];    // sum 1, or all 0 for a skinned vertex without influences; an unskinned
                         // mesh uses matrix 0 with weight 1. Non-zero weights come first.
};

struct MaterialRange {
    uint32_t material;    // index into MeshGeometry::materials
    uint32_t firstIndex;  // into MeshGeometry::indices
    uint32_t indexCount;
};

struct MeshGeometry {
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;        // triangles, grouped by material
    std::vector<MaterialRange> ranges;    // in material order, empty ones left out
    std::vector<xfile::Material> materials;  // the mesh's, or one white one when it has none
    int matrixCount = 1;                  // bones of a skinned mesh, 1 otherwise
    int influences = 1;                   // the most non-zero weights a vertex has (0 to 4): the
                                          // vertex shader blends this many
};

// Lays out `mesh`. Data the reader left inconsistent is tolerated: a vertex
// attribute array of the wrong length is ignored (normals are then computed
// from the faces), triangles naming a vertex that does not exist are dropped,
// and a material index out of range uses the last material. `dropped` counts
// the triangles left out.
MeshGeometry BuildMeshGeometry(const xfile::Mesh& mesh, size_t& dropped);

}  // namespace render
