// skeleton.cpp: bone table, forward kinematics and the two-bone leg solver.
#include "skeleton.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace bundled_character {
namespace {

// Holds the bone hierarchy and its rest layout, turns a pose of parent-relative rotations and
// offsets into model-space joints, and solves a leg from a wanted ankle position. Parents stand
// before their children in the table, which lets Evaluate finish in one forward pass. PlaceLeg
// runs Evaluate itself to find the hip, so the bones above the thigh must be set first; it then
// overwrites the leg's three rotations and leaves the translations alone.
struct BoneInfo {
    const char* name;
    int parent;
};

// The Bone value is the index, so rows must keep the enum's order, and a new bone must come after
// its parent in both.
const BoneInfo Bones[BoneCount] = {
    {"BasePoint", -1},     {"Hips", BasePoint},        {"Spine", Hips},
    {"Chest", Spine},      {"Neck", Chest},            {"Head", Neck},
    {"LeftUpperArm", Chest}, {"LeftForearm", LeftUpperArm}, {"LeftHand", LeftForearm},
    {"RightUpperArm", Chest}, {"RightForearm", RightUpperArm}, {"RightHand", RightForearm},
    {"LeftThigh", Hips},   {"LeftShin", LeftThigh},    {"LeftFoot", LeftShin},
    {"RightThigh", Hips},  {"RightShin", RightThigh},  {"RightFoot", RightShin},
};

glm::dvec3 ArmDirection(double side)
{
    // A unit vector: side 1 gives about (0.169, -0.986, 0), so the left hand, 250 along it from
    // the shoulder, rests near (142.3, 378.6, 0). Side -1 mirrors x.
    return {side * std::sin(ArmSlant), -std::cos(ArmSlant), 0.0};
}

}  // namespace

const char* BoneName(int bone) { return Bones[bone].name; }
int BoneParent(int bone) { return Bones[bone].parent; }

glm::dvec3 RestJoint(int bone)
{
    const glm::dvec3 leftShoulder(100, 625, 0), rightShoulder(-100, 625, 0);
    switch (bone) {
    case BasePoint: return {0, 0, 0};
    case Hips: return {0, 400, 0};
    case Spine: return {0, 470, 0};
    case Chest: return {0, 560, 0};
    case Neck: return {0, 650, 0};
    case Head: return {0, 690, 0};
    case LeftUpperArm: return leftShoulder;
    case LeftForearm: return leftShoulder + UpperArmLength * ArmDirection(1);
    case LeftHand: return leftShoulder + (UpperArmLength + ForearmLength) * ArmDirection(1);
    case RightUpperArm: return rightShoulder;
    case RightForearm: return rightShoulder + UpperArmLength * ArmDirection(-1);
    case RightHand: return rightShoulder + (UpperArmLength + ForearmLength) * ArmDirection(-1);
    case LeftThigh: return {48, AnkleHeight + ShinLength + ThighLength, 0};
    case LeftShin: return {48, AnkleHeight + ShinLength, 0};
    case LeftFoot: return {48, AnkleHeight, 0};
    case RightThigh: return {-48, AnkleHeight + ShinLength + ThighLength, 0};
    case RightShin: return {-48, AnkleHeight + ShinLength, 0};
    case RightFoot: return {-48, AnkleHeight, 0};
    default: return {0, 0, 0};
    }
}

Pose RestPose()
{
    Pose pose;
    for (int b = 0; b < BoneCount; ++b) {
        pose.rotation[b] = glm::dquat(1, 0, 0, 0);
        const int parent = BoneParent(b);
        // Plain subtraction is enough because no rest rotation turns the parent's axes: Chest gets
        // (0, 560 - 470, 0) = (0, 90, 0).
        pose.translation[b] = parent < 0 ? RestJoint(b) : RestJoint(b) - RestJoint(parent);
    }
    return pose;
}

WorldPose Evaluate(const Pose& pose)
{
    WorldPose world;
    for (int b = 0; b < BoneCount; ++b) {
        const int parent = BoneParent(b);
        if (parent < 0) {
            world.rotation[b] = pose.rotation[b];
            world.position[b] = pose.translation[b];
        } else {
            // Normalizing keeps rounding from building up down the chain. The offset below is
            // turned by the parent's rotation alone, so a bone's own rotation moves its children
            // but not its own joint.
            world.rotation[b] = glm::normalize(world.rotation[parent] * pose.rotation[b]);
            world.position[b] = world.position[parent] + world.rotation[parent] * pose.translation[b];
        }
    }
    return world;
}

glm::dquat AxisAngle(const glm::dvec3& axis, double angle)
{
    return glm::angleAxis(angle, glm::normalize(axis));
}

glm::dquat Euler(double pitch, double yaw, double roll)
{
    return AxisAngle({0, 0, 1}, roll) * AxisAngle({0, 1, 0}, yaw) * AxisAngle({1, 0, 0}, pitch);
}

bool PlaceLeg(Pose& pose, bool left, const glm::dvec3& ankle, double footPitch)
{
    const int thigh = left ? LeftThigh : RightThigh;
    const int shin = left ? LeftShin : RightShin;
    const int foot = left ? LeftFoot : RightFoot;

    const WorldPose world = Evaluate(pose);
    const glm::dquat hipsRotation = world.rotation[Hips];
    const glm::dvec3 hip = world.position[thigh];

    const glm::dvec3 reach = ankle - hip;
    const double d = glm::length(reach);
    const double l1 = ThighLength, l2 = ShinLength;
    // The limit is 0.995 * 340 = 338.3, so even the straight rest leg, 340 long, is refused: the
    // hips must come down or the ankle up. The pose is still untouched here.
    if (d >= 0.995 * (l1 + l2) || d < 1e-6) return false;
    const glm::dvec3 dir = reach / d;
    // The knee bends toward the front (-Z), kept square to the leg line.
    glm::dvec3 front(0, 0, -1);
    glm::dvec3 perp = front - glm::dot(front, dir) * dir;
    perp = glm::normalize(perp);
    // Law of cosines for the angle at the hip. With d = 300 the cosine is 90000 / 102000 = 0.882,
    // which puts the knee 150 along the leg line and 80 in front of it.
    const double cosHip = (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d);
    const double hipAngle = std::acos(glm::clamp(cosHip, -1.0, 1.0));
    const glm::dvec3 knee = hip + l1 * (std::cos(hipAngle) * dir + std::sin(hipAngle) * perp);
    const glm::dvec3 side = glm::normalize(glm::cross(dir, perp));  // the knee's hinge axis

    // A bone's rest frame maps side (1,0,0), down (0,-1,0), front (0,0,-1).
    auto frameRotation = [&](const glm::dvec3& down) {
        // Thigh and shin share the same side axis, so the knee turns as a pure hinge. The matrix
        // columns are where local X, Y and Z go; down and front are -Y and -Z, hence the minus
        // signs.
        const glm::dvec3 frontAxis = glm::cross(side, down);
        return glm::quat_cast(glm::dmat3(side, -down, -frontAxis));
    };
    const glm::dquat thighWorld = frameRotation(glm::normalize(knee - hip));
    const glm::dquat shinWorld = frameRotation(glm::normalize(ankle - knee));
    // Set in model space, so the sole's tilt does not depend on how the hips or the leg are
    // turned.
    const glm::dquat footWorld = AxisAngle({1, 0, 0}, footPitch);

    // Local rotation is the inverse of the parent's world rotation times the bone's own. Shin and
    // foot use the new rotations from above, since those in `world` predate the solve.
    pose.rotation[thigh] = glm::normalize(glm::inverse(hipsRotation) * thighWorld);
    pose.rotation[shin] = glm::normalize(glm::inverse(thighWorld) * shinWorld);
    pose.rotation[foot] = glm::normalize(glm::inverse(shinWorld) * footWorld);
    return true;
}

}  // namespace bundled_character
