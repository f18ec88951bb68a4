// skeleton.h: the character's bones, their rest layout, and the forward and
// inverse kinematics the animations are authored with.
//
// Internally everything is column-vector maths (p' = R p + t, world = parent *
// local) in the file's own coordinates: +X the character's left, +Y up, the
// character's front along -Z. Conversion to the file's row-vector matrices
// and its w,x,y,z rotation keys happens once, in character.cpp.
#pragma once

#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace bundled_character {

enum Bone : int {
    BasePoint,  // the root, carries the travel of the moving animations
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftForearm,
    LeftHand,
    RightUpperArm,
    RightForearm,
    RightHand,
    LeftThigh,
    LeftShin,
    LeftFoot,
    RightThigh,
    RightShin,
    RightFoot,
    BoneCount
};

const char* BoneName(int bone);
int BoneParent(int bone);
// Rest (bind) position of the bone's joint in model space. Rest rotations
// are all identity, so a bone's rest world matrix is a pure translation.
glm::dvec3 RestJoint(int bone);

// Body measurements the mesh and the animations share.
constexpr double ThighLength = 170.0;
constexpr double ShinLength = 170.0;
constexpr double AnkleHeight = 45.0;  // ankle joint above the sole at rest
constexpr double ArmSlant = 0.17;     // rest arms hang this many radians out from vertical
constexpr double UpperArmLength = 130.0;
constexpr double ForearmLength = 120.0;

struct Pose {
    std::array<glm::dquat, BoneCount> rotation;   // local rotation
    std::array<glm::dvec3, BoneCount> translation;  // local translation
};

// Every bone at rest: identity rotations, rest offsets from the parent joint.
Pose RestPose();

struct WorldPose {
    std::array<glm::dquat, BoneCount> rotation;
    std::array<glm::dvec3, BoneCount> position;
};
WorldPose Evaluate(const Pose& pose);

// Rotation about an axis by an angle in radians (right-hand rule in the
// coordinate numbers: +angle about X swings a hanging limb toward -Z).
glm::dquat AxisAngle(const glm::dvec3& axis, double angle);
// Euler helper: pitch about X, then yaw about Y, then roll about Z applied
// on top: R = Rz(roll) * Ry(yaw) * Rx(pitch).
glm::dquat Euler(double pitch, double yaw, double roll);

// Places a leg: thigh, shin and foot rotations so that the ankle lands on
// `ankle` (model space) with the knee bending toward the front, and the foot
// pitched by `footPitch` radians about X (positive lifts the toes) and level
// otherwise. Needs the pose's bones above the thigh already set. Returns
// false when the ankle is out of the leg's reach.
bool PlaceLeg(Pose& pose, bool left, const glm::dvec3& ankle, double footPitch);

}  // namespace bundled_character
