// camera.cpp: look-at, perspective and model placement, as Direct3D defines them.
#include "render/core/camera.h"

#include <cmath>
#include <cstring>

namespace render {

Camera DefaultCamera()
{
    Camera camera;
    camera.position = glm::vec3(0.0f, 0.0f, -1000.0f);
    camera.target = glm::vec3(0.0f, 0.0f, 0.0f);
    camera.verticalFov = 60.0f * 3.14159265358979f / 180.0f;
    camera.nearZ = 10.0f;
    camera.farZ = 10000.0f;
    return camera;
}

bool IsValidLookAt(glm::vec3 position, glm::vec3 target)
{
    glm::vec3 forward = target - position;
    if (!std::isfinite(forward.x) || !std::isfinite(forward.y) || !std::isfinite(forward.z)) return false;
    float length = glm::length(forward);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    // A view straight up or down leaves the sideways axis undefined.
    float horizontal = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    return horizontal > length * 1e-6f;
}

bool IsValidNearFar(float nearZ, float farZ)
{
    return std::isfinite(nearZ) && std::isfinite(farZ) && nearZ > 0.0f && nearZ < farZ;
}

glm::mat4 LookAtLH(glm::vec3 position, glm::vec3 target)
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 zAxis = glm::normalize(target - position);
    glm::vec3 xAxis = glm::normalize(glm::cross(up, zAxis));
    glm::vec3 yAxis = glm::cross(zAxis, xAxis);

    // Direct3D's matrix has the axes as columns and -dot(axis, eye) in the
    // last row; its transpose has them as rows and the dots in the last column.
    glm::mat4 view(1.0f);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = xAxis[i];
        view[i][1] = yAxis[i];
        view[i][2] = zAxis[i];
    }
    view[3][0] = -glm::dot(xAxis, position);
    view[3][1] = -glm::dot(yAxis, position);
    view[3][2] = -glm::dot(zAxis, position);
    return view;
}

glm::mat4 PerspectiveFovLH(float verticalFov, float aspect, float nearZ, float farZ)
{
    float yScale = 1.0f / std::tan(verticalFov * 0.5f);
    float xScale = yScale / aspect;
    // Direct3D: z' = z * f/(f-n) - n*f/(f-n), w' = z  (0 at near, w at far).
    // OpenGL wants 2*z' - w': z'' = z * (f+n)/(f-n) - 2*n*f/(f-n).
    glm::mat4 projection(0.0f);
    projection[0][0] = xScale;
    projection[1][1] = yScale;
    projection[2][2] = (farZ + nearZ) / (farZ - nearZ);
    projection[2][3] = 1.0f;
    projection[3][2] = -2.0f * nearZ * farZ / (farZ - nearZ);
    return projection;
}

glm::mat4 ModelWorld(Vec3 radians, Vec3 position)
{
    float cx = std::cos(radians.x), sx = std::sin(radians.x);
    float cy = std::cos(radians.y), sy = std::sin(radians.y);
    float cz = std::cos(radians.z), sz = std::sin(radians.z);

    // Direct3D's row-vector rotations.
    Matrix rx = {{{1, 0, 0, 0}, {0, cx, sx, 0}, {0, -sx, cx, 0}, {0, 0, 0, 1}}};
    Matrix ry = {{{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}}};
    Matrix rz = {{{cz, sz, 0, 0}, {-sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    // Row-vector v * Rx * Ry * Rz * T is column-vector T * Rz * Ry * Rx * v.
    glm::mat4 world = ToColumnVector(rz) * ToColumnVector(ry) * ToColumnVector(rx);
    world[3] = glm::vec4(position.x, position.y, position.z, 1.0f);
    return world;
}

glm::mat4 ToColumnVector(const Matrix& m)
{
    glm::mat4 result;
    static_assert(sizeof(result) == sizeof(m.m), "a glm::mat4 holds 16 floats");
    std::memcpy(&result[0][0], &m.m[0][0], sizeof(m.m));
    return result;
}

}  // namespace render
