// textures.cpp: decoding with stb_image and uploading to GL.
#include "render/gl/textures.h"

#include <cstdio>

#include <stb_image.h>

#include "files/regular_file.h"

namespace render {

namespace {

// Beyond this an image would cost more memory than a model texture should.
constexpr int MaxTextureSide = 8192;

const char* DecodeFailure()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "the image cannot be decoded";
}

}  // namespace

GLuint LoadTexture(const char* path, std::string& why)
{
    long long size = 0;
    std::FILE* file = files::OpenRegularFile(path, size, why);
    if (!file) return 0;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_file(file, &width, &height, &channels)) {
        why = DecodeFailure();
        std::fclose(file);
        return 0;
    }
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    int limit = glLimit > 0 && glLimit < MaxTextureSide ? glLimit : MaxTextureSide;
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        why = "the image is too large";
        std::fclose(file);
        return 0;
    }

    stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
    std::fclose(file);
    if (!pixels) {
        why = DecodeFailure();
        return 0;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    return texture;
}

GLuint CreateWhiteTexture()
{
    const unsigned char white[4] = {255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace render
