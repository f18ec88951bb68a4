// End-to-end tests of the window's size: a window manager that resizes the
// window (the picture is fitted into it, aspect kept, centred), and a
// high-density desktop (the window opens larger and the picture is drawn at
// its full resolution).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IsBackground(const unsigned char* p, int tolerance)
{
    return std::abs(p[0] - 128) <= tolerance && std::abs(p[1] - 128) <= tolerance && std::abs(p[2] - 128) <= tolerance;
}

// Pixels outside the box [left, right) x [top, bottom) (image rows, y down)
// that are not the background: the bars around the picture must have none.
int FiguresOutside(const Image& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((x < left || x >= right || y < top || y >= bottom) && !IsBackground(image.at(x, y), 0)) ++count;
    return count;
}

// Aligned 2x2 blocks inside the figure whose pixels are not all one colour.
// A 640x480 picture enlarged to twice its size has none; one drawn at the
// larger size has them along every edge and shade.
int MixedBlocks(const Image& image, const Figure& f)
{
    int mixed = 0;
    for (int y = f.top & ~1; y + 1 <= f.bottom; y += 2)
        for (int x = f.left & ~1; x + 1 <= f.right; x += 2) {
            const unsigned char* a = image.at(x, y);
            const unsigned char* others[] = {image.at(x + 1, y), image.at(x, y + 1), image.at(x + 1, y + 1)};
            for (const unsigned char* b : others)
                if (std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2) {
                    ++mixed;
                    break;
                }
        }
    return mixed;
}

TEST(WindowSize, AForcedScaleOpensALargerWindowDrawnAtFullResolution)
{
    std::string plainDir = MakeWorkDir("scale-1");
    CopyFile(BundledCharacter(), plainDir + "/DxChara.x");
    RunResult plainRun = RunScripted(plainDir, "0 capture first.png\n1 close\n");
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.errorOutput;

    std::string dir = MakeWorkDir("scale-2");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    RunResult run = RunScripted(dir, "0 capture first.png\n1 close\n", 120, {"GDK_SCALE=2"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");

    Image plain = LoadPng(plainDir + "/first.png"), scaled = LoadPng(dir + "/first.png");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(scaled.empty());
    EXPECT_EQ(scaled.width, 1280);
    EXPECT_EQ(scaled.height, 960);
    Figure small = FindFigure(plain), large = FindFigure(scaled);
    ASSERT_GT(small.pixels, 2000);
    EXPECT_NEAR(large.pixels, 4.0 * small.pixels, 0.1 * 4.0 * small.pixels) << "the same picture, twice as large";
    EXPECT_NEAR(large.centerX, 2 * small.centerX, 4);
    EXPECT_NEAR(large.centerY, 2 * small.centerY, 4);
    EXPECT_GT(MixedBlocks(scaled, large), large.pixels / 40) << "drawn at 1280x960, not enlarged from 640x480";
}

// The picture in a window the test resizes, as a tiling window manager
// would: at each size it fills the largest 4:3 rectangle, centred.
TEST(WindowSize, AResizedWindowShowsThePictureScaledAndCentred)
{
    VirtualDisplay display("1600x1200");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    std::string dir = MakeWorkDir("resized");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");

    // A frame of the given size with the character drawn in it. The server
    // shows the window's new area before the demo has drawn into it (the
    // demo needs a frame or two to follow a resize, and longer to start):
    // wait until every corner, bar or picture, shows the background.
    auto frameOfSize = [&](int width, int height, Figure& figure) {
        Image image;
        for (int tries = 0; tries < 400; ++tries) {
            image = display.Capture(window);
            figure = FindFigure(image);
            if (image.width == width && image.height == height && figure.pixels > 0 &&
                IsBackground(image.at(0, 0), 0) && IsBackground(image.at(width - 1, 0), 0) &&
                IsBackground(image.at(0, height - 1), 0) && IsBackground(image.at(width - 1, height - 1), 0))
                break;
            Sleep(50);
        }
        return image;
    };
    Figure base;
    Image first = frameOfSize(640, 480, base);
    ASSERT_EQ(first.width, 640);
    ASSERT_GT(base.pixels, 2000) << "the character is on screen";

    const struct {
        const char* what;
        int width, height;
        int left, top, pictureWidth;  // where the picture should be, image rows (y down)
    } cases[] = {
        {"wider: bars left and right", 1000, 480, 180, 0, 640},
        {"taller: bars above and below", 640, 800, 0, 160, 640},
        {"larger, same shape: all picture, twice the size", 1280, 960, 0, 0, 1280},
        {"a tiling manager's column", 700, 1100, 0, 287, 700},
        {"smaller", 400, 240, 40, 0, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        display.Resize(window, c.width, c.height);
        Figure f;
        Image image = frameOfSize(c.width, c.height, f);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        const double scale = c.pictureWidth / 640.0;
        const int pictureHeight = c.pictureWidth * 3 / 4;
        EXPECT_EQ(FiguresOutside(image, c.left, c.top, c.left + c.pictureWidth, c.top + pictureHeight), 0)
            << "the bars are the background colour";
        EXPECT_NEAR(f.centerX, c.left + scale * base.centerX, 3 + 2 * scale);
        EXPECT_NEAR(f.centerY, c.top + scale * base.centerY, 3 + 2 * scale);
        EXPECT_NEAR(f.pixels, scale * scale * base.pixels, 0.12 * scale * scale * base.pixels + 30)
            << "the whole character, scaled with its picture";
    }

    display.Close(window);
    EXPECT_EQ(WaitExit(demo, 10000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
}

// The desktop's Xft.dpi resource (set on the server as xrdb and desktops
// do) opens the window that much larger.
TEST(WindowSize, TheDesktopsXftDpiScalesTheWindow)
{
    VirtualDisplay display("1600x1200");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    display.SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    std::string dir = MakeWorkDir("xft-dpi");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");
    Image image;
    Figure f;
    for (int tries = 0; tries < 400; ++tries) {
        image = display.Capture(window);
        f = FindFigure(image);
        if (f.pixels > 0 && f.pixels < image.width * image.height / 2) break;
        Sleep(50);
    }
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 720);
    EXPECT_NEAR(f.centerX, 480, 10) << "the character in the middle of the larger picture";
    EXPECT_GT(f.pixels, 2 * 2000);
    display.Close(window);
    EXPECT_EQ(WaitExit(demo, 10000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
}

}  // namespace
}  // namespace e2e
