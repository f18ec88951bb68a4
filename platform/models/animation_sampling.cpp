// animation_sampling.cpp: see animation_sampling.h.
#include "models/animation_sampling.h"

#include <algorithm>
#include <numeric>

namespace models {
namespace {

// Keys sorted by time (stable, so equal times keep file order): sampling
// relies on ascending times and the reader is not the place that promises it.
template <class Key, class Value, class Convert>
Track<Value> MakeTrack(const std::vector<Key>& keys, Convert convert)
{
    // Indices are sorted because the keys are const; times and values are then filled in one pass,
    // so times[i] belongs to values[i]. Keys at times 20, 0, 10 give the order 1, 2, 0.
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].time < keys[b].time; });
    Track<Value> track;
    track.times.reserve(keys.size());
    track.values.reserve(keys.size());
    for (size_t i : order) {
        track.times.push_back(float(keys[i].time));
        track.values.push_back(convert(keys[i]));
    }
    return track;
}

Float3 ToFloat3(const xfile::VectorKey& key) { return {{key.value[0], key.value[1], key.value[2]}}; }
// Normalised once here, so sampling can hand the stored values straight to Slerp.
Quat ToQuat(const xfile::RotationKey& key) { return Normalized({key.w, key.x, key.y, key.z}); }

PreparedChannel PrepareChannel(const xfile::Channel& channel)
{
    PreparedChannel prepared;
    prepared.frame = channel.frame;
    if (!channel.matrices.empty()) {
        Track<Matrix> matrices = MakeTrack<xfile::MatrixKey, Matrix>(
            channel.matrices, [](const xfile::MatrixKey& key) { return key.value; });
        bool decomposes = true;
        for (const Matrix& m : matrices.values) {
            Float3 s, t;
            Quat q;
            if (!DecomposeMatrix(m, s, q, t)) decomposes = false;
            // These values have no times yet, and Empty() looks at times only, so the three tracks
            // count as empty until the loop has judged every key.
            prepared.scales.values.push_back(s);
            prepared.rotations.values.push_back(q);
            prepared.positions.values.push_back(t);
        }
        // All or nothing: a single key that fails sends the whole channel to the matrix track, so
        // a channel never mixes the two forms.
        if (decomposes) {
            prepared.scales.times = matrices.times;
            prepared.rotations.times = matrices.times;
            // The move has to come last, after the two copies above have read the times.
            prepared.positions.times = std::move(matrices.times);
        } else {
            prepared.scales = {};
            prepared.rotations = {};
            prepared.positions = {};
            prepared.matrices = std::move(matrices);
        }
        return prepared;
    }
    prepared.scales = MakeTrack<xfile::VectorKey, Float3>(channel.scales, ToFloat3);
    prepared.rotations = MakeTrack<xfile::RotationKey, Quat>(channel.rotations, ToQuat);
    prepared.positions = MakeTrack<xfile::VectorKey, Float3>(channel.positions, ToFloat3);
    return prepared;
}

// A channel kept without keys would make SampleChannel return the frame's base matrix and so
// overwrite what an earlier attached animation gave that frame.
bool HasKeys(const PreparedChannel& c)
{
    return !c.scales.Empty() || !c.rotations.Empty() || !c.positions.Empty() || !c.matrices.Empty();
}

template <class Value, class Blend>
Value SampleTrack(const Track<Value>& track, float time, Blend blend)
{
    size_t count = track.times.size();
    // Reads the first value unchecked, so callers must test Empty() first.
    if (count == 1 || !(time > track.times[0])) return track.values[0];  // NaN too
    if (time >= track.times[count - 1]) return track.values[count - 1];
    // Finds the first key strictly later than time; the two returns above guarantee that it and
    // its predecessor exist. With times 0, 10, 30 and time 15, next is 2, previous is 1 and f is 5
    // / 20 = 0.25. With times 0, 10, 10, 20 and time 10, next is 3, so the later of the equal keys
    // is used and the division never sees a zero span.
    size_t next = size_t(std::upper_bound(track.times.begin(), track.times.end(), time) - track.times.begin());
    size_t previous = next - 1;
    // times[previous] <= time < times[next], so the span is positive.
    float f = (time - track.times[previous]) / (track.times[next] - track.times[previous]);
    return blend(track.values[previous], track.values[next], f);
}

}  // namespace

std::vector<PreparedSet> PrepareAnimationSets(const xfile::ModelData& data)
{
    std::vector<PreparedSet> sets;
    sets.reserve(data.animationSets.size());
    for (const xfile::AnimationSet& set : data.animationSets) {
        PreparedSet prepared;
        prepared.length = set.length;
        for (const xfile::Channel& channel : set.channels) {
            // TargetFrames indexes the source's frames with this number unchecked, so it must be
            // in range from here on.
            if (channel.frame < 0 || channel.frame >= int(data.frames.size())) continue;
            PreparedChannel c = PrepareChannel(channel);
            if (HasKeys(c)) prepared.channels.push_back(std::move(c));
        }
        // Added even when no channel was kept, so a set's index here stays its index in
        // data.animationSets.
        sets.push_back(std::move(prepared));
    }
    return sets;
}

FrameBase DecomposeFrame(const Matrix& frameMatrix)
{
    FrameBase base;
    DecomposeMatrix(frameMatrix, base.scale, base.rotation, base.translation);  // nearest guess is enough
    return base;
}

Matrix SampleChannel(const PreparedChannel& channel, const FrameBase& base, float time)
{
    // Tested first because a filled matrix track means the other three are empty, and falling
    // through would give the base pose.
    if (!channel.matrices.Empty()) return SampleTrack(channel.matrices, time, LerpMatrix);
    // Each track is searched on its own, so key times may differ between them. A channel with only
    // rotation keys turns its frame while scale and translation stay at the base values.
    Float3 scale = channel.scales.Empty() ? base.scale : SampleTrack(channel.scales, time, Lerp);
    Quat rotation = channel.rotations.Empty() ? base.rotation : SampleTrack(channel.rotations, time, Slerp);
    Float3 translation = channel.positions.Empty() ? base.translation : SampleTrack(channel.positions, time, Lerp);
    return MatrixFromScaleRotationTranslation(scale, rotation, translation);
}

}  // namespace models
