// shaders.h: the GLSL programs models are drawn with: one vertex shader and
// two variants of the fragment shader.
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
//
// A material that can never be see-through and has no texture (most of an
// untextured model) is drawn by the plain variant: no texel to fetch, no
// fragment to discard, so a software rasteriser tests depth before it shades
// (measured on llvmpipe: about 5 % of a frame's instructions). Its pixels are
// the textured variant's exactly: its texel would be white (1.0 times the
// colour) and its alpha never 0. Each variant's program is linked the first
// time a material needs it, so the first frame links only what it draws.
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

enum Shading : int {
    ShadingPlain = 0,     // opaque and untextured
    ShadingTextured = 1,  // anything else: texture, blending, discard of clear texels
    ShadingCount = 2,
};

// The shaders, compiled once, and each variant's program once linked.
struct ModelShaders {
    GLuint vertex = 0;
    GLuint fragment[ShadingCount] = {};
    ModelProgram programs[ShadingCount];
    bool failed[ShadingCount] = {};  // did not link: said once, never tried again
};

// Compiles the vertex shader and both fragment shaders; false, with a
// diagnostic carrying the GL log, when one does not compile.
bool CompileModelShaders(ModelShaders& shaders);
// The variant's program, linked now if it was not yet (`linkedNow` says so,
// for the caller to set its constant uniforms); nullptr, with one diagnostic,
// when it does not link.
const ModelProgram* ProgramFor(ModelShaders& shaders, Shading shading, bool& linkedNow);
void DestroyModelShaders(ModelShaders& shaders);

}  // namespace render
