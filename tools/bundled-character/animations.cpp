// animations.cpp: walk and run as parametric gaits, jump and wave as keyed
// curves, stand as slow periodic sway. Legs are placed with the leg solver,
// so a planted foot stays exactly where it was put.
//
// The gaits are authored in BasePoint's space while BasePoint itself travels
// toward the front at the gait's speed: a planted foot moves backward in
// that space at exactly the travel speed, so in the world it stands still.
#include "animations.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace bundled_character {
namespace {

constexpr double Pi = 3.14159265358979323846;
const glm::dvec3 XAxis(1, 0, 0), ZAxis(0, 0, 1);

// Hips height and foot spacing of the relaxed stance all still clips share.
constexpr double NeutralHipsY = 392.0;
constexpr double NeutralFootX = 50.0;

// A smooth curve through (frame, value) keys: cubic Hermite with tangents
// from the neighbours, flat at the first and last key, constant outside.
double Keyed(std::initializer_list<std::pair<double, double>> keyList, double f)
{
    const std::pair<double, double>* k = keyList.begin();
    const size_t n = keyList.size();
    if (f <= k[0].first) return k[0].second;
    if (f >= k[n - 1].first) return k[n - 1].second;
    size_t i = 0;
    while (f > k[i + 1].first) ++i;
    auto tangent = [&](size_t j) {
        if (j == 0 || j == n - 1) return 0.0;
        return (k[j + 1].second - k[j - 1].second) / (k[j + 1].first - k[j - 1].first);
    };
    const double span = k[i + 1].first - k[i].first;
    const double t = (f - k[i].first) / span;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * k[i].second + (t3 - 2 * t2 + t) * span * tangent(i) +
           (-2 * t3 + 3 * t2) * k[i + 1].second + (t3 - t2) * span * tangent(i + 1);
}

// How far the ankle must rise for the foot, pitched toes-down by `pitch`
// (negative), to pivot on the ball of the foot instead of sinking into the
// ground.
double BallPivotLift(double pitch)
{
    const double back = 45.0, down = AnkleHeight;  // ball of the foot from the ankle
    const double ballY = -down * std::cos(pitch) + back * std::sin(pitch);
    return std::max(0.0, -ballY - down);
}

// Arms hanging relaxed: a little forward, elbows slightly bent.
void RelaxedArms(Pose& pose, double leftSwing, double rightSwing, double leftElbow, double rightElbow)
{
    pose.rotation[LeftUpperArm] = AxisAngle(XAxis, leftSwing) * AxisAngle(ZAxis, -0.04);
    pose.rotation[RightUpperArm] = AxisAngle(XAxis, rightSwing) * AxisAngle(ZAxis, 0.04);
    pose.rotation[LeftForearm] = AxisAngle(XAxis, leftElbow);
    pose.rotation[RightForearm] = AxisAngle(XAxis, rightElbow);
}

// A walk or a run, one number per aspect of the motion; lengths in model
// units, angles in radians.
struct Gait {
    int frames = 0;               // cycle length
    double speed = 0;             // travel per frame
    double duty = 0;              // share of the cycle a foot is on the ground
    double hipsDrop = 0;          // hips lower than at rest, so the legs are never straight
    double bob = 0;               // hips rise and fall, twice a cycle
    bool lowAtMidStance = false;  // running dips on the planted leg, walking vaults over it
    double lift = 0;              // swing foot height
    double footX = 0;             // half the track width
    double armSwing = 0;          // upper arms' swing either way
    double armForward = 0;        // upper arms' mean angle forward
    double elbow = 0;             // elbows' mean bend
    double elbowSwing = 0;        // elbows' bend either way, with the arm's swing
    double lean = 0;              // the spine's forward lean
    double pelvisYaw = 0;         // the pelvis's turn with the forward leg
    double chestYaw = 0;          // the chest's turn against the pelvis
    double toeDown = 0;           // the swing foot's pitch toes-down
    double sway = 0;              // hips side to side, over the planted foot
};

// The gaits, one a row, the columns being Gait's fields in order. The run
// travels the program's step a frame, so its planted foot stands still.
//                     frames speed            duty  hipsDrop bob lowAtMidStance lift footX armSwing armForward elbow elbowSwing lean  pelvisYaw chestYaw toeDown sway
const Gait WalkGait = {64,    5.0,             0.60, 20,      5,  false,         32,  46,   0.32,    0.04,      0.22, 0.12,      0.03, 0.08,     0.06,    0.45,   6};
const Gait RunGait  = {40,    RunStepPerFrame, 0.34, 22,      12, true,          120, 40,   0.62,    -0.08,     1.55, 0.22,      0.16, 0.12,     0.10,    0.65,   4};

bool GaitPose(const Gait& g, double f, Pose& pose, std::string& error)
{
    pose = RestPose();
    const double p = f / g.frames;
    const double w = 2 * Pi * p;
    const double midStance = Pi * g.duty;  // the right foot's, in radians of w

    const double bobWave = std::cos(2 * (w - midStance));
    const double hipsY = 400 - g.hipsDrop + (g.lowAtMidStance ? -g.bob : g.bob) * bobWave;
    const double hipsX = -g.sway * std::cos(w - midStance);  // over the planted foot
    pose.translation[Hips] = {hipsX, hipsY, 0};
    // The pelvis turns with the forward leg (the right at w = 0), the chest against it.
    const double pelvisYaw = -g.pelvisYaw * std::cos(w);
    const double twist = 0.5 * (g.pelvisYaw + g.chestYaw) * std::cos(w);
    pose.rotation[Hips] = Euler(0, pelvisYaw, 0);
    pose.rotation[Spine] = Euler(-g.lean, twist, 0);
    pose.rotation[Chest] = Euler(-0.3 * g.lean, twist, 0);
    const double headYaw = -0.5 * g.chestYaw * std::cos(w);
    pose.rotation[Neck] = Euler(0.6 * g.lean, headYaw, 0);
    pose.rotation[Head] = Euler(0.7 * g.lean + 0.02 * bobWave, headYaw, 0);

    // Arms swing against the legs: the left forward when the right leg is.
    const double c = std::cos(w);
    RelaxedArms(pose, g.armForward + g.armSwing * c, g.armForward - g.armSwing * c, g.elbow + g.elbowSwing * c,
                g.elbow - g.elbowSwing * c);
    pose.rotation[LeftHand] = AxisAngle(XAxis, 0.1);
    pose.rotation[RightHand] = AxisAngle(XAxis, 0.1);

    const double stanceFrames = g.duty * g.frames;
    const double swingFrames = g.frames - stanceFrames;
    const double travel = g.speed * stanceFrames;  // how far a planted foot goes back
    for (int leg = 0; leg < 2; ++leg) {
        const bool left = leg == 1;
        const double q = std::fmod(p + (left ? 0.5 : 0.0), 1.0);  // the right foot lands at p = 0
        glm::dvec3 ankle(left ? g.footX : -g.footX, AnkleHeight, 0);
        double pitch = 0;
        if (q < g.duty) {
            // Planted: moving back at exactly the travel speed.
            ankle.z = -0.5 * travel + g.speed * q * g.frames;
        } else {
            // Swinging forward: leaves and lands with the planted foot's velocity.
            const double u = (q - g.duty) / (1 - g.duty);
            const double u2 = u * u, u3 = u2 * u;
            const double m = g.speed * swingFrames;
            ankle.z = (2 * u3 - 3 * u2 + 1) * 0.5 * travel + (u3 - 2 * u2 + u) * m +
                      (-2 * u3 + 3 * u2) * -0.5 * travel + (u3 - u2) * m;
            const double rise = std::sin(Pi * std::pow(u, 0.8));
            ankle.y += g.lift * rise * rise;
            pitch = -g.toeDown * std::sin(Pi * u) * (1 - u);
        }
        if (!PlaceLeg(pose, left, ankle, pitch)) {
            error = std::string(left ? "the left" : "the right") + " foot is out of reach";
            return false;
        }
    }
    return true;
}

// The relaxed stance, with offsets for the still clips to animate.
struct StillControls {
    double hipsX = 0, hipsY = 0, hipsZ = 0, hipsRoll = 0;
    double spinePitch = 0, spineRoll = 0, chestPitch = 0, neckPitch = 0, headPitch = 0, headYaw = 0, headRoll = 0;
    double armSwing = 0, armOut = 0, elbow = 0.12;
    double ankleLift = 0, ankleZ = 0, footPitch = 0;
};

bool StillPose(const StillControls& c, Pose& pose, std::string& error)
{
    pose = RestPose();
    pose.translation[Hips] = {c.hipsX, NeutralHipsY + c.hipsY, c.hipsZ};
    pose.rotation[Hips] = Euler(0, 0, c.hipsRoll);
    pose.rotation[Spine] = Euler(c.spinePitch, 0, c.spineRoll - 0.5 * c.hipsRoll);
    pose.rotation[Chest] = Euler(c.chestPitch, 0, -0.3 * c.hipsRoll);
    pose.rotation[Neck] = Euler(c.neckPitch, 0.4 * c.headYaw, 0);
    pose.rotation[Head] = Euler(c.headPitch, 0.6 * c.headYaw, c.headRoll);
    RelaxedArms(pose, 0.03 + c.armSwing, 0.03 + c.armSwing, c.elbow, c.elbow);
    pose.rotation[LeftUpperArm] = AxisAngle(ZAxis, c.armOut) * pose.rotation[LeftUpperArm];
    pose.rotation[RightUpperArm] = AxisAngle(ZAxis, -c.armOut) * pose.rotation[RightUpperArm];
    for (int leg = 0; leg < 2; ++leg) {
        const bool left = leg == 1;
        const glm::dvec3 ankle(left ? NeutralFootX : -NeutralFootX, AnkleHeight + c.ankleLift, c.ankleZ);
        if (!PlaceLeg(pose, left, ankle, c.footPitch)) {
            error = std::string(left ? "the left" : "the right") + " foot is out of reach";
            return false;
        }
    }
    return true;
}

// Breathing and a slow shift of weight from foot to foot; every wave fits a
// whole number of times into the clip, so it loops without a seam.
StillControls Idle(double f, int frames)
{
    const double breath = std::sin(2 * Pi * f / (frames / 2.0));
    const double shift = std::sin(2 * Pi * f / frames);
    const double glance = std::sin(2 * Pi * f / frames + 0.6) - std::sin(0.6);
    StillControls c;
    c.hipsX = 7.0 * shift;
    c.hipsY = -1.0 * breath - 1.5 * std::fabs(shift);
    c.hipsRoll = 0.025 * shift;
    c.spinePitch = 0.008 * breath;
    c.chestPitch = 0.022 * breath;
    c.neckPitch = -0.01 * breath;
    c.headPitch = -0.012 * breath;
    c.headYaw = 0.10 * glance;
    c.headRoll = -0.02 * shift;
    c.armOut = 0.025 * breath;
    c.armSwing = 0.015 * std::sin(2 * Pi * f / (frames / 2.0) - 0.8) - 0.015 * std::sin(-0.8);
    return c;
}

bool JumpPose(double f, Pose& pose, std::string& error)
{
    StillControls c;
    c.hipsY = Keyed({{0, 0}, {6, 0}, {22, -75}, {26, -68}, {31, 0}, {41, 118}, {51, 0}, {57, -58}, {70, -8},
                     {78, 0}, {84, 0}}, f);
    c.hipsZ = Keyed({{0, 0}, {6, 0}, {22, 20}, {28, 6}, {31, 0}, {51, 0}, {57, 14}, {72, 0}, {84, 0}}, f);
    c.spinePitch = Keyed({{0, 0}, {6, 0}, {22, -0.42}, {28, -0.12}, {33, 0.05}, {41, 0.0}, {50, -0.08},
                          {57, -0.32}, {72, -0.03}, {84, 0}}, f);
    c.headPitch = -0.6 * c.spinePitch;
    c.armSwing = Keyed({{0, 0}, {8, 0.12}, {22, -0.85}, {31, 2.3}, {41, 2.55}, {51, 0.9}, {57, 0.15},
                        {70, -0.05}, {84, 0}}, f);
    c.armOut = Keyed({{0, 0}, {22, 0.05}, {31, 0.15}, {41, 0.25}, {51, 0.1}, {84, 0}}, f);
    c.elbow = Keyed({{0, 0.12}, {22, 0.3}, {31, 0.25}, {41, 0.35}, {57, 0.5}, {84, 0.12}}, f);
    // Heels rise as the legs push off, the feet tuck up in the air.
    c.footPitch = Keyed({{0, 0}, {24, 0}, {30, -0.5}, {34, -0.35}, {46, -0.2}, {50.5, 0}, {84, 0}}, f);
    const double airborne = f > 31 && f < 51 ? c.hipsY : 0;  // the feet leave the ground with the body
    const double tuck = Keyed({{0, 0}, {31, 0}, {36, 28}, {41, 36}, {46, 28}, {51, 0}, {84, 0}}, f);
    c.ankleLift = airborne + tuck + BallPivotLift(c.footPitch);
    c.ankleZ = Keyed({{0, 0}, {31, 0}, {41, -14}, {51, 0}, {84, 0}}, f);
    return StillPose(c, pose, error);
}

bool WavePose(double f, int frames, Pose& pose, std::string& error)
{
    StillControls c = Idle(f, frames);
    const double up = Keyed({{0, 0}, {6, 0}, {24, 1}, {96, 1}, {114, 0}, {120, 0}}, f);
    c.spineRoll = 0.05 * up;
    c.headRoll = 0.07 * up;
    c.headYaw = -0.12 * up;
    if (!StillPose(c, pose, error)) return false;
    // The right arm (toward -X) lifts out to the side, the forearm stands up
    // and swings from the elbow three times.
    const double wave = std::sin(2 * Pi * 3 * std::clamp((f - 24) / 72.0, 0.0, 1.0));
    pose.rotation[RightUpperArm] = AxisAngle(XAxis, -0.35 * up) * AxisAngle(ZAxis, -1.6 * up) *
                                   pose.rotation[RightUpperArm];
    pose.rotation[RightForearm] = AxisAngle(ZAxis, up * (-0.85 + 0.4 * wave)) * AxisAngle(XAxis, 0.12 * (1 - up));
    pose.rotation[RightHand] = AxisAngle(ZAxis, up * 0.15 * wave);
    return true;
}

using PoseFn = bool (*)(double f, int frames, Pose& pose, std::string& error);

bool Sample(Clip& clip, PoseFn fn, std::string& error)
{
    clip.poses.resize(static_cast<size_t>(clip.frames) + 1);
    for (int f = 0; f < clip.frames; ++f)
        if (!fn(f, clip.frames, clip.poses[static_cast<size_t>(f)], error)) {
            error = clip.name + " at frame " + std::to_string(f) + ": " + error;
            return false;
        }
    // The loop closes on itself exactly: the pose at the length is the first.
    clip.poses.back() = clip.poses.front();
    return true;
}

}  // namespace

bool BuildClips(std::vector<Clip>& clips, std::string& error)
{
    clips.clear();
    clips.push_back({"Walk", WalkGait.frames, WalkGait.speed, {}});
    clips.push_back({"Run", RunGait.frames, RunGait.speed, {}});
    clips.push_back({"Jump", 84, 0, {}});
    clips.push_back({"Wave", 120, 0, {}});
    clips.push_back({"Stand", 240, 0, {}});
    const PoseFn fns[] = {
        [](double f, int, Pose& p, std::string& e) { return GaitPose(WalkGait, f, p, e); },
        [](double f, int, Pose& p, std::string& e) { return GaitPose(RunGait, f, p, e); },
        [](double f, int, Pose& p, std::string& e) { return JumpPose(f, p, e); },
        [](double f, int n, Pose& p, std::string& e) { return WavePose(f, n, p, e); },
        [](double f, int n, Pose& p, std::string& e) { return StillPose(Idle(f, n), p, e); },
    };
    for (size_t i = 0; i < clips.size(); ++i)
        if (!Sample(clips[i], fns[i], error)) return false;
    return true;
}

}  // namespace bundled_character
