// pose.cpp: see pose.h.
#include "models/pose.h"

#include <cmath>

namespace models {

// Turns a model's frames and animation layers into the matrices its meshes are drawn with. Build
// has to run first: it sizes the arrays, flattens the matrix sources of all meshes into one list
// and finishes with a layerless Compute. Each Compute then refreshes locals, worlds and mesh
// matrices in that order, every pass reading the one before it. Compute indexes data.frames by the
// count Build saw, so both need the same model. Pins last across Compute calls until Build clears
// them.
void Pose::Build(const xfile::ModelData& data)
{
    size_t frameCount = data.frames.size();
    bases_.resize(frameCount);
    locals_.resize(frameCount);
    worlds_.resize(frameCount);
    pinned_.assign(frameCount, 0);
    pinnedMatrices_.assign(frameCount, IdentityMatrix());
    for (size_t f = 0; f < frameCount; ++f) bases_[f] = DecomposeFrame(data.frames[f].local);

    // Starting with 0 gives one entry more than there are meshes. A mesh with 3 bones followed by
    // an unskinned one yields 0, 3, 4, so mesh 1 has 4 - 3 = 1 matrix, at index 3.
    meshFirst_.assign(1, 0);
    sourceFrames_.clear();
    sourceOffsets_.clear();
    for (const xfile::Mesh& mesh : data.meshes) {
        if (mesh.Skinned()) {
            for (const xfile::SkinBone& bone : mesh.bones) {
                bool resolved = bone.frame >= 0 && bone.frame < int(frameCount);
                sourceFrames_.push_back(resolved ? bone.frame : -1);
                sourceOffsets_.push_back(resolved ? bone.offset : IdentityMatrix());
            }
        } else {
            bool onFrame = mesh.frame >= 0 && mesh.frame < int(frameCount);
            sourceFrames_.push_back(onFrame ? mesh.frame : -1);
            sourceOffsets_.push_back(IdentityMatrix());
        }
        meshFirst_.push_back(sourceFrames_.size());
    }
    meshMatrices_.resize(sourceFrames_.size());
    Compute(data, nullptr, 0);
}

void Pose::Pin(int frame, const Matrix& matrix)
{
    pinned_[size_t(frame)] = 1;
    pinnedMatrices_[size_t(frame)] = matrix;
}

void Pose::Compute(const xfile::ModelData& data, const PoseLayer* layers, int layerCount)
{
    size_t frameCount = locals_.size();
    for (size_t f = 0; f < frameCount; ++f) locals_[f] = data.frames[f].local;

    for (int l = 0; l < layerCount; ++l) {
        const PoseLayer& layer = layers[l];
        const std::vector<PreparedChannel>& channels = layer.set->channels;
        for (size_t c = 0; c < channels.size(); ++c) {
            int frame = layer.targetFrames ? layer.targetFrames[c] : channels[c].frame;
            if (frame < 0 || pinned_[size_t(frame)]) continue;
            // Sampling starts from the file's decomposed transform, not from the current local, so
            // layers replace each other and never add up.
            locals_[size_t(frame)] = SampleChannel(channels[c], bases_[size_t(frame)], layer.time);
        }
    }

    for (size_t f = 0; f < frameCount; ++f) {
        if (pinned_[f]) locals_[f] = pinnedMatrices_[f];
        int parent = data.frames[f].parent;
        worlds_[f] = parent < 0 ? locals_[f] : Multiply(locals_[f], worlds_[size_t(parent)]);
    }

    for (size_t i = 0; i < meshMatrices_.size(); ++i) {
        int frame = sourceFrames_[i];
        meshMatrices_[i] = frame < 0 ? sourceOffsets_[i] : Multiply(sourceOffsets_[i], worlds_[size_t(frame)]);
    }
}

int Pose::FirstNonFiniteFrame() const
{
    for (size_t f = 0; f < worlds_.size(); ++f)
        for (const auto& row : worlds_[f].m)
            for (float v : row)
                if (!std::isfinite(v)) return int(f);
    return -1;
}

const Matrix* Pose::MeshMatrices(int mesh, int& count) const
{
    size_t first = meshFirst_[size_t(mesh)];
    count = int(meshFirst_[size_t(mesh) + 1] - first);
    // Points into meshMatrices_: the next Compute overwrites these values in place, and another
    // Build may move them.
    return meshMatrices_.data() + first;
}

}  // namespace models
