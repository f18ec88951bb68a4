// camera.h: the camera and placement maths, pure and testable without GL.
//
// The picture is the one Direct3D gives for the same numbers: a left-handed
// world (X right, Y up, Z away from the viewer), a left-handed look-at and a
// left-handed perspective projection. Direct3D writes these as row-vector
// matrices (v' = v * M); the functions here return their transposes, the
// column-vector matrices glm and GLSL multiply as M * v, so that
//     clip = Projection * View * World * v
// is the same product as Direct3D's v * World * View * Projection.
// The one difference is depth: Direct3D's clip z runs over [0, w], OpenGL's
// over [-w, w]; the projection here maps near to -w and far to +w, so x, y
// and the depth order (and therefore the picture) are unchanged.
#pragma once

#include <glm/glm.hpp>

#include "Platform.h"

namespace render {

struct Camera {
    glm::vec3 position;
    glm::vec3 target;
    float verticalFov;  // radians
    float nearZ;
    float farZ;
};

// What selecting the back buffer resets the camera to: 60 degrees vertical
// field of view, looking from 1000 units in front of the origin (-Z) at the
// origin, clipping at 10 and 10000 units.
Camera DefaultCamera();

// A look-at needs a direction that is not zero and not along world Y (the up
// direction would be undefined); false for such a pair, or non-finite values.
bool IsValidLookAt(glm::vec3 position, glm::vec3 target);
// Whether near and far make a perspective projection: 0 < near < far, finite.
bool IsValidNearFar(float nearZ, float farZ);

// Direct3D's LookAtLH with up = world Y, transposed.
glm::mat4 LookAtLH(glm::vec3 position, glm::vec3 target);
// Direct3D's PerspectiveFovLH (aspect = width / height), transposed and with
// its depth mapped to OpenGL's [-w, w].
glm::mat4 PerspectiveFovLH(float verticalFov, float aspect, float nearZ, float farZ);

// The model's world matrix, transposed: rotate about X, then Y, then Z
// (v * Rx * Ry * Rz), then translate. Rotating by t about Y turns the model's
// own -Z to (-sin t, 0, -cos t), Direct3D's RotationY.
glm::mat4 ModelWorld(Vec3 radians, Vec3 position);

// A row-vector Matrix (.X file layout) as the column-vector glm matrix that
// does the same transform: the bytes are the same, read column by column.
glm::mat4 ToColumnVector(const Matrix& m);

}  // namespace render
