// letterbox_test.cpp: where the 640x480 picture goes in drawables of every shape.
#include <gtest/gtest.h>

#include "render/core/letterbox.h"

namespace {

using render::FitPicture;
using render::PixelRect;

TEST(Letterbox, PictureKeepsItsShapeAndSitsInTheMiddle)
{
    const struct {
        const char* what;
        int width, height;
        // In the order x, y, width, height. For 320x100 the height decides: 100 * 640 / 480 =
        // 133.3 gives a width of 133, and half of the 187 spare columns, rounded down, gives x =
        // 93.
        PixelRect expected;
    } cases[] = {
        {"the window's own size", 640, 480, {0, 0, 640, 480}},
        {"twice as large (a scale of 2)", 1280, 960, {0, 0, 1280, 960}},
        {"a scale of 1.25", 800, 600, {0, 0, 800, 600}},
        {"wider: bars left and right", 1000, 480, {180, 0, 640, 480}},
        {"taller: bars above and below", 640, 800, {0, 160, 640, 480}},
        {"a tiling manager's half screen", 960, 1080, {0, 180, 960, 720}},
        {"full HD, full screen", 1920, 1080, {240, 0, 1440, 1080}},
        {"smaller than the picture", 320, 100, {93, 0, 133, 100}},
        {"an odd pixel over goes right", 641, 480, {0, 0, 640, 480}},
        {"width rounded to the nearest pixel", 1001, 701, {33, 0, 935, 701}},
        {"one pixel", 1, 1, {0, 0, 1, 1}},
        {"one row", 640, 1, {319, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        PixelRect r = FitPicture(c.width, c.height, 640, 480);
        EXPECT_EQ(r, c.expected) << c.what << ": " << c.width << "x" << c.height << " gave " << r.x << "," << r.y
                                 << " " << r.width << "x" << r.height;
        // Whatever the size: inside the drawable, centred to a pixel.
        EXPECT_LE(r.x + r.width, c.width) << c.what;
        EXPECT_LE(r.y + r.height, c.height) << c.what;
        // The two bars may differ by one pixel when the spare width is odd: 641 - 640 - 2 * 0 = 1.
        EXPECT_LE(c.width - r.width - 2 * r.x, 1) << c.what;
        EXPECT_LE(c.height - r.height - 2 * r.y, 1) << c.what;
    }
}

TEST(Letterbox, NothingToDrawIntoGivesAnEmptyRectangle)
{
    // A zero or negative side, in either place, has to give the default rectangle; the line after
    // the loop asks the same for a picture without width.
    const int sizes[][2] = {{0, 0}, {0, 480}, {640, 0}, {-640, 480}, {640, -1}};
    for (const auto& s : sizes) EXPECT_EQ(FitPicture(s[0], s[1], 640, 480), PixelRect()) << s[0] << "x" << s[1];
    EXPECT_EQ(FitPicture(640, 480, 0, 480), PixelRect());
}

TEST(Letterbox, HugeDrawablesDoNotOverflow)
{
    // 2000000000 * 480 does not fit in 32 bits. The height of 3 gives a width of 4, and x is
    // (2000000000 - 4) / 2 = 999999998.
    PixelRect r = FitPicture(2000000000, 3, 640, 480);
    EXPECT_EQ(r, (PixelRect{999999998, 0, 4, 3}));
    r = FitPicture(4, 2000000000, 640, 480);
    EXPECT_EQ(r, (PixelRect{0, 999999998, 4, 3}));
}

// A driver draws no viewport beyond its limits: the picture fits within
// them, centred in the whole drawable, the rest bars; a drawable with more
// pixels than the largest viewport is more than the driver is asked to show.
TEST(Letterbox, PictureStaysWithinWhatTheDriverDraws)
{
    const render::DrawLimits llvmpipe{16384, 16384};
    const struct {
        const char* what;
        int width, height;
        // Width and height of the largest viewport; the case with {0, 0} shows that zero means no
        // limit.
        render::DrawLimits limits;
        PixelRect expected;
        bool beyond;
    } cases[] = {
        {"within the limits: as FitPicture", 1920, 1080, llvmpipe, {240, 0, 1440, 1080}, false},
        {"no limits", 40000, 30000, {0, 0}, {0, 0, 40000, 30000}, false},
        {"wider than the driver draws", 32767, 4000, llvmpipe, {13717, 0, 5333, 4000}, false},
        {"taller than it draws", 2000, 30000, llvmpipe, {0, 14250, 2000, 1500}, false},
        {"both, and more pixels than its largest viewport", 32767, 32767, llvmpipe, {8191, 10239, 16384, 12288}, true},
        {"exactly its largest viewport", 16384, 16384, llvmpipe, {0, 2048, 16384, 12288}, false},
        {"one row more than that", 16384, 16385, llvmpipe, {0, 2048, 16384, 12288}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For 32767x4000 the picture is 5333 wide, within the limit, and x = (32767 - 5333) / 2 =
        // 13717. For 32767x32767 the limit of 16384 decides, giving 16384x12288, still centred in
        // the whole drawable.
        PixelRect r = render::FitPictureWithin(c.width, c.height, 640, 480, c.limits);
        EXPECT_EQ(r, c.expected) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        // Zero stands for no limit, so comparing the picture with it would fail.
        if (c.limits.width > 0) {
            EXPECT_LE(r.width, c.limits.width);
            EXPECT_LE(r.height, c.limits.height);
        }
        // The pixel count decides, not either side: 32767 * 4000 is about 131 million, below 16384
        // * 16384 at about 268 million, so that drawable is not beyond although it is wider than
        // the limit.
        EXPECT_EQ(render::BeyondDrawLimits(c.width, c.height, c.limits), c.beyond);
    }
}

}  // namespace
