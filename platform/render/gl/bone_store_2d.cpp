// bone_store_2d.cpp: see bone_store.h; a 2D texture BoneTextureWidth texels
// wide, as many rows high as the bones fill, a bone's texels running on into
// the next row. Updated with one glTexSubImage2D for the full rows and one
// for the rest of the last.
#include "render/gl/bone_store.h"

namespace render {
namespace {

// A power of two, so the shader finds a texel with a mask and a shift.
constexpr GLsizei BoneTextureWidth = 1024;
static_assert(BoneTextureWidth == 1024, "BoneRow below finds texels in rows of 1024");

}  // namespace

const char* const BoneFetchSource = R"(
uniform highp sampler2D uBones;
uniform int uBoneBase;
vec4 BoneRow(int index)
{
    int texel = uBoneBase + index;
    return texelFetch(uBones, ivec2(texel & 1023, texel >> 10), 0);
}
)";

size_t MaxBones()
{
    GLint rows = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &rows);
    return rows > 0 ? static_cast<size_t>(BoneTextureWidth) * static_cast<size_t>(rows) / TexelsPerBone : 0;
}

GLenum CreateBoneStore(size_t bones, GpuModel& model)
{
    const GLsizei rows = static_cast<GLsizei>((bones * TexelsPerBone + BoneTextureWidth - 1) / BoneTextureWidth);
    glGenTextures(1, &model.boneTexture);
    glActiveTexture(GL_TEXTURE0 + BoneTextureUnit);
    glBindTexture(GL_TEXTURE_2D, model.boneTexture);
    // Read texel by texel (texelFetch): float textures need not filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, BoneTextureWidth, rows, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + MaterialTextureUnit);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) ReleaseBoneStore(model);
    return error;
}

void UploadBones(const GpuModel& model)
{
    const size_t texels = model.boneStaging.size() * TexelsPerBone;
    const GLsizei fullRows = static_cast<GLsizei>(texels / BoneTextureWidth);
    const GLsizei rest = static_cast<GLsizei>(texels % BoneTextureWidth);
    const float* data = &model.boneStaging[0].rows[0][0];
    glActiveTexture(GL_TEXTURE0 + BoneTextureUnit);
    glBindTexture(GL_TEXTURE_2D, model.boneTexture);
    if (fullRows > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, BoneTextureWidth, fullRows, GL_RGBA, GL_FLOAT, data);
    if (rest > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, fullRows, rest, 1, GL_RGBA, GL_FLOAT,
                        data + static_cast<size_t>(fullRows) * BoneTextureWidth * 4);
    glActiveTexture(GL_TEXTURE0 + MaterialTextureUnit);
}

void ReleaseBoneStore(GpuModel& model)
{
    if (model.boneTexture) glDeleteTextures(1, &model.boneTexture);
    model.boneTexture = 0;
}

}  // namespace render
