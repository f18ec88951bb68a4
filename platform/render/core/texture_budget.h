// texture_budget.h: the size a texture is drawn at.
//
// Three limits hold every texture: what the graphics driver takes
// (GL_MAX_TEXTURE_SIZE a side), what a model's textures may take together
// (ModelTextureBudget of GPU memory, as RGBA with their mipmaps), and what
// an image is decoded from at all (MaxDecodedPixels: the pixels are held in
// memory once, as RGBA, before they are drawn smaller). An image within the
// last is drawn at its own size when it fits the other two, else halved, as
// often as it takes, to what fits; one beyond it is refused from its header.
// Plain arithmetic on sizes; the decoder and GL are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr uint64_t ModelTextureBudget = 256ULL << 20;  // 256 MiB
constexpr long long MaxDecodedSide = 8192;
constexpr long long MaxDecodedPixels = MaxDecodedSide * MaxDecodedSide;  // 256 MiB as RGBA

// GPU memory of a width x height RGBA texture with its whole mipmap chain.
uint64_t TextureBytes(long long width, long long height);

struct TextureFit {
    bool refused = false;   // not drawn; `why` says why
    int halvings = 0;       // each side halved (rounding up) this many times
    long long width = 0, height = 0;  // the size it is drawn at
    std::string why;        // refused: why; halved: why, ending "drawn at W x H"
};

// An image of width x height, a driver that takes `maxSide` a side, and
// `budgetLeft` bytes of the model's ModelTextureBudget not yet used.
TextureFit FitTexture(long long width, long long height, long long maxSide, uint64_t budgetLeft);

// `pixels`, RGBA rows of `width`, halved `halvings` times: each pixel of
// `out` is the average of a square of 2^halvings pixels a side (those at the
// right and bottom edges of what is left over).
void ShrinkImage(const uint8_t* pixels, long long width, long long height, int halvings, std::vector<uint8_t>& out);

}  // namespace render
