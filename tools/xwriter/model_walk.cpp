// model_walk.cpp: see model_walk.h.
#include "model_walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace xwriter {
namespace {

// Turns a model into .X objects by feeding a Sink values, separators and line breaks in template
// order. WriteModel drives the walk: it groups child frames and meshes by owner, WriteFrame
// recurses down the tree, WriteMesh nests materials and skin inside each mesh, and the animation
// sets come last. Indices are used here without checks, so the model must have passed Validate
// first. In the text form ';' closes a member and ',' stands between array elements, with the last
// element taking ';' instead, which is why closing separators pile up.
void WriteMatrix(Sink& s, const Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            s.Float(m.m[r][c]);
            s.Separator(r == 3 && c == 3 ? ';' : ',');
        }
}

// Writes only the elements; the caller puts the count in front with WriteCount. The first of two
// vectors ends in ";," and the last in ";;", as in "1.000000;2.000000;3.000000;,".
void WriteVectorArray(Sink& s, const std::vector<Vec3>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        s.Float(values[i].x);
        s.Separator(';');
        s.Float(values[i].y);
        s.Separator(';');
        s.Float(values[i].z);
        s.Separator(';');
        s.Separator(i + 1 < values.size() ? ',' : ';');
        s.EndLine();
    }
    // With no last element to carry it, the array's closing ';' has to be written separately.
    if (values.empty()) {
        s.Separator(';');
        s.EndLine();
    }
}

// Writes the face count and then the faces, taking three indices for each. Indices 0,1,2,2,1,3
// give "2;", then "3;0,1,2;,", then "3;2,1,3;;".
void WriteTriangles(Sink& s, const std::vector<uint32_t>& indices)
{
    const size_t triangles = indices.size() / 3;
    s.Dword(static_cast<uint32_t>(triangles));
    s.Separator(';');
    s.EndLine();
    for (size_t t = 0; t < triangles; ++t) {
        // A face in .X is a polygon of variable size, so each one states its corner count.
        s.Dword(3);
        s.Separator(';');
        for (int k = 0; k < 3; ++k) {
            s.Dword(indices[3 * t + k]);
            s.Separator(k < 2 ? ',' : ';');
        }
        s.Separator(t + 1 < triangles ? ',' : ';');
        s.EndLine();
    }
    if (triangles == 0) {
        s.Separator(';');
        s.EndLine();
    }
}

// Puts one DWORD on its own line. It also serves for key types, tick rates and 0/1 flags, which
// share that layout.
void WriteCount(Sink& s, size_t n)
{
    s.Dword(static_cast<uint32_t>(n));
    s.Separator(';');
    s.EndLine();
}

void WriteMaterial(Sink& s, const xfile::Material& m)
{
    s.BeginObject("Material", "");
    for (int i = 0; i < 4; ++i) {
        s.Float(m.diffuse[i]);
        s.Separator(';');
    }
    // The loop closed the last component; this second ';' closes the colour itself, giving
    // "1.000000;1.000000;1.000000;1.000000;;".
    s.Separator(';');
    s.EndLine();
    s.Float(m.power);
    s.Separator(';');
    s.EndLine();
    // Members carry no labels in the file, so specular must stay ahead of emissive as the Material
    // template has them.
    for (const float* color : {m.specular, m.emissive}) {
        for (int i = 0; i < 3; ++i) {
            s.Float(color[i]);
            s.Separator(';');
        }
        s.Separator(';');
        s.EndLine();
    }
    if (!m.texture.empty()) {
        s.BeginObject("TextureFilename", "");
        s.String(m.texture, ';');
        // No EndLine is needed after the string, because the text sink's EndObject ends an
        // unfinished line itself.
        s.EndObject();
    }
    s.EndObject();
}

// The weights of one bone as written: the description's, plus the same
// weight for every copy of a weighted vertex. The reader splits a file vertex
// that faces use with several normals (originalVertex says which) and keeps
// bone vertices in file terms; the copies are written as vertices of their
// own, so without this they would come back weighted by no bone.
struct BoneWeights {
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
};

std::vector<BoneWeights> WrittenWeights(const xfile::Mesh& mesh)
{
    const size_t n = mesh.positions.size();
    std::vector<std::vector<uint32_t>> copiesOf(n);
    // If the map does not cover every vertex, no copies are recorded and the bones' weights go out
    // as they are.
    if (mesh.originalVertex.size() == n)
        for (size_t i = 0; i < n; ++i) {
            const uint32_t from = mesh.originalVertex[i];
            // A vertex that is its own original is not a copy; listing it would write its weight
            // twice.
            if (from != i && from < n) copiesOf[from].push_back(static_cast<uint32_t>(i));
        }
    std::vector<BoneWeights> written(mesh.bones.size());
    for (size_t b = 0; b < mesh.bones.size(); ++b) {
        const xfile::SkinBone& bone = mesh.bones[b];
        BoneWeights& out = written[b];
        out.vertices = bone.vertices;
        out.weights = bone.weights;
        // The loop runs over the bone's own list, not the growing output. Both output arrays are
        // extended together, so entry i of one keeps matching entry i of the other.
        for (size_t i = 0; i < bone.vertices.size(); ++i)
            for (uint32_t copy : copiesOf[bone.vertices[i]]) {
                out.vertices.push_back(copy);
                out.weights.push_back(bone.weights[i]);
            }
    }
    return written;
}

// Works from the expanded weights, so that the header figures agree with the SkinWeights objects
// that follow, copies included.
void WriteSkin(Sink& s, const xfile::Mesh& mesh)
{
    const std::vector<BoneWeights> written = WrittenWeights(mesh);

    // Header figures: the most bones touching one vertex and one triangle.
    std::vector<uint32_t> perVertex(mesh.positions.size(), 0);
    std::vector<std::vector<uint16_t>> vertexBones(mesh.positions.size());
    for (size_t b = 0; b < written.size(); ++b)
        for (uint32_t v : written[b].vertices) {
            ++perVertex[v];
            // Validate caps the bones at 0xFFFF, so the index fits 16 bits.
            vertexBones[v].push_back(static_cast<uint16_t>(b));
        }
    uint32_t maxPerVertex = 0;
    for (uint32_t n : perVertex) maxPerVertex = std::max(maxPerVertex, n);
    uint32_t maxPerFace = 0;
    std::vector<uint16_t> faceBones;
    // Counts distinct bones over the three corners: corners touched by bones {0,1}, {1} and {2}
    // give 3, not 4.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        faceBones.clear();
        for (int k = 0; k < 3; ++k)
            for (uint16_t b : vertexBones[mesh.indices[t + k]])
                if (std::find(faceBones.begin(), faceBones.end(), b) == faceBones.end())
                    faceBones.push_back(b);
        maxPerFace = std::max(maxPerFace, static_cast<uint32_t>(faceBones.size()));
    }

    s.BeginObject("XSkinMeshHeader", "");
    WriteCount(s, maxPerVertex);
    WriteCount(s, maxPerFace);
    WriteCount(s, mesh.bones.size());
    s.EndObject();

    for (size_t b = 0; b < written.size(); ++b) {
        const std::vector<uint32_t>& vertices = written[b].vertices;
        const std::vector<float>& weights = written[b].weights;
        s.BeginObject("SkinWeights", "");
        s.String(mesh.bones[b].frameName, ';');
        s.EndLine();
        WriteCount(s, vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            s.Dword(vertices[i]);
            s.Separator(i + 1 < vertices.size() ? ',' : ';');
        }
        // A bone without weights writes the count "0;" and then a bare ';' for each of its two
        // empty arrays.
        if (vertices.empty()) s.Separator(';');
        s.EndLine();
        for (size_t i = 0; i < weights.size(); ++i) {
            s.Float(weights[i]);
            s.Separator(i + 1 < weights.size() ? ',' : ';');
        }
        if (weights.empty()) s.Separator(';');
        s.EndLine();
        WriteMatrix(s, mesh.bones[b].offset);
        // WriteMatrix already closed the array of 16 numbers; this ';' closes the matrix as a
        // member.
        s.Separator(';');
        s.EndLine();
        s.EndObject();
    }
}

void WriteMesh(Sink& s, const xfile::Mesh& mesh)
{
    s.BeginObject("Mesh", mesh.name);
    WriteCount(s, mesh.positions.size());
    WriteVectorArray(s, mesh.positions);
    WriteTriangles(s, mesh.indices);

    if (!mesh.normals.empty()) {
        s.BeginObject("MeshNormals", "");
        WriteCount(s, mesh.normals.size());
        WriteVectorArray(s, mesh.normals);
        WriteTriangles(s, mesh.indices);  // normal i belongs to vertex i
        s.EndObject();
    }

    if (!mesh.uvs.empty()) {
        // The array is flat, two floats a vertex, so vertex i starts at 2 * i.
        const size_t n = mesh.uvs.size() / 2;
        s.BeginObject("MeshTextureCoords", "");
        WriteCount(s, n);
        for (size_t i = 0; i < n; ++i) {
            s.Float(mesh.uvs[2 * i]);
            s.Separator(';');
            s.Float(mesh.uvs[2 * i + 1]);
            s.Separator(';');
            s.Separator(i + 1 < n ? ',' : ';');
            s.EndLine();
        }
        s.EndObject();
    }

    if (!mesh.colors.empty()) {
        const size_t n = mesh.colors.size() / 4;
        s.BeginObject("MeshVertexColors", "");
        WriteCount(s, n);
        for (size_t i = 0; i < n; ++i) {
            s.Dword(static_cast<uint32_t>(i));
            s.Separator(';');
            for (int k = 0; k < 4; ++k) {
                s.Float(mesh.colors[4 * i + k]);
                s.Separator(';');
            }
            // Closes the colour after its last component's ';'. The separator below then ends the
            // entry, so vertex 0 in white reads "0;1.000000;1.000000;1.000000;1.000000;;,".
            s.Separator(';');
            s.Separator(i + 1 < n ? ',' : ';');
            s.EndLine();
        }
        s.EndObject();
    }

    if (!mesh.materials.empty()) {
        const size_t triangles = mesh.indices.size() / 3;
        s.BeginObject("MeshMaterialList", "");
        WriteCount(s, mesh.materials.size());
        WriteCount(s, triangles);
        for (size_t t = 0; t < triangles; ++t) {
            // Without a per-triangle list every triangle uses material 0; with one, Validate has
            // checked its length and range.
            s.Dword(mesh.triangleMaterial.empty() ? 0 : mesh.triangleMaterial[t]);
            s.Separator(t + 1 < triangles ? ',' : ';');
            // Breaks the line after 16 indices and after the last one, so 20 triangles take lines
            // of 16 and 4.
            if (t % 16 == 15 || t + 1 == triangles) s.EndLine();
        }
        if (triangles == 0) {
            s.Separator(';');
            s.EndLine();
        }
        for (const xfile::Material& m : mesh.materials) WriteMaterial(s, m);
        s.EndObject();
    }

    if (mesh.Skinned()) WriteSkin(s, mesh);
    s.EndObject();
}

// Writes one frame and everything below it: the matrix, its meshes, then its child frames, all
// before the closing EndObject. Validate requires a parent to precede its child, so indices rise
// on the way down and the recursion ends.
void WriteFrame(Sink& s, const xfile::ModelData& model, int index,
                const std::vector<std::vector<int>>& children,
                const std::vector<std::vector<int>>& frameMeshes)
{
    const xfile::Frame& frame = model.frames[static_cast<size_t>(index)];
    s.BeginObject("Frame", frame.name);
    s.BeginObject("FrameTransformMatrix", "");
    WriteMatrix(s, frame.local);
    s.Separator(';');
    s.EndLine();
    s.EndObject();
    for (int m : frameMeshes[static_cast<size_t>(index)]) WriteMesh(s, model.meshes[static_cast<size_t>(m)]);
    for (int c : children[static_cast<size_t>(index)]) WriteFrame(s, model, c, children, frameMeshes);
    s.EndObject();
}

// Writes one AnimationKey object, or nothing when there are no keys. The values callback must fill
// the first count floats of v. A position key at time 10 followed by another reads
// "10;3;1.000000,2.000000,3.000000;;,".
template <typename Key, typename Values>
void WriteKeys(Sink& s, uint32_t keyType, const std::vector<Key>& keys, uint32_t count, Values values)
{
    if (keys.empty()) return;
    s.BeginObject("AnimationKey", "");
    WriteCount(s, keyType);
    WriteCount(s, keys.size());
    // Sized for the largest key, a 4x4 matrix; count must not exceed it.
    float v[16];
    for (size_t i = 0; i < keys.size(); ++i) {
        values(keys[i], v);
        s.Dword(keys[i].time);
        s.Separator(';');
        s.Dword(count);
        s.Separator(';');
        for (uint32_t k = 0; k < count; ++k) {
            s.Float(v[k]);
            s.Separator(k + 1 < count ? ',' : ';');
        }
        s.Separator(';');
        s.Separator(i + 1 < keys.size() ? ',' : ';');
        s.EndLine();
    }
    s.EndObject();
}

void WriteAnimationSet(Sink& s, const xfile::ModelData& model, const xfile::AnimationSet& set)
{
    s.BeginObject("AnimationSet", set.name);
    for (const xfile::Channel& channel : set.channels) {
        s.BeginObject("Animation", "");
        // The channel is tied to its frame by name alone, which is why Validate refuses channels
        // on unnamed frames.
        s.Reference(model.frames[static_cast<size_t>(channel.frame)].name);
        // Key type 0 stores the quaternion with w first, so the members are reordered rather than
        // copied as a block.
        WriteKeys(s, 0, channel.rotations, 4, [](const xfile::RotationKey& k, float* v) {
            v[0] = k.w, v[1] = k.x, v[2] = k.y, v[3] = k.z;
        });
        WriteKeys(s, 1, channel.scales, 3, [](const xfile::VectorKey& k, float* v) {
            std::memcpy(v, k.value, sizeof k.value);
        });
        WriteKeys(s, 2, channel.positions, 3, [](const xfile::VectorKey& k, float* v) {
            std::memcpy(v, k.value, sizeof k.value);
        });
        // Matrix keys have type 4, not 3, and carry all 16 floats.
        WriteKeys(s, 4, channel.matrices, 16, [](const xfile::MatrixKey& k, float* v) {
            std::memcpy(v, k.value.m, sizeof k.value.m);
        });
        // Only when not the defaults a reader assumes (closed, linear).
        if (channel.open || !channel.linearPositions) {
            s.BeginObject("AnimationOptions", "");
            // The open flag comes first, then the position quality; swapping them would still
            // parse but change the meaning.
            WriteCount(s, channel.open ? 1 : 0);
            WriteCount(s, channel.linearPositions ? 1 : 0);
            s.EndObject();
        }
        s.EndObject();
    }
    s.EndObject();
}

}  // namespace

void WriteModel(Sink& s, const xfile::ModelData& model)
{
    s.Templates();
    if (model.ticksPerSecondGiven) {
        s.BeginObject("AnimTicksPerSecond", "");
        WriteCount(s, model.ticksPerSecond);
        s.EndObject();
    }
    // Both lists are filled in ascending index order, so siblings and the meshes of one frame keep
    // the model's order in the output.
    std::vector<std::vector<int>> children(model.frames.size());
    std::vector<std::vector<int>> frameMeshes(model.frames.size());
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].parent >= 0) children[static_cast<size_t>(model.frames[i].parent)].push_back(static_cast<int>(i));
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        // Meshes without a frame are written right away, which puts them ahead of the whole frame
        // tree; the others wait for WriteFrame.
        if (model.meshes[m].frame < 0)
            WriteMesh(s, model.meshes[m]);
        else
            frameMeshes[static_cast<size_t>(model.meshes[m].frame)].push_back(static_cast<int>(m));
    }
    // Only roots start here, since children are reached through their parents; starting from every
    // frame would write subtrees more than once.
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].parent < 0) WriteFrame(s, model, static_cast<int>(i), children, frameMeshes);
    // Comes after the tree, so the frames that the channels refer to have already been written.
    for (const xfile::AnimationSet& set : model.animationSets) WriteAnimationSet(s, model, set);
}

}  // namespace xwriter
