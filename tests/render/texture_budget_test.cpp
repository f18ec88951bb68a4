// texture_budget_test.cpp: the size a texture is drawn at, what an image's
// header says before it is decoded, and the halving of its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/image_header.h"
#include "render/core/texture_budget.h"

namespace {

using render::FitTexture;
using render::TextureBytes;
using render::TextureFit;

// Being 64-bit, it makes products such as 256 * MiB 64-bit as well.
constexpr uint64_t MiB = 1 << 20;

// A chain is every level from the full size down to 1 x 1, each side halving but never below 1, at
// four bytes a pixel.
TEST(TextureBytes, CountsTheWholeMipmapChain)
{
    EXPECT_EQ(TextureBytes(1, 1), 4u);
    EXPECT_EQ(TextureBytes(2, 2), (4u + 1u) * 4);
    EXPECT_EQ(TextureBytes(4, 1), (4u + 2u + 1u) * 4);  // the short side stays 1
    // 4096 halves twelve times, so thirteen levels sum to 22369621 pixels, times 4 bytes.
    EXPECT_EQ(TextureBytes(4096, 4096), 89478484u);     // a third more than 64 MiB, less the rounding of each level
}

// Each row gives an image size, the longest side allowed and the bytes left, then the outcome
// expected. The halvings are the larger of what the side limit and the budget each need: 8192 x
// 8192 with a limit of 2048 needs two for the side and one for 256 MiB, so two.
TEST(FitTexture, DrawsAtItsOwnSizeOrHalvedToWhatFits)
{
    const struct {
        const char* what;
        long long width, height, maxSide;
        // Bytes still free, mipmaps included. With 100 MiB less one 4096 x 4096 chain, 15379116
        // remain: 2048 x 2048 needs 22369620 and 1024 x 1024 needs 5592404, hence two halvings.
        // With 3 left, not even a 1 x 1 texture of 4 bytes fits, so that row is refused.
        uint64_t budgetLeft;
        // The decoding limit is on the pixel count, not on a side: 16384 x 4096 equals 8192 x 8192
        // and passes, while 8193 x 8192 is one column over.
        bool refused;
        int halvings;
        long long drawnWidth, drawnHeight;
        // Null leaves the wording unchecked; an empty string demands that there be no message.
        const char* why;
    } cases[] = {
        {"fits", 1024, 512, 16384, 256 * MiB, false, 0, 1024, 512, ""},
        {"exactly the budget", 4096, 4096, 16384, TextureBytes(4096, 4096), false, 0, 4096, 4096, ""},
        {"wider than the driver takes", 32768, 2, 16384, 256 * MiB, false, 1, 16384, 1,
         "the image is 32768 x 2, more than the 16384 x 16384 the graphics driver takes; drawn at 16384 x 1"},
        {"odd sides round up", 16385, 3, 16384, 256 * MiB, false, 1, 8193, 2, nullptr},
        {"more than the whole budget", 8192, 8192, 16384, 256 * MiB, false, 1, 4096, 4096,
         "the image is 8192 x 8192, 341 MiB with its mipmaps: more than the 256 MiB left of the 256 MiB a model's "
         "textures may take; drawn at 4096 x 4096"},
        {"more than the budget's rest", 4096, 4096, 16384, 100 * MiB - TextureBytes(4096, 4096), false, 2, 1024, 1024,
         nullptr},
        {"the driver and the budget: the one that halves more counts", 8192, 8192, 2048, 256 * MiB, false, 2, 2048,
         2048, "the image is 8192 x 8192, more than the 2048 x 2048 the graphics driver takes; drawn at 2048 x 2048"},
        {"as many pixels as are decoded", 16384, 4096, 16384, 256 * MiB, false, 1, 8192, 2048, nullptr},
        {"more pixels than are decoded", 8193, 8192, 16384, 256 * MiB, true, 0, 0, 0,
         "the image is 8193 x 8192, more pixels than a texture is decoded from (at most 8192 x 8192)"},
        {"a header claiming 2^31 a side", 2147483647, 2147483647, 16384, 256 * MiB, true, 0, 0, 0, nullptr},
        {"nothing left of the budget", 2, 2, 16384, 3, true, 0, 0, 0,
         "the image is 2 x 2, and the model's other textures have used up the 256 MiB a model's textures may take"},
        {"no pixels", 0, 4, 16384, 256 * MiB, true, 0, 0, 0, "the image is 0 x 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextureFit fit = FitTexture(c.width, c.height, c.maxSide, c.budgetLeft);
        EXPECT_EQ(fit.refused, c.refused);
        if (c.why) {
            EXPECT_EQ(fit.why, c.why);
        }
        // A refused row has no drawn size, so its zeros in the table are not compared.
        if (c.refused) continue;
        EXPECT_EQ(fit.halvings, c.halvings);
        EXPECT_EQ(fit.width, c.drawnWidth);
        EXPECT_EQ(fit.height, c.drawnHeight);
        // Equality is allowed, as the row that takes exactly the budget needs.
        EXPECT_LE(TextureBytes(fit.width, fit.height), c.budgetLeft);
        // Also covers rows with a null message: a reduced texture must say why, and one at its own
        // size must say nothing.
        EXPECT_EQ(fit.why.empty(), fit.halvings == 0);
    }
}

// Pixels are four bytes, and each channel is averaged by itself: the strip with alpha 0 still
// gives (7+8)/2, rounded up to 8. At an odd edge only the pixels present are divided by, so the
// bottom strip gives (50+51)/2 = 50.5, rounded to 51.
TEST(ShrinkImage, AveragesEachSquareTheEdgesOnesToo)
{
    // 3 x 3 halved once: a 2 x 2 square, a 1 x 2 strip, a 2 x 1 strip and a
    // single pixel, each averaged (rounding to the nearest).
    const std::vector<uint8_t> pixels = {
        0,   0, 0, 255, 100, 0, 0, 255, 7, 0, 0, 0,
        10,  0, 0, 255, 200, 0, 0, 255, 8, 0, 0, 0,
        50, 60, 0, 255,  51, 0, 0, 255, 9, 1, 2, 3,
    };
    std::vector<uint8_t> out;
    render::ShrinkImage(pixels.data(), 3, 3, 1, out);
    const std::vector<uint8_t> expected = {
        78, 0, 0, 255, 8, 0, 0, 0,  // (0+100+10+200)/4 = 77.5; (7+8)/2 = 7.5
        51, 30, 0, 255, 9, 1, 2, 3,
    };
    EXPECT_EQ(out, expected);

    // Halved three times, 16 x 2 of one colour stays that colour, 2 x 1.
    std::vector<uint8_t> flat(16 * 2 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 40, flat[i + 1] = 80, flat[i + 2] = 120, flat[i + 3] = 255;
    // The sizes run 16 x 2, 8 x 1, 4 x 1, 2 x 1. The vector still holds the 16 bytes of the first
    // result, so the call must replace them and leave exactly 8.
    render::ShrinkImage(flat.data(), 16, 2, 3, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{40, 80, 120, 255, 40, 80, 120, 255}));
}

// The first bytes of image files, as the writers of each format write them.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    // Appending byte by byte keeps the zeros, at which a C string would end.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST(ImageHeader, GivesTheSizeOrSaysWhatIsWrong)
{
    // Ends just before the width and height, which are big-endian: 0, 0, 2, 0 is 512. Its first 12
    // bytes stop before the chunk's type, so a row can put another type there.
    const std::string png = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    // The rows append the next header, which starts with its own size: 40 is followed by 32-bit
    // sides, 12 by 16-bit ones, all little-endian. A top-down image has a negative height, so
    // 0xfffffff0 is -16 and must be reported as 16.
    const std::string bmp = Bytes({'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0});
    const struct {
        const char* what;
        std::string bytes;
        const char* format;
        // True once both sides were read, even if one is 0; such a header is sized and has a
        // problem too.
        bool sized;
        // Wide enough for a side of 4294967295, which a 32-bit int cannot hold.
        long long width, height;
        // Stays empty for a JPEG or an unrecognised format: an unknown size is not in itself a
        // problem.
        const char* problem;
    } cases[] = {
        {"a PNG", png + Bytes({0, 0, 2, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0}), "PNG", true, 512, 256, ""},
        {"a PNG claiming 2^31 - 1 a side", png + Bytes({0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff}), "PNG", true,
         2147483647, 2147483647, ""},
        {"a PNG claiming 2^32 - 1 a side", png + Bytes({0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1}), "PNG", true, 4294967295,
         1, ""},
        {"a PNG cut short in its header", png + Bytes({0, 0, 2}), "PNG", false, 0, 0,
         "a PNG image whose header is cut short"},
        {"a PNG whose first chunk is another", png.substr(0, 12) + "IDAT" + Bytes({0, 0, 0, 1, 0, 0, 0, 1}), "PNG",
         false, 0, 0, "a PNG image whose first chunk is not its header (IHDR)"},
        {"a PNG of no pixels", png + Bytes({0, 0, 0, 0, 0, 0, 0, 4}), "PNG", true, 0, 4,
         "a PNG image whose header gives a size of 0 x 4"},
        {"a BMP", bmp + Bytes({40, 0, 0, 0, 0x20, 0, 0, 0, 0x10, 0, 0, 0}), "BMP", true, 32, 16, ""},
        {"a BMP stored top-down", bmp + Bytes({40, 0, 0, 0, 0x20, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff}), "BMP", true, 32,
         16, ""},
        {"an OS/2 BMP", bmp + Bytes({12, 0, 0, 0, 0x20, 0, 0x10, 0}), "BMP", true, 32, 16, ""},
        {"a BMP cut short", bmp + Bytes({40, 0, 0, 0, 0x20}), "BMP", false, 0, 0, "a BMP image whose header is cut short"},
        {"a GIF", std::string("GIF89a") + Bytes({0x40, 0, 0x20, 0}), "GIF", true, 64, 32, ""},
        {"a JPEG: its size comes later", Bytes({0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F'}), "JPEG", false, 0, 0,
         ""},
        {"a TGA: no signature at all", Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8}), nullptr, false, 0,
         0, ""},
        {"nothing", "", nullptr, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        render::ImageHeader header =
            render::ReadImageHeader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // Compares text, and a null format matches only null, as the rows without a known
        // signature expect.
        EXPECT_STREQ(header.format, c.format);
        EXPECT_EQ(header.sized, c.sized);
        EXPECT_EQ(header.problem, c.problem);
        if (c.sized) {
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
        }
    }
}

}  // namespace
