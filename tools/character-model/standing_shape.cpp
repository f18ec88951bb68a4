// standing_shape.cpp: posing through the library, skinning on the CPU, and the rules of thumb.
#include "standing_shape.h"

#include <cmath>

#include "models/animation_sampling.h"
#include "models/pose.h"
#include "models/transform_math.h"

namespace character_model {

namespace {

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Not normalised: for two edges of a triangle the length is twice its area, which the area sums
// below rely on.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Summed in double so that adding up many small float products loses little.
double Dot(Vec3 a, Vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// Row-vector product with the upper 3x3 alone: row 3, the translation, is left out because a
// direction has no place. The length is not restored, so users of the result must take its
// direction or divide by its length.
Vec3 TransformDirection(Vec3 d, const Matrix& m)
{
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

// The horizontal axis direction a vector leans along most.
Facing Dominant(double x, double z)
{
    // A tie goes to z, and a zero vector would come out as +z, so the callers test for a clear
    // lead before they ask.
    if (std::fabs(z) >= std::fabs(x)) return z < 0 ? Facing::MinusZ : Facing::PlusZ;
    return x < 0 ? Facing::MinusX : Facing::PlusX;
}

}  // namespace

const char* FacingName(Facing facing)
{
    switch (facing) {
    case Facing::MinusZ: return "-z";
    case Facing::PlusZ: return "+z";
    case Facing::MinusX: return "-x";
    case Facing::PlusX: return "+x";
    case Facing::Unknown: break;
    }
    return "unknown";
}

// Time 0 of the standing set, unpinned; without that set the layer count is 0, as in any call for
// a set that does not exist.
std::vector<PosedTriangle> PoseStanding(const xfile::ModelData& model) { return PoseAt(model, StandingAnimation, 0); }

std::vector<PosedTriangle> PoseAt(const xfile::ModelData& model, int set, float time)
{
    // Builds a Poser for a single pose and throws it away. To pose one model repeatedly, keep a
    // Poser, which prepares the sets once.
    return Poser(model).At(set, time);
}

// Keeps a reference to the model, not a copy, so the model must outlive the Poser and its frames
// and meshes must not change meanwhile.
Poser::Poser(const xfile::ModelData& model) : model_(model), sets_(models::PrepareAnimationSets(model))
{
    pose_.Build(model);
}

// The sign is tested before the cast, since a negative set turned into size_t would become a huge
// index.
float Poser::Length(int set) const { return set >= 0 && size_t(set) < sets_.size() ? sets_[size_t(set)].length : 0; }

std::vector<PosedTriangle> Poser::At(int set, float time, bool pinned)
{
    // The pose stays in pose_ after this, so a following PlaceOf answers for the same set and
    // time.
    Compute(set, time, pinned);
    return Triangles();
}

// Multiplies the frame's local matrix by those of its parents up to the root, then reads the
// translation from row 3. Call it after Compute to get that pose. A frame at y 10 under a parent
// moved to y 100, neither turned, gives y 110; frame -1 gives the origin.
Vec3 Poser::PlaceOf(int frame) const
{
    Matrix world = models::IdentityMatrix();
    for (int f = frame; f >= 0 && size_t(f) < model_.frames.size(); f = model_.frames[size_t(f)].parent)
        world = models::Multiply(world, pose_.Local(f));
    return {world.m[3][0], world.m[3][1], world.m[3][2]};
}

// Leaves its result in pose_, for Triangles and PlaceOf to read. With pinning it computes twice:
// once to learn where BasePoint stands, then for the set asked for.
void Poser::Compute(int set, float time, bool pinned)
{
    const xfile::ModelData& model = model_;
    models::Pose& pose = pose_;
    // A model without BasePoint gives -1 here, and the pose is then computed as if no pin had been
    // asked for.
    const int basePoint = pinned ? FindFrameNamed(model, "BasePoint") : -1;
    if (pinned_ && basePoint < 0) pose.Build(model);  // a pin lasts: start afresh
    pinned_ = basePoint >= 0;
    if (basePoint >= 0) {
        // As the demo's start-up: BasePoint held where set 4 has it at time 0.
        models::PoseLayer standing;
        const bool animated = size_t(StandingAnimation) < sets_.size();
        if (animated) standing.set = &sets_[size_t(StandingAnimation)];
        pose.Compute(model, &standing, animated ? 1 : 0);
        // Taken after the standing pose is computed and before the pin, and kept as a copy, so the
        // pin gets the standing matrix itself.
        const Matrix held = pose.Local(basePoint);
        pose.Pin(basePoint, held);
    }
    models::PoseLayer layer;
    const bool animated = set >= 0 && sets_.size() > size_t(set);
    if (animated) layer.set = &sets_[size_t(set)];
    layer.time = time;
    // Must come after the pin, so that the requested set moves the rest of the body while
    // BasePoint stays held.
    pose.Compute(model, &layer, animated ? 1 : 0);
}

// Skins on the CPU from the last Compute. Vertices are placed first, mesh by mesh, and then the
// triangles whose three corners were all placed are collected.
std::vector<PosedTriangle> Poser::Triangles() const
{
    const xfile::ModelData& model = model_;
    const models::Pose& pose = pose_;
    std::vector<PosedTriangle> triangles;
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const xfile::Mesh& mesh = model.meshes[m];
        int count = 0;
        const Matrix* matrices = pose.MeshMatrices(int(m), count);
        const size_t n = mesh.positions.size();
        // Needs four bones and four weights per vertex, so 100 vertices need 400 of each; a mesh
        // whose arrays do not match is placed as a rigid one.
        const bool skinned = mesh.Skinned() && mesh.influenceBones.size() == 4 * n &&
                             mesh.influenceWeights.size() == 4 * n;
        const bool normals = mesh.normals.size() == n;
        std::vector<Vec3> positions(n), directions(n, Vec3{0, 0, 0});
        std::vector<bool> placed(n, true);
        for (size_t i = 0; i < n; ++i) {
            if (!skinned) {
                // With no matrix the mesh has no place: its vertices are marked and all its
                // triangles drop out below.
                if (count < 1) {
                    placed[i] = false;
                    continue;
                }
                positions[i] = models::TransformPoint(mesh.positions[i], matrices[0]);
                if (normals) directions[i] = TransformDirection(mesh.normals[i], matrices[0]);
                continue;
            }
            Vec3 p{0, 0, 0}, d{0, 0, 0};
            float total = 0;
            // Linear blend: the vertex is moved by each of its bones and the results are added in
            // proportion to their weights.
            for (int k = 0; k < 4; ++k) {
                const float w = mesh.influenceWeights[4 * i + k];
                const int bone = mesh.influenceBones[4 * i + k];
                // Written as !(w > 0) so that a NaN weight is skipped along with zero and negative
                // ones; a bone past the matrix count is skipped too.
                if (!(w > 0) || bone >= count) continue;
                total += w;
                p = Add(p, Scale(models::TransformPoint(mesh.positions[i], matrices[bone]), w));
                if (normals) d = Add(d, Scale(TransformDirection(mesh.normals[i], matrices[bone]), w));
            }
            // The total only tells whether any bone counted; the blended sum is used as it is, not
            // divided by it.
            placed[i] = total > 0;
            positions[i] = p;
            directions[i] = d;
        }
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
            // Index ranges are tested first, because placed is read with the same indices.
            if (a >= n || b >= n || c >= n || !placed[a] || !placed[b] || !placed[c]) continue;
            PosedTriangle tri;
            tri.p[0] = positions[a];
            tri.p[1] = positions[b];
            tri.p[2] = positions[c];
            // The plain sum of the three, not divided by three: the estimates below use its
            // direction, and its length only to normalise it or to see that it is zero.
            tri.normal = Add(Add(directions[a], directions[b]), directions[c]);
            tri.mesh = int(m);
            triangles.push_back(tri);
        }
    }
    return triangles;
}

Extent ExtentOf(const std::vector<PosedTriangle>& triangles)
{
    Extent e;
    for (const PosedTriangle& t : triangles)
        for (const Vec3& p : t.p) {
            // The first point sets both corners. Starting from the zero defaults would pull the
            // origin in, so a body between y 100 and 900 would seem to start at 0.
            if (e.empty) {
                e.min = e.max = p;
                e.empty = false;
            }
            e.min = {std::fmin(e.min.x, p.x), std::fmin(e.min.y, p.y), std::fmin(e.min.z, p.z)};
            e.max = {std::fmax(e.max.x, p.x), std::fmax(e.max.y, p.y), std::fmax(e.max.z, p.z)};
        }
    return e;
}

// Tries the normals first and the feet second, and returns at the first rule that decides; each
// way out fills in `how`.
FrontEstimate EstimateFront(const std::vector<PosedTriangle>& triangles, bool byFeet)
{
    FrontEstimate front;
    const Extent extent = ExtentOf(triangles);
    if (extent.empty) {
        front.how = "no triangles to tell by";
        return front;
    }
    // An open surface faces where its normals point.
    double area = 0;
    // Each triangle adds a normal as long as its area. Round a closed body these largely cancel,
    // while on a flat card they add up to the whole area.
    Vec3 net{0, 0, 0};
    for (const PosedTriangle& t : triangles) {
        const Vec3 cross = Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0]));
        const double a = Length(cross) / 2;
        area += a;
        const double nl = Length(t.normal);
        // The cross product is twice the area long, so half of it stands in for a missing vertex
        // normal.
        const Vec3 n = nl > 0 ? Scale(t.normal, float(a / nl)) : Scale(cross, 0.5f);
        net = Add(net, n);
    }
    // Only the horizontal part counts. A card of area 2 facing -z nets (0, 0, -2), and 2 is over
    // the limit of 0.5; a sheet lying flat nets nothing here and falls through.
    if (area > 0 && std::hypot(net.x, net.z) > 0.25 * area) {
        front.facing = Dominant(net.x, net.z);
        front.how = "the normals of an open surface";
        return front;
    }
    if (!byFeet) {
        front.how = "not an upright figure, whose feet would tell";
        return front;
    }
    // A closed body faces where its feet point: how far the feet reach
    // out past the shins on each side, front against back.
    const double height = extent.max.y - extent.min.y;
    // Cross-sections at a few heights, so a long triangle (a low-polygon
    // shin has no vertex at shin height) counts where it passes.
    Extent feet, legs;
    // Grows a footprint seen from above; y stays 0 because only the reach along x and z is
    // compared.
    auto extend = [](Extent& slab, double x, double z) {
        if (slab.empty) {
            slab.min = slab.max = {float(x), 0, float(z)};
            slab.empty = false;
        }
        slab.min = {std::fmin(slab.min.x, float(x)), 0, std::fmin(slab.min.z, float(z))};
        slab.max = {std::fmax(slab.max.x, float(x)), 0, std::fmax(slab.max.z, float(z))};
    };
    const double feetLevels[] = {0.005, 0.02, 0.04, 0.06, 0.08};
    const double legsLevels[] = {0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45};
    for (const PosedTriangle& t : triangles)
        for (int e = 0; e < 3; ++e) {
            const Vec3 a = t.p[e], b = t.p[(e + 1) % 3];
            auto cut = [&](Extent& slab, double level) {
                const double y = extent.min.y + level * height;
                // A positive product means both ends lie on the same side of the level. Level
                // edges are left out too, as the division below would be by zero.
                if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) return;
                // Share of the way from a to b: an edge from y 0 to y 400 meets y 120 at f = 0.3.
                const double f = (y - a.y) / (double(b.y) - a.y);
                extend(slab, a.x + f * (b.x - a.x), a.z + f * (b.z - a.z));
            };
            for (double level : feetLevels) cut(feet, level);
            for (double level : legsLevels) cut(legs, level);
            if (a.y - extent.min.y <= 0.08 * height) extend(feet, a.x, a.z);  // soles lie flat at the bottom
        }
    if (!feet.empty && !legs.empty) {
        // Reach toward +x and +z minus reach toward -x and -z.
        const double dx = (feet.max.x - legs.max.x) - (legs.min.x - feet.min.x);
        // With feet from z -150 to 60 and legs from -50 to 50, dz = (60 - 50) - (-50 + 150) = -90,
        // so the front is -z.
        const double dz = (feet.max.z - legs.max.z) - (legs.min.z - feet.min.z);
        const double major = std::fmax(std::fabs(dx), std::fabs(dz)), minor = std::fmin(std::fabs(dx), std::fabs(dz));
        // Must precede the plain test, which would accept the same lead. For a height of 800,
        // leads of 30 and 25 are diagonal since 30 < 37.5; 30 and 15 are not.
        if (major >= 0.01 * height && major < 1.5 * minor) {
            front.how = "its feet reach out diagonally, between two axes";
            return front;
        }
        if (major >= 0.01 * height) {
            front.facing = Dominant(dx, dz);
            front.how = "where the feet point";
            return front;
        }
    }
    // Also reached when no edge or vertex fell into the feet or legs levels.
    front.how = "it looks alike from the front and the back";
    return front;
}

// Sorts area by whether the geometric normal agrees with the vertex normal: 3 units agreeing and 1
// disagreeing give 0.75. The volume is tried only when no triangle with both area and a normal was
// found.
WindingEstimate EstimateWinding(const std::vector<PosedTriangle>& triangles)
{
    WindingEstimate winding;
    double agree = 0, disagree = 0;
    for (const PosedTriangle& t : triangles) {
        if (Length(t.normal) == 0) continue;
        const Vec3 cross = Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0]));
        const double a = Length(cross) / 2;
        (Dot(cross, t.normal) >= 0 ? agree : disagree) += a;
    }
    if (agree + disagree > 0) {
        winding.known = true;
        winding.clockwise = agree / (agree + disagree);
        winding.how = "against the vertex normals";
        return winding;
    }
    // Without normals: a closed surface wound clockwise (outward) encloses a positive volume.
    const Extent extent = ExtentOf(triangles);
    if (extent.empty) return winding;
    // Each triangle forms a tetrahedron with this point. The signed sum is the same for any point
    // when the surface is closed; the centre keeps the numbers small.
    const Vec3 centre = Scale(Add(extent.min, extent.max), 0.5f);
    double volume = 0;
    for (const PosedTriangle& t : triangles)
        volume += Dot(Sub(t.p[0], centre), Cross(Sub(t.p[1], centre), Sub(t.p[2], centre))) / 6;
    const Vec3 size = extent.Size();
    // Compared with the bounding box, so that an open or nearly flat surface with a small leftover
    // volume stays unknown.
    if (std::fabs(volume) > 0.05 * double(size.x) * size.y * size.z && volume != 0) {
        winding.known = true;
        winding.clockwise = volume > 0 ? 1 : 0;
        winding.how = "by the volume it encloses";
    }
    return winding;
}

// A bone with no frame is skipped, and a frame that moves several meshes appears several times,
// which the callers here can bear.
std::vector<int> HeldFrames(const xfile::ModelData& model)
{
    std::vector<int> held;
    for (const xfile::Mesh& mesh : model.meshes)
        for (const xfile::SkinBone& bone : mesh.bones)
            if (bone.frame >= 0) held.push_back(bone.frame);
    if (held.empty())
        for (const xfile::Mesh& mesh : model.meshes)
            if (mesh.frame >= 0) held.push_back(mesh.frame);
    return held;
}

// Starts at the first held frame and climbs until it is above the next one, for each in turn. Two
// hands under one chest end at the chest; frames in separate trees climb past the root and give
// -1, which then stays.
int SkeletonRoot(const xfile::ModelData& model)
{
    const std::vector<int> held = HeldFrames(model);
    int root = held.empty() ? -1 : held[0];
    for (int f : held)
        while (root >= 0 && !IsAncestor(model, root, f)) root = model.frames[size_t(root)].parent;
    return root;
}

bool IsAncestor(const xfile::ModelData& model, int ancestor, int frame)
{
    // Starts at the frame itself, so a frame counts as its own ancestor; a root's parent of -1
    // ends the walk.
    for (int f = frame; f >= 0 && size_t(f) < model.frames.size(); f = model.frames[size_t(f)].parent)
        if (f == ancestor) return true;
    return false;
}

// Exact, case-sensitive match; of several frames with the same name the first in file order wins.
int FindFrameNamed(const xfile::ModelData& model, const std::string& name)
{
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].name == name) return int(i);
    return -1;
}

}  // namespace character_model
