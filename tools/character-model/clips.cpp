// clips.cpp: clip specs, cutting a clip out of a set, and closing its loop.
#include "clips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>

namespace character_model {

namespace {

std::string Number(double v)
{
    char buffer[32];
    // Up to ten significant digits without trailing zeros: 12.0 becomes "12" and 1.5 stays "1.5".
    // Both messages and the names of cut clips use it, so a clip's name shows its range as it was
    // given.
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A whole non-negative number or decimal, all of `text`.
bool ReadNumber(const std::string& text, double& value)
{
    // The first character is checked here because strtod itself would also accept leading spaces,
    // signs, "inf" and "nan".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" is turned down for the rest it
    // leaves behind.
    return *end == '\0' && std::isfinite(value);
}

// A set by its index or name; -1 when none.
int FindSet(const std::string& wanted, const SourceScene& scene)
{
    // Names go before indexes: a set called "1" is found by that name even when it is not set 1.
    // Either the source's name or the model's will do; both lists are read with the same i, so
    // they must run in parallel.
    for (size_t i = 0; i < scene.sets.size(); ++i)
        if (!wanted.empty() && (scene.sets[i].name == wanted || scene.model.animationSets[i].name == wanted))
            return int(i);
    double index = 0;
    // A point is refused, so "1.5" is not cut down to set 1.
    if (wanted.find('.') == std::string::npos && ReadNumber(wanted, index) && index < double(scene.sets.size()))
        return int(index);
    return -1;
}

// "168-187" within the set's keys.
bool ReadRange(const std::string& range, const SourceSet& about, const std::string& setLabel, ClipChoice& clip,
               std::string& error)
{
    // The search starts at the second character, so a dash in front is not taken for the one
    // between the numbers. "168-187" splits at position 3 into 168 and 187.
    const size_t dash = range.find('-', 1);
    if (dash == std::string::npos || !ReadNumber(range.substr(0, dash), clip.from) ||
        !ReadNumber(range.substr(dash + 1), clip.to)) {
        error = "expected FROM-TO in the set's key times (as 12-40), found \"" + range + "\"";
        return false;
    }
    // A millionth of the last key's time, and at least 1e-6, so that an end typed with rounded
    // decimals still counts as inside: with a last key at 1000 the range may overrun by 0.001.
    const double slack = 1e-6 * std::max(1.0, about.lastKey);
    if (!(clip.from < clip.to) || clip.from < about.firstKey - slack || clip.to > about.lastKey + slack) {
        error = setLabel + " has keys from " + Number(about.firstKey) + " to " + Number(about.lastKey) + "; " +
                range + " is not a part of that";
        return false;
    }
    // Set only when the whole range has passed. ParseNamedClip tells a cut from a whole set by it.
    clip.cut = true;
    return true;
}

// Finds the key at or before `time`, the one after it in `next`, and in `f` how far `time` lies
// between them. For keys at 0, 10 and 20 and a time of 15 it returns the key at 10 with `next` at
// 20 and f = 0.5. At or beyond either end `next` is null and the end key holds. The track must
// have a key and be in order of time.
template <class Key>
const Key* Bracket(const std::vector<Key>& keys, double time, double& f, const Key*& next)
{
    next = nullptr;
    f = 0;
    if (time <= keys.front().time) return &keys.front();
    if (time >= keys.back().time) return &keys.back();
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time) ++i;
    // There is such a key, since `time` is before the last one. It lies later than `time` and
    // keys[i] does not, so the division below is never by 0, even among keys that share a time.
    next = &keys[i + 1];
    f = (time - keys[i].time) / (double(next->time) - keys[i].time);
    return &keys[i];
}

xfile::VectorKey Sample(const std::vector<xfile::VectorKey>& keys, double time)
{
    double f;
    const xfile::VectorKey* next;
    // Works on a copy, so the result keeps the time of the earlier key, not the time asked for;
    // CutTrack puts that right. The same goes for the other two kinds of key.
    xfile::VectorKey key = *Bracket(keys, time, f, next);
    if (next)
        for (int i = 0; i < 3; ++i) key.value[i] = float(key.value[i] + f * (double(next->value[i]) - key.value[i]));
    return key;
}

// Shortest-path spherical interpolation, as the library samples rotations.
xfile::RotationKey Sample(const std::vector<xfile::RotationKey>& keys, double time)
{
    double f;
    const xfile::RotationKey* next;
    xfile::RotationKey a = *Bracket(keys, time, f, next);
    if (!next) return a;
    double b[4] = {next->w, next->x, next->y, next->z};
    double q[4] = {a.w, a.x, a.y, a.z};
    double dot = q[0] * b[0] + q[1] * b[1] + q[2] * b[2] + q[3] * b[3];
    // A quaternion and its negative are the same rotation. Turning one round when the dot product
    // is negative makes the blend take the shorter way.
    if (dot < 0) {
        for (double& c : b) c = -c;
        dot = -dot;
    }
    double wa = 1 - f, wb = f;
    // For rotations almost alike the sine of the angle nears 0 and dividing by it loses accuracy,
    // so the plain linear weights stay. The result is brought back to length 1 below in either
    // case.
    if (dot < 0.9995) {
        const double angle = std::acos(std::min(1.0, dot));
        wa = std::sin((1 - f) * angle) / std::sin(angle);
        wb = std::sin(f * angle) / std::sin(angle);
    }
    double r[4], length = 0;
    for (int i = 0; i < 4; ++i) {
        r[i] = wa * q[i] + wb * b[i];
        length += r[i] * r[i];
    }
    length = std::sqrt(length);
    if (!(length > 0)) return a;
    return {a.time, float(r[0] / length), float(r[1] / length), float(r[2] / length), float(r[3] / length)};
}

xfile::MatrixKey Sample(const std::vector<xfile::MatrixKey>& keys, double time)
{
    double f;
    const xfile::MatrixKey* next;
    xfile::MatrixKey key = *Bracket(keys, time, f, next);
    // Blended element by element, each on its own, not split into rotation, scale and position.
    if (next)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                key.value.m[r][c] = float(key.value.m[r][c] + f * (double(next->value.m[r][c]) - key.value.m[r][c]));
    return key;
}

// The keys of one track between `from` and `to`, starting at 0, with a key at each end.
template <class Key>
std::vector<Key> CutTrack(const std::vector<Key>& keys, uint32_t from, uint32_t to)
{
    std::vector<Key> cut;
    if (keys.empty()) return cut;
    // Every track gets a key of its own at both cuts, sampled where the source has none, so all
    // tracks of a clip begin and end together.
    cut.push_back(Sample(keys, from));
    for (const Key& key : keys)
        if (key.time > from && key.time < to) cut.push_back(key);
    cut.push_back(Sample(keys, to));
    for (Key& key : cut) key.time -= from;
    // The two sampled keys still carry the time of the source key they came from, so the
    // subtraction above leaves them wrong and they are set outright. Keys at 0, 10, 20 and 30 cut
    // from 5 to 25 end up at 0, 5, 15 and 20.
    cut.front().time = 0;
    cut.back().time = to - from;
    return cut;
}

uint32_t Tick(double time, const SourceSet& about)
{
    // From the source's key time to the import's ticks: key 15 of a set at 30 a second is half a
    // second, so half of ImportTicksPerSecond.
    const double t = std::round(time * ImportTicksPerSecond / about.ticksPerSecond);
    // Held between 0 and 4e9, which fits 32 bits; converting a number outside that range would be
    // undefined.
    return uint32_t(t < 0 ? 0 : t > 4e9 ? 4e9 : t);
}

bool SameVector(const float a[3], const float b[3], double tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(double(a[i]) - b[i]) > tolerance) return false;
    return true;
}

}  // namespace

// Tries the readings of `spec` in a fixed order: a clip given by name, a whole set, SET:FROM-TO,
// and last a bare FROM-TO when the file has just one set. The first that fits wins, so a named
// clip hides a set of the same name.
bool ParseClip(const std::string& spec, const SourceScene& scene, const std::vector<NamedClip>& named,
               ClipChoice& clip, std::string& error)
{
    clip = ClipChoice();
    for (const NamedClip& n : named)
        if (n.name == spec) {
            clip = n.clip;
            return true;
        }
    const int whole = FindSet(spec, scene);
    if (whole >= 0) {
        // `cut` is left as ClipChoice starts it, which ParseNamedClip reads as a whole set.
        clip.set = whole;
        clip.name = scene.model.animationSets[size_t(whole)].name;
        return true;
    }
    // The last colon, so that a set's name may contain colons itself: "a:b:12-40" is set "a:b"
    // from 12 to 40.
    const size_t colon = spec.rfind(':');
    std::string range = spec;
    if (colon != std::string::npos) {
        clip.set = FindSet(spec.substr(0, colon), scene);
        if (clip.set < 0) {
            error = Quoted(spec.substr(0, colon)) + " is not a set of this file (give its index or name)";
            return false;
        }
        range = spec.substr(colon + 1);
    } else if (scene.sets.size() == 1 && range.find('-', 1) != std::string::npos) {
        clip.set = 0;  // the one set's FROM-TO
    } else {
        error = Quoted(spec) + " is neither a set of this file (its index or name), a clip given with --clip, "
                "nor SET:FROM-TO";
        return false;
    }
    const std::string label = "set " + std::to_string(clip.set) + " " + Quoted(scene.sets[size_t(clip.set)].name);
    if (!ReadRange(range, scene.sets[size_t(clip.set)], label, clip, error)) return false;
    // Set "Walk" from 12 to 40.5 is named "Walk_12_40_5": the loop below turns every point into an
    // underscore, those in the set's own name included.
    std::string name = scene.model.animationSets[size_t(clip.set)].name + "_" + Number(clip.from) + "_" + Number(clip.to);
    for (char& c : name)
        if (c == '.') c = '_';
    clip.name = name;
    return true;
}

bool ParseNamedClip(const std::string& value, const SourceScene& scene, const std::vector<NamedClip>& named,
                    NamedClip& clip, std::string& error)
{
    // Only the first "=" separates, so the set's name after it may contain another. Without any,
    // the whole value lands in the name and is refused below.
    const size_t equals = value.find('=');
    clip.name = value.substr(0, equals);
    bool nameable = !clip.name.empty() && !std::isdigit(static_cast<unsigned char>(clip.name[0]));
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    for (char c : clip.name)
        nameable = nameable && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (equals == std::string::npos || !nameable) {
        error = "--clip takes NAME=SET:FROM-TO, NAME of letters, digits and _ (not first a digit), not \"" + value + "\"";
        return false;
    }
    for (const NamedClip& n : named)
        if (n.name == clip.name) {
            error = "--clip " + clip.name + " is given twice";
            return false;
        }
    const std::string spec = value.substr(equals + 1);
    // The list of named clips is passed empty, so a clip cannot be defined through an earlier one.
    if (!ParseClip(spec, scene, {}, clip.clip, error)) return false;
    if (!clip.clip.cut) {
        error = "--clip " + clip.name + "=" + spec + " names a whole set; give SET:FROM-TO";
        return false;
    }
    // Replaces the name ParseClip built from the set and the range.
    clip.clip.name = clip.name;
    return true;
}

xfile::AnimationSet CutClip(const xfile::AnimationSet& set, const SourceSet& about, const ClipChoice& clip)
{
    xfile::AnimationSet cut;
    cut.name = clip.name;
    // At least one tick long. When both ends round to the same tick, say 480, the clip runs from
    // 480 to 481, so its two end keys keep different times and its length is not 0.
    const uint32_t from = Tick(clip.from, about), to = std::max(Tick(clip.to, about), from + 1);
    for (const xfile::Channel& channel : set.channels) {
        // The copy brings along what else the channel holds, such as its frame; the four tracks
        // are then replaced. An empty track stays empty.
        xfile::Channel part = channel;
        part.rotations = CutTrack(channel.rotations, from, to);
        part.scales = CutTrack(channel.scales, from, to);
        part.positions = CutTrack(channel.positions, from, to);
        part.matrices = CutTrack(channel.matrices, from, to);
        cut.channels.push_back(part);
    }
    cut.length = float(to - from);
    return cut;
}

// Compares each channel's first and last key, leaving out the base point, whose travel is meant to
// differ. If all agree the set is left untouched. If not, every track with keys gets one more, one
// interval after the end, that repeats its first, so the loop blends back instead of jumping.
void CloseLoop(xfile::AnimationSet& set, int basePoint, std::vector<std::string>& notes)
{
    // One key interval: the commonest spacing of the clip's keys.
    std::vector<uint32_t> times;
    double reach = 0;  // how far positions go, for what counts as the same place
    for (const xfile::Channel& c : set.channels) {
        for (const auto& k : c.rotations) times.push_back(k.time);
        for (const auto& k : c.scales) times.push_back(k.time);
        for (const auto& k : c.positions) {
            times.push_back(k.time);
            for (float v : k.value) reach = std::max(reach, std::fabs(double(v)));
        }
        for (const auto& k : c.matrices) times.push_back(k.time);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // With fewer than two different times there is no interval to measure and nothing to close.
    if (times.size() < 2) return;
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    // The middle gap by size. For gaps of 100, 100, 100 and 700 it is 100, so one long hold does
    // not stretch the closing step.
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    const uint32_t step = std::max(1u, gaps[gaps.size() / 2]);
    const uint32_t end = times.back();

    // Positions count as equal within a thousandth of the largest coordinate: 0.05 for a reach of
    // 50. The inner floor keeps the tolerance above 0 when nothing leaves the origin.
    const double near = 1e-3 * std::max(reach, 1e-6);
    bool closed = true;
    for (const xfile::Channel& c : set.channels) {
        if (c.frame == basePoint) continue;
        if (!c.rotations.empty()) {
            const auto &a = c.rotations.front(), &b = c.rotations.back();
            // For unit quaternions the dot product is 1 or -1 when the rotations are the same,
            // hence the fabs. The limit lets through a difference of about 0.16 degrees.
            closed = closed && std::fabs(double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) >
                                   1 - 1e-6;
        }
        if (!c.scales.empty()) closed = closed && SameVector(c.scales.front().value, c.scales.back().value, 1e-4);
        if (!c.positions.empty())
            closed = closed && SameVector(c.positions.front().value, c.positions.back().value, near);
        if (!c.matrices.empty())
            for (int r = 0; r < 4; ++r)
                closed = closed && SameVector(c.matrices.front().value.m[r], c.matrices.back().value.m[r],
                                              r == 3 ? near : 1e-4);
    }
    if (closed) return;
    // Counted from the latest key of all channels, so the new key is after every track's last.
    // With an end at 4800 and a step of 160 it is at 4960.
    const uint32_t close = end + step;
    for (xfile::Channel& c : set.channels) {
        auto again = [&](auto& keys) {
            if (keys.empty()) return;
            // Has to be a copy: push_back may move the track's storage, and a reference into it
            // would then be dangling.
            auto key = keys.front();
            key.time = close;
            keys.push_back(key);
        };
        again(c.rotations);
        again(c.scales);
        again(c.matrices);
        // Two different times are needed to know a pace; otherwise the base point's position goes
        // back to its first like the rest.
        if (c.frame == basePoint && c.positions.size() >= 2 && c.positions.back().time > c.positions.front().time) {
            // The travel goes on at its pace.
            const xfile::VectorKey &first = c.positions.front(), &last = c.positions.back();
            // The step as a share of the time travelled so far. From x = 0 at tick 0 to x = 90 at
            // tick 4800, a step of 160 is a thirtieth, so the new key is at x = 93. `first` and
            // `last` refer into the track and must not be used after the push_back.
            const double f = double(step) / (double(last.time) - first.time);
            xfile::VectorKey key = last;
            key.time = close;
            for (int i = 0; i < 3; ++i) key.value[i] = float(last.value[i] + f * (double(last.value[i]) - first.value[i]));
            c.positions.push_back(key);
        } else {
            again(c.positions);
        }
    }
    // The length has to grow with the keys, or the set would start over before reaching the new
    // one.
    set.length = float(close);
    notes.push_back("animation \"" + set.name + "\": its last pose is not its first, so one key later (tick " +
                    std::to_string(close) + ") it is back at its first, and it loops without a jump");
}

// One line per set, giving its index, name, key range, rate and duration, as in: 0 "Walk": keys
// 0-30 (31 key times), 30 a second, 1 s. The index and the range are in the form ParseClip
// accepts.
std::vector<std::string> DescribeSets(const SourceScene& scene)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < scene.sets.size(); ++i) {
        const SourceSet& s = scene.sets[i];
        std::string line = std::to_string(i) + " " + Quoted(s.name) + ": ";
        // Without keys there is no first or last time, so the range and the duration are left out.
        if (s.keys == 0) {
            line += "no keys";
        } else {
            line += "keys " + Number(s.firstKey) + "-" + Number(s.lastKey) + " (" + std::to_string(s.keys) +
                    (s.keys == 1 ? " key time), " : " key times), ") + Number(s.ticksPerSecond) + " a second" +
                    (s.rateGiven ? "" : " (the file gives none: Assimp's default)");
            char seconds[32];
            // Three digits are enough for a duration, where Number would print ten: 29 keys' time
            // at 30 a second reads 0.967.
            std::snprintf(seconds, sizeof seconds, "%.3g", (s.lastKey - s.firstKey) / s.ticksPerSecond);
            line += ", " + std::string(seconds) + " s";
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace character_model
