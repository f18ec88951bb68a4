// standing_shape.h: the character as the demo first shows it, measured.
//
// The demo attaches animation set 4 at time 0 and draws; this poses the model
// the same way through the library's own pose code and skins every vertex on
// the CPU, then reads off what the demo's rules are about: the extent, where
// the front points and how the faces are wound. Pure: no files, no GL.
#pragma once

#include <string>
#include <vector>

#include "Platform.h"
#include "character_motion.h"  // MovingAnimation, StandingAnimation, AnimationStep
#include "models/animation_sampling.h"
#include "models/pose.h"
#include "xfile/model_data.h"

namespace character_model {

// The animation indices the demo plays and how fast it plays them are the
// demo's own constants (demo/character_motion.h).
constexpr int DemoFramesPerSecond = 60;
// What the demo's camera is placed for (demo/main.cpp).
constexpr float IntendedHeight = 800;
const Vec3 DemoCamera = {0, 1200, -2000};
const Vec3 DemoCameraTarget = {0, 400, 0};
constexpr float DemoNear = 16, DemoFar = 5000;

struct PosedTriangle {
    Vec3 p[3];
    Vec3 normal;       // the mean of its vertex normals (zero when the mesh has none)
    int mesh = 0;      // the mesh it belongs to
};

struct Extent {
    Vec3 min{0, 0, 0}, max{0, 0, 0};
    bool empty = true;
    Vec3 Size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
};

// The triangles of every mesh posed by set 4 at time 0 (the file pose when
// there is no set 4). Vertices no bone weights are left out (the demo draws
// them at the origin), and so are their triangles.
std::vector<PosedTriangle> PoseStanding(const xfile::ModelData& model);
// The same for animation set `set` at `time` ticks (the file pose when the model has no such set).
std::vector<PosedTriangle> PoseAt(const xfile::ModelData& model, int set, float time);

// Poses one model many times, prepared once.
class Poser {
public:
    explicit Poser(const xfile::ModelData& model);
    // Set `set` at `time`; `pinned`: BasePoint held where set 4 has it at
    // time 0, as the demo holds it (travel put there then runs in place).
    std::vector<PosedTriangle> At(int set, float time, bool pinned = false);
    float Length(int set) const;  // 0 when there is no such set
    // The same in parts: the pose, then its triangles or where a frame is in it.
    void Compute(int set, float time, bool pinned = false);
    std::vector<PosedTriangle> Triangles() const;
    Vec3 PlaceOf(int frame) const;

private:
    const xfile::ModelData& model_;
    std::vector<models::PreparedSet> sets_;
    models::Pose pose_;
    bool pinned_ = false;
};

Extent ExtentOf(const std::vector<PosedTriangle>& triangles);

// A direction along one of the horizontal axes, or none.
enum class Facing { MinusZ, PlusZ, MinusX, PlusX, Unknown };
const char* FacingName(Facing facing);  // "-z", "+z", "-x", "+x", "unknown"

// Which way the front points, by a documented rule of thumb:
// - an open surface (its area-weighted normals add up to more than a quarter
//   of its area; a card, a flat figure) faces where its normals point, read
//   from the vertex normals when there are any, so a wrong winding does not
//   turn it round;
// - a closed body faces where its feet point: toes reach further out in
//   front of the shins than heels reach out behind them, so the side on
//   which the lowest 8 % of the height reaches furthest past the part
//   between 15 % and 45 % is the front;
// - Unknown when neither gives a lead of at least 1 % of the height along
//   one axis (a box, a cylinder: it looks the same from the front and the
//   back), or the lead is diagonal (the larger component under 1.5 times the
//   smaller).
struct FrontEstimate {
    Facing facing = Facing::Unknown;
    std::string how;  // which rule decided, for the report
};
// `byFeet` false: only the open-surface rule (the feet rule holds for a
// figure standing upright on them alone).
FrontEstimate EstimateFront(const std::vector<PosedTriangle>& triangles, bool byFeet = true);

// How the faces are wound, by area: against the vertex normals when the mesh
// has them (a front face's cross(p1 - p0, p2 - p0) points the way its
// normals do), else by the sign of the enclosed volume.
struct WindingEstimate {
    double clockwise = 0;         // share of the area wound clockwise (by volume: 1 or 0)
    bool known = false;           // false: no normals and no enclosed volume to tell by
    std::string how;
};
WindingEstimate EstimateWinding(const std::vector<PosedTriangle>& triangles);

// The frames that move the meshes: the skinned bones, or the meshes' own
// frames when nothing is skinned (what BasePoint must be above).
std::vector<int> HeldFrames(const xfile::ModelData& model);
// The lowest frame above (or at) all of them: where a skeleton's travel
// shows; -1 for none.
int SkeletonRoot(const xfile::ModelData& model);

// True when `ancestor` is `frame` or above it.
bool IsAncestor(const xfile::ModelData& model, int ancestor, int frame);
int FindFrameNamed(const xfile::ModelData& model, const std::string& name);  // -1 when none

}  // namespace character_model
