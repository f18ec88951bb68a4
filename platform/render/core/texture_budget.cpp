// texture_budget.cpp: see texture_budget.h.
#include "render/core/texture_budget.h"

#include <algorithm>
#include <cstdio>

namespace render {
namespace {

// Chooses how often an image must be halved to fit the driver's side limit and the memory left for
// the model, then averages the pixels down by that count. FitTexture works on sizes alone;
// ShrinkImage does the pixel work and must be given the same halvings for its output to have the
// reported size. Both take their sizes from one helper that rounds up, so a side of 5 becomes 3,
// then 2, then 1, and never 0.
long long Halved(long long side, int halvings) { return (side + (1LL << halvings) - 1) >> halvings; }

std::string SizeText(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string Mebibytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

}  // namespace

// Mipmap sides round down but stay at least 1, until both are 1. A 4 x 2 texture takes 32 + 8 + 4
// = 44 bytes.
uint64_t TextureBytes(long long width, long long height)
{
    uint64_t bytes = 0;
    for (;;) {
        bytes += static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
        if (width <= 1 && height <= 1) return bytes;
        width = std::max(1LL, width / 2);
        height = std::max(1LL, height / 2);
    }
}

TextureFit FitTexture(long long width, long long height, long long maxSide, uint64_t budgetLeft)
{
    TextureFit fit;
    const std::string image = "the image is " + SizeText(width, height);
    // Dividing instead of multiplying keeps huge sizes from overflowing, and the tests before it
    // rule out a zero height. The limit is on the area, so 16384 x 4096 still passes.
    if (width <= 0 || height <= 0 || width > MaxDecodedPixels / height) {
        fit.refused = true;
        fit.why = image + (width <= 0 || height <= 0 ? std::string()
                                                    : ", more pixels than a texture is decoded from (at most " +
                                                          SizeText(MaxDecodedSide, MaxDecodedSide) + ")");
        return fit;
    }
    // The driver's limit comes first: 10000 x 100 with a maxSide of 4096 needs two halvings, to
    // 2500 x 25.
    int forDriver = 0;
    while (Halved(width, forDriver) > maxSide || Halved(height, forDriver) > maxSide) ++forDriver;
    // The budget search goes on from there. forDriver is kept so that the message can name the
    // limit that decided the final size.
    int halvings = forDriver;
    auto bytes = [&](int h) { return TextureBytes(Halved(width, h), Halved(height, h)); };
    while (bytes(halvings) > budgetLeft && (Halved(width, halvings) > 1 || Halved(height, halvings) > 1)) ++halvings;
    // Reached only when even a 1 x 1 texture, 4 bytes, is over the budget.
    if (bytes(halvings) > budgetLeft) {
        fit.refused = true;
        fit.why = image + ", and the model's other textures have used up the " + Mebibytes(ModelTextureBudget) +
                  " a model's textures may take";
        return fit;
    }
    fit.halvings = halvings;
    fit.width = Halved(width, halvings);
    fit.height = Halved(height, halvings);
    if (halvings == forDriver && forDriver > 0)
        fit.why = image + ", more than the " + SizeText(maxSide, maxSide) + " the graphics driver takes";
    else if (halvings > 0)
        fit.why = image + ", " + Mebibytes(bytes(0)) + " with its mipmaps: more than the " + Mebibytes(budgetLeft) +
                  " left of the " + Mebibytes(ModelTextureBudget) + " a model's textures may take";
    if (halvings > 0) fit.why += "; drawn at " + SizeText(fit.width, fit.height);
    return fit;
}

void ShrinkImage(const uint8_t* pixels, long long width, long long height, int halvings, std::vector<uint8_t>& out)
{
    const long long block = 1LL << halvings;
    const long long outWidth = Halved(width, halvings), outHeight = Halved(height, halvings);
    out.assign(static_cast<size_t>(outWidth * outHeight * 4), 0);
    // Channel totals for one output row, cleared before each block of input rows, so the input is
    // read once in memory order.
    std::vector<uint64_t> sums(static_cast<size_t>(outWidth * 4));
    for (long long oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const long long y0 = oy * block, y1 = std::min(height, y0 + block);
        for (long long y = y0; y < y1; ++y) {
            const uint8_t* row = pixels + y * width * 4;
            for (long long x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) sums[static_cast<size_t>((x >> halvings) * 4 + c)] += row[x * 4 + c];
        }
        for (long long ox = 0; ox < outWidth; ++ox) {
            // The last block may be cut short: a width of 5 halved once leaves a single column for
            // the third pixel. Dividing by the pixels actually summed keeps such edges from
            // darkening.
            const long long x0 = ox * block, x1 = std::min(width, x0 + block);
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3.
            const uint64_t count = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                out[static_cast<size_t>((oy * outWidth + ox) * 4 + c)] =
                    static_cast<uint8_t>((sums[static_cast<size_t>(ox * 4 + c)] + count / 2) / count);
        }
    }
}

}  // namespace render
