// shaders.h: the one GLSL program every model is drawn with.
//
// Skinning and lighting happen per vertex, as Direct3D's fixed-function
// pipeline does them, so a model looks as it would there:
//   diffuse  = material diffuse * vertex colour (RGBA)
//   colour   = saturate(emissive + ambient * diffuse + diffuse * max(0, N.L))
//   specular = specular * max(0, N.H)^power, only when power > 0 and N.L > 0,
//              H the half vector between the light and the eye
//   pixel    = colour * texel + specular, alpha = diffuse alpha * texel alpha
// A vertex blends up to four bone matrices by its weights; normals go through
// the same blended matrix and are renormalised, which is exact for rotations
// and uniform scales (what skeletons and placements use).
#pragma once

#include <cstddef>

#include "render/gl/gl_api.h"

namespace render {

// Vertex attribute locations (fixed in the shader source).
enum Attribute : GLuint {
    AttributePosition = 0,
    AttributeNormal = 1,
    AttributeUv = 2,
    AttributeColor = 3,
    AttributeBones = 4,
    AttributeWeights = 5,
};

// Texture units: the material's texture, and the texture of bones.
constexpr GLint MaterialTextureUnit = 0;
constexpr GLint BoneTextureUnit = 1;

// A bone as the shader reads it: the top three rows of its column-vector
// matrix, three RGBA32F texels.
struct BoneRows {
    float rows[3][4];
};
constexpr size_t TexelsPerBone = 3;

struct ModelProgram {
    GLuint program = 0;
    // Uniform locations, looked up once.
    GLint viewProjection = -1;
    GLint eye = -1;
    GLint lightDirection = -1;
    GLint ambient = -1;
    GLint diffuse = -1;
    GLint specular = -1;
    GLint power = -1;
    GLint emissive = -1;
    GLint texture = -1;
    GLint bones = -1;
    GLint boneBase = -1;
    GLint influences = -1;
};

// Compiles and links the program; false, with a diagnostic carrying the GL
// log, when that fails.
bool CreateModelProgram(ModelProgram& program);
void DestroyModelProgram(ModelProgram& program);

}  // namespace render
