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
        EXPECT_LE(c.width - r.width - 2 * r.x, 1) << c.what;
        EXPECT_LE(c.height - r.height - 2 * r.y, 1) << c.what;
    }
}

TEST(Letterbox, NothingToDrawIntoGivesAnEmptyRectangle)
{
    const int sizes[][2] = {{0, 0}, {0, 480}, {640, 0}, {-640, 480}, {640, -1}};
    for (const auto& s : sizes) EXPECT_EQ(FitPicture(s[0], s[1], 640, 480), PixelRect()) << s[0] << "x" << s[1];
    EXPECT_EQ(FitPicture(640, 480, 0, 480), PixelRect());
}

TEST(Letterbox, HugeDrawablesDoNotOverflow)
{
    PixelRect r = FitPicture(2000000000, 3, 640, 480);
    EXPECT_EQ(r, (PixelRect{999999998, 0, 4, 3}));
    r = FitPicture(4, 2000000000, 640, 480);
    EXPECT_EQ(r, (PixelRect{0, 999999998, 4, 3}));
}

}  // namespace
