// model_data.h: the in-memory description of a .X model.
//
// The reader fills it from a file; the model system poses it; the renderer
// uploads it; the project's .X writer (tools/) writes it back out. Everything
// is in the file's own terms: left-handed coordinates, row-vector matrices
// (v' = v * M, translation in the last row), clockwise front faces, UVs with
// v growing downward, key times in the file's ticks. Names are resolved to
// indices when the file is read, so nothing downstream looks up a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"  // Vec3, Matrix

namespace xfile {

struct Frame {
    std::string name;        // may be empty (unnamed frame)
    int parent = -1;         // index into ModelData::frames, always < own index; -1 for a root
    Matrix local{};          // FrameTransformMatrix, identity when the file has none
};

// A mesh's material, inline in its MeshMaterialList or referenced there by
// name ({ Name }): a reference copies the values of the earlier Material.
struct Material {
    float diffuse[4] = {1, 1, 1, 1};  // faceColor RGBA
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::string texture;              // TextureFilename exactly as written, empty for none
};

// One bone of a skinned mesh (a SkinWeights object).
struct SkinBone {
    std::string frameName;            // transformNodeName
    int frame = -1;                   // frame index it names, resolved at load; -1 when no frame has
                                      // that name (kept so influence indices stay valid; noted in warnings)
    std::vector<uint32_t> vertices;   // as in the file: indices of the file's (unsplit) vertices, each < the file's vertex count
    std::vector<float> weights;       // parallel to vertices, as in the file
    Matrix offset{};                  // matrixOffset
};

struct Mesh {
    std::string name;
    int frame = -1;                   // frame the mesh hangs on; -1 for a top-level mesh

    // Per-vertex data. Vertex i < the file's vertex count is the file's vertex
    // i; a file vertex used with several normal indices is split, and its
    // copies are appended after the file's vertices (originalVertex says which),
    // in the order the faces first need them. So a file whose MeshNormals has
    // one normal per vertex with the same face indices reads back with its
    // vertices in file order, unchanged. Only a mesh's first MeshNormals,
    // MeshTextureCoords, MeshVertexColors and MeshMaterialList are used.
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;        // empty when the file has no MeshNormals; (0,0,0) for a vertex no face uses
    std::vector<float> uvs;           // 2 per vertex, empty when none
    std::vector<float> colors;        // 4 per vertex (RGBA), empty when none; white for vertices the list leaves out
    std::vector<uint32_t> originalVertex;  // file vertex each vertex came from

    // Triangles, 3 indices each, fan-triangulated from the file's faces in order.
    std::vector<uint32_t> indices;
    std::vector<uint32_t> triangleMaterial;  // per triangle, index into materials (0 when none); a
                                             // MeshMaterialList with fewer indices than faces repeats its last
    std::vector<uint32_t> triangleFace;      // per triangle, the file face it came from

    std::vector<Material> materials;

    // Skinning: bones in file order (at most 256), and per vertex up to 4
    // influences, strongest first (the strongest kept, renormalised to sum 1;
    // unused slots weight 0, bone 0). Weights that are not positive are not
    // influences; a vertex without any has all four weights 0.
    std::vector<SkinBone> bones;
    std::vector<uint8_t> influenceBones;     // 4 per vertex, index into bones
    std::vector<float> influenceWeights;     // 4 per vertex
    bool Skinned() const { return !bones.empty(); }
};

struct VectorKey {
    uint32_t time = 0;
    float value[3] = {0, 0, 0};
};

// Rotation key as stored in the file: w, x, y, z. Its standard column-vector
// rotation matrix, written row by row, is the 3x3 of the frame's row-vector
// local matrix; a routine that builds a row-vector matrix from a quaternion
// must be given the conjugate (w, -x, -y, -z).
struct RotationKey {
    uint32_t time = 0;
    float w = 1, x = 0, y = 0, z = 0;
};

struct MatrixKey {
    uint32_t time = 0;
    Matrix value{};
};

// One Animation object: the keys for one frame, each list in file order
// (times in the file's integer ticks, as written; files write them increasing).
struct Channel {
    int frame = -1;                   // target frame index (always valid: unresolved channels are dropped)
    std::vector<RotationKey> rotations;
    std::vector<VectorKey> scales;
    std::vector<VectorKey> positions;
    std::vector<MatrixKey> matrices;
    bool open = false;                // AnimationOptions openclosed == 1
    bool linearPositions = true;      // AnimationOptions positionquality == 1 (spline otherwise)
};

struct AnimationSet {
    std::string name;
    std::vector<Channel> channels;    // file order; an Animation whose target names no frame is left out
    float length = 0;                 // largest key time of the channels kept, 0 for an empty set
};

struct ModelData {
    std::vector<Frame> frames;        // depth-first file order: parents before children (parent < own index)
    std::vector<Mesh> meshes;
    std::vector<AnimationSet> animationSets;  // file order, empty sets included
    uint32_t ticksPerSecond = 4800;   // AnimTicksPerSecond, 4800 when absent (or 0)
    bool ticksPerSecondGiven = false;  // the file has a non-zero AnimTicksPerSecond (so a rewrite keeps it)

    // Names the file uses that match no frame. Not fatal, since real files
    // have them: an Animation whose target names no frame is left out of its
    // set (the set itself keeps its index); a SkinWeights naming no frame
    // keeps its bone with frame -1. Each is noted here as one line for the
    // caller to log (the first 32, then one line with the count of the rest).
    std::vector<std::string> warnings;
};

}  // namespace xfile
