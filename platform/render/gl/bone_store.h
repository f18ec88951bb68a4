// bone_store.h: how the pose travels to the vertex shader. Every mesh's bones
// of a model, bone after bone, three RGBA32F texels each (BoneRows), in one
// float texture the shader reads texel by texel. Which kind of texture
// depends on the GL and is chosen with it, in platform/CMakeLists.txt
// (PLATFORM_BONE_STORE, one file each):
//   bone_store_buffer.cpp  a buffer texture (desktop OpenGL): llvmpipe runs
//                          a frame of the bundled character on it in 5 %
//                          fewer instructions than on a 2D texture, of a
//                          54-bone model in 10 % fewer (bench/bone_store.sh)
//   bone_store_2d.cpp      a 2D texture in rows of BoneTextureWidth texels
//                          (OpenGL ES 3.0, WebGL 2, which has no buffer
//                          textures); any GL 3.3 has it too
// The shader source is the same for both but for BoneFetchSource.
#pragma once

#include <cstddef>

#include "render/gl/gl_api.h"
#include "render/gl/model_gpu.h"

namespace render {

// GLSL for the vertex shader: the uniforms uBones and uBoneBase, and
// vec4 BoneRow(int index), the index-th texel from uBoneBase on.
extern const char* const BoneFetchSource;

// The most bones one model's store can hold on this context.
size_t MaxBones();

// Gives `model` a store for `bones` bones (model.boneTexture, and what it
// needs beside). GL_NO_ERROR, or GL's error, the store then freed and 0.
GLenum CreateBoneStore(size_t bones, GpuModel& model);

// Hands the pose gathered in model.boneStaging to the vertex shader: uploads
// it to the model's store (once a draw) and binds that for the draws that
// follow.
void UploadBones(const GpuModel& model);

// Frees the model's store; harmless when it has none.
void ReleaseBoneStore(GpuModel& model);

}  // namespace render
