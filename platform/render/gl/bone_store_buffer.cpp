// bone_store_buffer.cpp: see bone_store.h; a buffer texture over a buffer
// of the whole pose, updated in place with one glBufferSubData a draw.
#include "render/gl/bone_store.h"

namespace render {

// Keeps the pose in two GL objects: the buffer holds the floats, and the texture is a view of it
// for the shader. CreateBoneStore ties the two together, so UploadBones writes only to the buffer
// and then binds the texture for the draws. ReleaseBoneStore frees both and also serves as the
// clean-up when creation fails.
const char* const BoneFetchSource = R"(
uniform samplerBuffer uBones;
uniform int uBoneBase;
vec4 BoneRow(int index) { return texelFetch(uBones, uBoneBase + index); }
)";

size_t MaxBones()
{
    GLint texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
    // The limit counts texels, not bytes: 65536 texels at three a bone make room for 21845 bones,
    // the remainder being dropped.
    return texels > 0 ? static_cast<size_t>(texels) / TexelsPerBone : 0;
}

GLenum CreateBoneStore(size_t bones, GpuModel& model)
{
    glGenBuffers(1, &model.boneBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, model.boneBuffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bones * sizeof(BoneRows)), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glGenTextures(1, &model.boneTexture);
    glActiveTexture(GL_TEXTURE0 + BoneTextureUnit);
    glBindTexture(GL_TEXTURE_BUFFER, model.boneTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, model.boneBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + MaterialTextureUnit);
    // One check covers every call above, and a flag left by earlier code would count as a failure
    // here, so UploadModel clears the flags first.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) ReleaseBoneStore(model);
    return error;
}

void UploadBones(const GpuModel& model)
{
    glBindBuffer(GL_TEXTURE_BUFFER, model.boneBuffer);
    // boneStaging has as many entries as the bones the buffer was made for, so the write fills the
    // storage exactly.
    glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(model.boneStaging.size() * sizeof(BoneRows)),
                    model.boneStaging.data());
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + BoneTextureUnit);
    glBindTexture(GL_TEXTURE_BUFFER, model.boneTexture);
    // DrawMeshes binds material textures without choosing a unit, so the material unit has to be
    // active again.
    glActiveTexture(GL_TEXTURE0 + MaterialTextureUnit);
}

void ReleaseBoneStore(GpuModel& model)
{
    if (model.boneTexture) glDeleteTextures(1, &model.boneTexture);
    if (model.boneBuffer) glDeleteBuffers(1, &model.boneBuffer);
    model.boneTexture = model.boneBuffer = 0;
}

}  // namespace render
