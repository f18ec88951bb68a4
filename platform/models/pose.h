// pose.h: a model's frame matrices and skinning matrices at one moment.
//
// Everything is sized once, when the model is loaded; computing a pose then
// only writes into those arrays (no allocation, no names).
//
// A pose is computed in three passes:
// 1. Locals: every frame starts from its own FrameTransformMatrix; each
//    animation layer, in the order given, overwrites the locals of the frames
//    its channels animate (so a later layer wins for the frames it shares
//    with an earlier one); a pinned frame keeps its user matrix whatever the
//    layers say.
// 2. Worlds: world = local * parentWorld, parents first (frames are stored
//    parents before children); a root's parent is the identity.
// 3. Mesh matrices: a skinned mesh gets offset * world(bone) per bone, and
//    nothing of the frame that holds it (its bones place it entirely); an
//    unskinned mesh gets the world matrix of its frame (identity for a
//    top-level mesh). A bone whose frame was not resolved gets the identity,
//    so its vertices stay in the bind pose.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform.h"
#include "models/animation_sampling.h"
#include "xfile/model_data.h"

namespace models {

// One attached animation as the pose sees it.
struct PoseLayer {
    const PreparedSet* set = nullptr;
    // Frame of this model for each channel of the set; nullptr when the set
    // belongs to this model (the channel's own frame index is used).
    const int* targetFrames = nullptr;
    float time = 0;
};

class Pose {
public:
    // Size everything for this model and start in its file pose.
    void Build(const xfile::ModelData& data);
    void Compute(const xfile::ModelData& data, const PoseLayer* layers, int layerCount);

    // From the next Compute on, the frame's local is `matrix`.
    void Pin(int frame, const Matrix& matrix);

    const Matrix& Local(int frame) const { return locals_[size_t(frame)]; }
    // The first frame whose world matrix is not finite, or -1 (looked for
    // on request: only a diagnostic asks).
    int FirstNonFiniteFrame() const;
    // The mesh's matrices (see the top of this file); count set alongside.
    const Matrix* MeshMatrices(int mesh, int& count) const;

private:
    std::vector<FrameBase> bases_;
    std::vector<Matrix> locals_;
    std::vector<Matrix> worlds_;
    std::vector<uint8_t> pinned_;
    std::vector<Matrix> pinnedMatrices_;

    // Every mesh's matrices in one array, mesh by mesh: meshFirst_[mesh] is
    // where a mesh starts, meshFirst_[mesh + 1] where it ends. Each entry is
    // sourceOffsets_[i] * world(sourceFrames_[i]), or sourceOffsets_[i]
    // alone when sourceFrames_[i] is -1.
    std::vector<size_t> meshFirst_;
    std::vector<int> sourceFrames_;
    std::vector<Matrix> sourceOffsets_;
    std::vector<Matrix> meshMatrices_;
};

}  // namespace models
