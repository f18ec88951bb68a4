// textures.cpp: measuring, decoding with stb_image and uploading to GL.
#include "render/gl/textures.h"

#include <cstdio>
#include <vector>

#include <stb_image.h>

#include "files/regular_file.h"
#include "render/core/image_header.h"
#include "render/core/texture_budget.h"

namespace render {

namespace {

// Enough for every header ReadImageHeader reads.
constexpr size_t HeaderBytes = 64;
// What OpenGL 3.3 promises every driver takes, for a driver that says nothing.
constexpr GLint GuaranteedTextureSide = 1024;

// Why stb_image gave no pixels: its reasons are short words ("bad zlib
// header"); a PNG that ends early leaves the name of the chunk it hoped
// for, which is nothing at all.
std::string DecodeFailure(const char* format)
{
    // stb_image keeps only its latest reason, so this must be read before another stb_image call
    // fails.
    const char* reason = stbi_failure_reason();
    // With format "PNG" this reads "cannot decode the PNG image: "; a null format leaves the word
    // out.
    std::string why = std::string("cannot decode the ") + (format ? format : "") + (format ? " " : "") + "image: ";
    bool printable = reason && *reason;
    // Accepts bytes 32 to 126 only. Where char is signed, bytes from 128 up are negative and fail
    // the first test.
    for (const char* p = reason; printable && *p; ++p) printable = *p >= 32 && *p < 127;
    return why + (printable ? reason : "its data ends early or is damaged");
}

// Closes the file on every return path of LoadTexture. The pointer must not be null, and a copy
// would close the file twice.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() { std::fclose(file); }
};

}  // namespace

// The size is checked against the limits before decoding, so an image refused on its header costs
// no pixel memory. On failure it returns 0 with `why` set and leaves budgetLeft untouched.
GLuint LoadTexture(const char* path, uint64_t& budgetLeft, std::string& why, std::string& note)
{
    long long size = 0;
    std::FILE* file = files::OpenRegularFile(path, size, why);
    if (!file) return 0;
    FileCloser closer{file};

    uint8_t head[HeaderBytes];
    // A file shorter than 64 bytes passes on its smaller count.
    const ImageHeader header = ReadImageHeader(head, std::fread(head, 1, sizeof head, file));
    if (!header.problem.empty()) {
        why = header.problem;
        return 0;
    }
    long long width = header.width, height = header.height;
    if (!header.sized) {
        int w = 0, h = 0, channels = 0;
        // The header read moved the position, and stb_image starts from wherever the file stands.
        std::rewind(file);
        if (!stbi_info_from_file(file, &w, &h, &channels)) {
            why = header.format ? std::string("a ") + header.format + " image whose header is damaged"
                                : "not a PNG, JPEG, BMP or TGA image";
            return 0;
        }
        width = w;
        height = h;
    }
    // Stays 0 if the driver writes nothing, which selects GuaranteedTextureSide below.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    TextureFit fit = FitTexture(width, height, maxSide > 0 ? maxSide : GuaranteedTextureSide, budgetLeft);
    if (fit.refused) {
        why = fit.why;
        return 0;
    }

    int w = 0, h = 0, channels = 0;
    std::rewind(file);
    // The 4 asks for RGBA whatever the file holds, matching the upload format.
    stbi_uc* decoded = stbi_load_from_file(file, &w, &h, &channels, 4);
    if (!decoded) {
        why = DecodeFailure(header.format);
        return 0;
    }
    // The decoded size decides: if the header gave another, the first fit describes the wrong
    // image.
    if (w != width || h != height) fit = FitTexture(w, h, maxSide > 0 ? maxSide : GuaranteedTextureSide, budgetLeft);
    std::vector<uint8_t> shrunk;
    if (!fit.refused && fit.halvings > 0) ShrinkImage(decoded, w, h, fit.halvings, shrunk);
    const uint8_t* pixels = fit.halvings > 0 ? shrunk.data() : decoded;
    if (fit.halvings > 0 || fit.refused) {
        // Once shrunk or refused, the full-size pixels are not needed, so they go before the
        // upload. The null pointer keeps the later free from running twice.
        stbi_image_free(decoded);
        decoded = nullptr;
    }
    if (fit.refused) {
        why = fit.why;
        return 0;
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are packed without padding. Under an alignment of 8, a 3-pixel row of 12 bytes would be
    // read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(fit.width), static_cast<GLsizei>(fit.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The minifying filter set below needs the full mipmap chain; without it the texture would be
    // incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // glTexImage2D has copied the pixels by the time it returns.
    if (decoded) stbi_image_free(decoded);
    // Charges the size actually uploaded, after any halving.
    budgetLeft -= TextureBytes(fit.width, fit.height);
    note = fit.why;
    return texture;
}

GLuint CreateWhiteTexture()
{
    // Bytes of 255 are sampled as 1.0, so multiplying by this texel changes nothing.
    const unsigned char white[4] = {255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps; this one makes the single level complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace render
