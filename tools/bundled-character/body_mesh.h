// body_mesh.h: the character's skin, built from rounded primitives in the
// rest pose (model space, feet on y = 0, front along -Z).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace bundled_character {

enum MaterialId : uint32_t {
    Skin,
    Hair,
    Shirt,
    ShirtFront,  // the coloured panel on the chest: shows which way the character faces
    Trousers,
    Belt,
    Shoes,
    EyeWhite,
    Pupil,
    Mouth,
    MaterialCount
};

struct MaterialLook {
    const char* name;
    float diffuse[4];
    float power;
    float specular[3];
};
const MaterialLook& Look(int material);

using Influences = std::vector<std::pair<int, double>>;  // (bone, weight), weights sum to 1

struct BodyMesh {
    std::vector<glm::dvec3> positions;
    std::vector<glm::dvec3> normals;       // smooth, one per vertex
    std::vector<uint32_t> indices;         // clockwise seen from outside
    std::vector<uint32_t> triangleMaterial;
    std::vector<Influences> influences;    // per vertex
};

BodyMesh BuildBody();

}  // namespace bundled_character
