// character_shape.cpp: axis changes, placement, set order and BasePoint.
#include "character_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/transform_math.h"
#include "standing_shape.h"
#include "xfile/xfile_reader.h"
#include "xwriter.h"

namespace character_model {

namespace {

// The rotation and scale part of a Matrix, without its translation. The array has no initialiser,
// so code that sums into one must start it with {}.
struct Linear {
    float m[3][3];
};

Linear LinearOf(const Matrix& f)
{
    Linear l;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) l.m[r][c] = f.m[r][c];
    return l;
}

// P^T * A * P.
Linear Conjugated(const Linear& a, const Axes& p)
{
    // Both start at zero because the loops add into them. For a signed permutation the transpose
    // is the inverse, so this is a true change of basis. With MirrorZ the entries [0][2], [1][2],
    // [2][0] and [2][1] change sign, and [2][2] keeps its own because the two signs cancel.
    Linear ap{}, out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) ap.m[r][c] += a.m[r][k] * float(p.m[k][c]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) out.m[r][c] += float(p.m[k][r]) * ap.m[k][c];
    return out;
}

// Computes v * p * scale for a row vector. With the "+z" table of UpToY, (0, 0, 1) picks out row 2
// and becomes (0, 1, 0).
Vec3 Times(const float v[3], const Axes& p, float scale)
{
    float out[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) out[c] += v[k] * float(p.m[k][c]);
    return {out[0] * scale, out[1] * scale, out[2] * scale};
}

Vec3 Times(const Vec3& v, const Axes& p, float scale)
{
    const float f[3] = {v.x, v.y, v.z};
    return Times(f, p, scale);
}

void SetVector(float out[3], const Vec3& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

// Conjugating by axes times a uniform scale cancels the scale in the 3x3 part, so only the
// translation row is multiplied by it. The fourth column is kept from f.
Matrix Conjugated(const Matrix& f, const Axes& p, float scale)
{
    const Linear a = Conjugated(LinearOf(f), p);
    Matrix out = f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.m[r][c] = a.m[r][c];
    const float t[3] = {f.m[3][0], f.m[3][1], f.m[3][2]};
    SetVector(out.m[3], Times(t, p, scale));
    return out;
}

// Goes through a matrix so that a mirroring p works too: p enters twice, so the determinant of the
// result stays +1 and it is still a rotation a quaternion can hold. The key's time is unchanged.
xfile::RotationKey Conjugated(const xfile::RotationKey& key, const Axes& p)
{
    const Matrix r = models::MatrixFromScaleRotationTranslation(models::Float3{{1, 1, 1}},
                                                                models::Quat{key.w, key.x, key.y, key.z},
                                                                models::Float3{});
    models::Float3 scale, translation;
    models::Quat q;
    models::DecomposeMatrix(Conjugated(r, p, 1), scale, q, translation);
    return {key.time, q.w, q.x, q.y, q.z};
}

// Index of `frame` once a frame is inserted at `at`.
int Shifted(int frame, int at) { return frame >= at ? frame + 1 : frame; }


// v * a for a row vector v.
Vec3 TimesLinear(const float v[3], const Linear& a)
{
    return {v[0] * a.m[0][0] + v[1] * a.m[1][0] + v[2] * a.m[2][0], v[0] * a.m[0][1] + v[1] * a.m[1][1] + v[2] * a.m[2][1],
            v[0] * a.m[0][2] + v[1] * a.m[1][2] + v[2] * a.m[2][2]};
}

// The inverse by cofactors (a frame's matrix need not be orthogonal); false when singular.
bool Inverted(const Linear& a, Linear& inverse)
{
    const float(*m)[3] = a.m;
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Written as a negated comparison so that a NaN determinant is refused as well. The limit is
    // absolute: a uniform scale of 0.001 has determinant 1e-9 and passes.
    if (!(std::fabs(det) > 1e-12f)) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Rows come from c and columns from r, which gives the transposed cofactors an inverse
            // needs, and the cyclic indices carry the sign. For r = 0, c = 1 this is m[2][1] *
            // m[0][2] - m[2][2] * m[0][1], already negated.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse.m[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

// Each animation's travel, from the skeleton root (the frame under
// BasePoint) onto BasePoint: the straight horizontal line from the root's
// first position to its last (or, for a path that wanders more than a
// quarter of the figure's height off that line, the whole horizontal path),
// sampled at the root's own key times and taken off the root's keys, so the
// product of the two locals, and so the motion, is unchanged. Left alone
// where a frame above BasePoint moves (the world's horizontal would not
// stay put there).
void MoveTravelOntoBasePoint(xfile::ModelData& model, int basePoint, std::vector<std::string>& notes)
{
    // Holds because InsertBasePoint puts BasePoint directly before the skeleton root in the list.
    // The world's Y is taken as up below, so the axes must have been changed before this runs.
    const int root = basePoint + 1;
    const std::string& rootName = model.frames[size_t(root)].name;
    Matrix above = models::IdentityMatrix();  // the rest pose of everything above BasePoint
    std::vector<int> ancestors;
    // Walks from the nearest ancestor outward, multiplying each further one on the right, as row
    // vectors need. Only the 3x3 part is used later: travel is a difference of positions, so the
    // translations above cancel.
    for (int f = model.frames[size_t(basePoint)].parent; f >= 0; f = model.frames[size_t(f)].parent) {
        above = models::Multiply(above, model.frames[size_t(f)].local);
        ancestors.push_back(f);
    }
    const Linear a = LinearOf(above);
    Linear inverse;
    // Without an inverse a world offset cannot be expressed in BasePoint's space, so every set
    // keeps its travel on the root.
    if (!Inverted(a, inverse)) return;
    const Extent standing = ExtentOf(PoseStanding(model));
    const double figureHeight = standing.empty ? 0 : standing.Size().y;

    for (xfile::AnimationSet& set : model.animationSets) {
        xfile::Channel* rootChannel = nullptr;
        bool aboveMoves = false;
        for (xfile::Channel& channel : set.channels) {
            if (channel.frame == root) rootChannel = &channel;
            // A channel on an ancestor counts as movement whether or not its keys differ.
            aboveMoves = aboveMoves || std::find(ancestors.begin(), ancestors.end(), channel.frame) != ancestors.end();
        }
        // Travel needs at least two position keys to measure. A root driven by matrix keys is left
        // alone, since only the position keys are split here.
        if (!rootChannel || rootChannel->positions.size() < 2 || !rootChannel->matrices.empty()) continue;
        if (aboveMoves) {
            notes.push_back("animation \"" + set.name + "\": frames above the skeleton move; its travel is left on \"" +
                            rootName + "\"");
            continue;
        }
        // The travel in the world, level, then in BasePoint's space: a world offset d is d * above^-1 there.
        std::vector<xfile::VectorKey>& keys = rootChannel->positions;
        const Vec3 first = TimesLinear(keys.front().value, a), last = TimesLinear(keys.back().value, a);
        const float level[3] = {last.x - first.x, 0, last.z - first.z};
        // Turns key times into fractions of the take: keys at 0, 3000 and 12000 give 0, 0.25 and
        // 1. When all keys share one time the span is 0, and the fraction is held at 0 to avoid
        // dividing by it.
        const float start = float(keys.front().time), span = float(keys.back().time) - start;
        // A take that wanders (motion capture walking about) keeps the whole
        // of its path on BasePoint, so the demo runs it in place too.
        double wander = 0;
        std::vector<Vec3> path;
        for (const xfile::VectorKey& key : keys) {
            const float f = span > 0 ? (float(key.time) - start) / span : 0;
            const Vec3 at = TimesLinear(key.value, a);
            path.push_back({at.x - first.x, 0, at.z - first.z});
            // Measures the distance from where steady travel along the line would be at that time,
            // so uneven speed counts as well as sideways drift. With 100 units of travel along X,
            // a root already at 80 at half time is 30 off.
            wander = std::fmax(wander, std::hypot(path.back().x - level[0] * f, path.back().z - level[2] * f));
        }
        // For a figure 100 units tall the limit is 25, so that 30 would keep the whole path. A
        // figure of height 0 makes any deviation count.
        const bool wanders = wander > 0.25 * figureHeight;
        // A root that ends where it began has no line to move, but it still goes on if it wandered
        // on the way, as in a walk round a circle.
        if (level[0] == 0 && level[2] == 0 && !wanders) continue;

        xfile::Channel baseChannel;
        baseChannel.frame = basePoint;
        for (size_t k = 0; k < keys.size(); ++k) {
            const float f = span > 0 ? (float(keys[k].time) - start) / span : 0;
            const float offset[3] = {wanders ? path[k].x : level[0] * f, 0, wanders ? path[k].z : level[2] * f};
            const Vec3 there = TimesLinear(offset, inverse);
            const xfile::VectorKey moved{keys[k].time, {there.x, there.y, there.z}};
            // BasePoint's rest matrix is the identity and its new channel has positions only, so
            // the two translations simply add. Root positions 10, 60 and 110 at even times become
            // 10, 10 and 10, with 0, 50 and 100 on BasePoint.
            for (int i = 0; i < 3; ++i) keys[k].value[i] -= moved.value[i];
            baseChannel.positions.push_back(moved);
        }
        // Must come after the last use of rootChannel and keys: inserting moves the channels and
        // leaves both pointing at the wrong place. BasePoint is a new frame, so this does not
        // duplicate a channel for it.
        set.channels.insert(set.channels.begin(), baseChannel);
        char distance[32], off[32];
        std::snprintf(distance, sizeof distance, "%.3g", std::hypot(level[0], level[2]));
        std::snprintf(off, sizeof off, "%.3g", wander);
        notes.push_back("animation \"" + set.name + "\": its travel (" + distance + " units before scaling" +
                        (wanders ? std::string(", its path wandering up to ") + off + " off the straight line" : "") +
                        ") moved onto BasePoint");
    }
}

}  // namespace

// For a signed permutation this is +1 for a turn and -1 for a mirroring; ChangeAxes reads only the
// sign.
int Axes::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Axes Multiply(const Axes& a, const Axes& b)
{
    Axes out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // A new Axes is the identity, not zero, so each entry is cleared before summing;
            // otherwise the diagonal would come out 1 too large.
            out.m[r][c] = 0;
            for (int k = 0; k < 3; ++k) out.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    return out;
}

Axes MirrorZ()
{
    Axes a;
    a.m[2][2] = -1;
    return a;
}

// Names must match exactly, sign and lower case included, and `axes` is left untouched when none
// does. For "+x", row 0 sends X to +Y and row 1 sends Y to -X, which keeps the determinant at +1.
bool UpToY(const std::string& up, Axes& axes)
{
    // Rows: where X, Y and Z go; each a proper rotation.
    static const struct {
        const char* name;
        Axes axes;
    } table[] = {
        {"+y", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},  {"-y", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
        {"+z", {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},  {"-z", {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
        {"+x", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},  {"-x", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
    };
    for (const auto& entry : table)
        if (up == entry.name) {
            axes = entry.axes;
            return true;
        }
    return false;
}

// Row 1 is the same in each entry, so Y stays up; this belongs after UpToY. "+y" and "-y" are not
// horizontal and return false. For "+x", X goes to -Z and Z to +X.
bool FrontToMinusZ(const std::string& front, Axes& axes)
{
    static const struct {
        const char* name;
        Axes axes;
    } table[] = {
        {"-z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},   {"+z", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
        {"+x", {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},  {"-x", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},
    };
    for (const auto& entry : table)
        if (front == entry.name) {
            axes = entry.axes;
            return true;
        }
    return false;
}

// Frames, vertices, bone offsets and keys must all change together, or the skin no longer fits its
// skeleton. Lengths take the scale; normals, rotations and scale keys do not. Mirroring is judged
// from the axes alone, so `scale` is expected to be positive.
void ChangeAxes(xfile::ModelData& model, const Axes& axes, float scale)
{
    const bool mirrors = axes.Determinant() < 0;
    for (xfile::Frame& frame : model.frames) frame.local = Conjugated(frame.local, axes, scale);
    for (xfile::Mesh& mesh : model.meshes) {
        for (Vec3& p : mesh.positions) p = Times(p, axes, scale);
        for (Vec3& n : mesh.normals) n = Times(n, axes, 1);
        for (xfile::SkinBone& bone : mesh.bones) bone.offset = Conjugated(bone.offset, axes, scale);
        // Swapping the last two corners turns 0, 1, 2 into 0, 2, 1. The bound leaves an incomplete
        // triangle at the end untouched.
        if (mirrors)
            for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    }
    for (xfile::AnimationSet& set : model.animationSets)
        for (xfile::Channel& channel : set.channels) {
            for (xfile::RotationKey& key : channel.rotations) key = Conjugated(key, axes);
            for (xfile::VectorKey& key : channel.scales) {
                // Treats the scale as a diagonal matrix so that its factors follow their axes;
                // signs cancel. With "+z" up, a scale of (2, 3, 5) becomes (2, 5, 3), since Z
                // becomes Y and Y becomes -Z.
                Matrix s = models::IdentityMatrix();
                for (int i = 0; i < 3; ++i) s.m[i][i] = key.value[i];
                const Matrix c = Conjugated(s, axes, 1);
                for (int i = 0; i < 3; ++i) key.value[i] = c.m[i][i];
            }
            for (xfile::VectorKey& key : channel.positions) SetVector(key.value, Times(key.value, axes, scale));
            for (xfile::MatrixKey& key : channel.matrices) key.value = Conjugated(key.value, axes, scale);
        }
}

// Adds the offset only at the top of the hierarchy, because children inherit it; adding it lower
// down as well would move them twice.
void Translate(xfile::ModelData& model, Vec3 offset)
{
    const float d[3] = {offset.x, offset.y, offset.z};
    for (xfile::Frame& frame : model.frames)
        if (frame.parent < 0)
            for (int i = 0; i < 3; ++i) frame.local.m[3][i] += d[i];
    for (xfile::AnimationSet& set : model.animationSets)
        for (xfile::Channel& channel : set.channels) {
            // Keys of a top-level frame need the same offset as its rest matrix, or the model
            // would jump back when animated. Each channel's frame must be a valid index here.
            if (model.frames[size_t(channel.frame)].parent >= 0) continue;
            for (xfile::VectorKey& key : channel.positions)
                for (int i = 0; i < 3; ++i) key.value[i] += d[i];
            for (xfile::MatrixKey& key : channel.matrices)
                for (int i = 0; i < 3; ++i) key.value.m[3][i] += d[i];
        }
    // A mesh without a frame has nothing above it to carry the offset, so its vertices move
    // instead. Skinned meshes are left out because they follow their bones' frames.
    for (xfile::Mesh& mesh : model.meshes)
        if (mesh.frame < 0 && !mesh.Skinned())
            for (Vec3& p : mesh.positions) p = {p.x + offset.x, p.y + offset.y, p.z + offset.z};
}

bool ArrangeSets(xfile::ModelData& model, int moving, int standing, std::string& error, std::vector<int>* order)
{
    const int count = int(model.animationSets.size());
    // Both indices are checked before anything changes, so a failure leaves the model and `order`
    // as they were.
    for (int index : {moving, standing})
        if (index < 0 || index >= count) {
            error = "no animation " + std::to_string(index) + " (the file has " + std::to_string(count) + ")";
            return false;
        }
    std::vector<xfile::AnimationSet> others;
    for (int i = 0; i < count; ++i)
        if (i != moving && i != standing) others.push_back(model.animationSets[size_t(i)]);
    std::vector<int> otherIndex;
    for (int i = 0; i < count; ++i)
        if (i != moving && i != standing) otherIndex.push_back(i);
    std::vector<xfile::AnimationSet> arranged;
    if (order) order->clear();
    size_t next = 0;
    // Runs to at least five slots, and further while sets remain. With sets 0, 1 and 2, moving = 2
    // and standing = 0, the slots hold 1, 2, a filler, a filler and 0, so `order` becomes 1, 2,
    // -1, -1, 0.
    for (int slot = 0; slot < 5 || next < others.size(); ++slot) {
        // Recorded before the branches below, because taking a set advances `next`.
        if (order) order->push_back(slot == 1 ? moving : slot == 4 ? standing : next < others.size() ? otherIndex[next] : -1);
        if (slot == 1) {
            // Copied, not moved: the same set may be needed again for slot 4, and the model's own
            // list stays whole until the loop is done.
            arranged.push_back(model.animationSets[size_t(moving)]);
        } else if (slot == 4) {
            arranged.push_back(model.animationSets[size_t(standing)]);
        } else if (next < others.size()) {
            arranged.push_back(others[next++]);
        } else {
            xfile::AnimationSet empty;
            empty.name = "Unused" + std::to_string(slot);
            arranged.push_back(empty);
        }
    }
    model.animationSets = arranged;
    return true;
}

// Works in three ways: keeps a BasePoint that already holds everything, adds one for meshes
// without a frame, or inserts one above the skeleton root. Only the last goes on to move the
// travel.
void InsertBasePoint(xfile::ModelData& model, std::vector<std::string>& notes)
{
    const std::vector<int> held = HeldFrames(model);
    for (size_t i = 0; i < model.frames.size(); ++i) {
        if (model.frames[i].name != "BasePoint") continue;
        // With nothing held, no existing BasePoint qualifies, so it is renamed and a new one is
        // made.
        bool holdsAll = !held.empty();
        for (int f : held) holdsAll = holdsAll && IsAncestor(model, int(i), f);
        if (holdsAll) {
            notes.push_back("BasePoint: the model's own, above its skeleton, kept");
            return;
        }
        model.frames[i].name = "BasePoint_source";
        notes.push_back("BasePoint: the model's own frame of that name is not above its skeleton; renamed "
                        "BasePoint_source");
    }

    // The lowest frame above (or at) everything held; -1 when nothing is held by a frame.
    int root = SkeletonRoot(model);

    xfile::Frame base;
    base.name = "BasePoint";
    base.local = models::IdentityMatrix();
    if (root < 0) {
        // Top-level meshes only: BasePoint becomes their frame.
        model.frames.push_back(base);
        for (xfile::Mesh& mesh : model.meshes)
            if (mesh.frame < 0) mesh.frame = int(model.frames.size()) - 1;
        notes.push_back("BasePoint: inserted as the frame of the model's meshes");
        return;
    }
    // A copy, since the insertion below may move the frames' storage.
    const std::string rootName = model.frames[size_t(root)].name;
    // Taken before the indices shift, which relies on a parent standing earlier in the list than
    // its child.
    base.parent = model.frames[size_t(root)].parent;
    // Every stored frame index is raised before the insertion. With the root at 2, references to 2
    // and 3 become 3 and 4 while 0 and 1 stay, so the root's children still name the root and not
    // BasePoint.
    for (xfile::Frame& frame : model.frames)
        if (frame.parent >= 0) frame.parent = Shifted(frame.parent, root);
    for (xfile::Mesh& mesh : model.meshes) {
        if (mesh.frame >= 0) mesh.frame = Shifted(mesh.frame, root);
        for (xfile::SkinBone& bone : mesh.bones)
            if (bone.frame >= 0) bone.frame = Shifted(bone.frame, root);
    }
    for (xfile::AnimationSet& set : model.animationSets)
        for (xfile::Channel& channel : set.channels) channel.frame = Shifted(channel.frame, root);
    model.frames.insert(model.frames.begin() + root, base);
    // BasePoint takes the root's old index and the root moves one up; its parent is then set to
    // BasePoint, replacing the one that base took over.
    const int basePoint = root++;
    model.frames[size_t(root)].parent = basePoint;
    notes.push_back("BasePoint: inserted above \"" + rootName + "\"");

    MoveTravelOntoBasePoint(model, basePoint, notes);
}

bool Reread(xfile::ModelData& model, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!xwriter::Write(model, xwriter::Encoding::Text, bytes, error)) return false;
    xfile::ModelData again;
    if (!xfile::ReadBuffer(bytes.data(), bytes.size(), "the converted model", again, error)) return false;
    // Replaced only once both writing and reading have succeeded; otherwise `error` comes from the
    // step that failed.
    model = std::move(again);
    return true;
}

}  // namespace character_model
