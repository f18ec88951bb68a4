// animation_sampling.h: animation sets turned, once at load, into key tracks
// that can be sampled at any time without searching names or allocating.
//
// How a channel (the keys of one frame) becomes a local matrix at time t:
// - Scale and position keys are interpolated linearly, rotation keys by
//   shortest-path spherical interpolation of the normalised quaternions.
//   Spline position quality is read as linear.
// - Before the first key a track holds its first value, after the last its
//   last; a track with one key is constant.
// - local = S * R * T (see transform_math.h for R).
// - A key type the channel lacks is taken from the animated frame's own
//   FrameTransformMatrix, decomposed into scale, rotation and translation
//   once at load (FrameBase).
// - Matrix keys replace the whole local matrix (other key types of that
//   channel are ignored). They are decomposed into scale, rotation and
//   translation at load and interpolated like the other keys, so an
//   in-between pose is a proper rotation rather than a squashed blend; a
//   channel with a key that does not decompose (shear) is interpolated
//   element by element instead, which still reproduces every key exactly.
// - A channel without any keys, or for an unresolved frame, is dropped.
#pragma once

#include <vector>

#include "Platform.h"
#include "models/transform_math.h"
#include "xfile/model_data.h"

namespace models {

// Times and values of one key type, times ascending.
template <class Value>
struct Track {
    std::vector<float> times;
    std::vector<Value> values;
    bool Empty() const { return times.empty(); }
};

struct PreparedChannel {
    int frame = -1;  // frame of the model the set was read with
    Track<Float3> scales;
    Track<Quat> rotations;
    Track<Float3> positions;
    Track<Matrix> matrices;  // only for matrix keys that do not decompose
};

struct PreparedSet {
    std::vector<PreparedChannel> channels;
    float length = 0;  // the set's length in ticks
};

// A frame's own matrix in pieces, for the key types a channel lacks.
struct FrameBase {
    Float3 scale;
    Quat rotation;
    Float3 translation;
};

std::vector<PreparedSet> PrepareAnimationSets(const xfile::ModelData& data);
FrameBase DecomposeFrame(const Matrix& frameMatrix);

// The local matrix a channel gives its frame at `time` (in ticks).
Matrix SampleChannel(const PreparedChannel& channel, const FrameBase& base, float time);

}  // namespace models
