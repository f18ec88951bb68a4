// End-to-end tests of the window's size: a high-density desktop (the window
// opens larger and the picture is drawn at its full resolution), and a window
// manager that resizes the window (the picture is fitted into it, aspect
// kept, centred).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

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
    std::vector<std::string> environment = ScriptedEnvironment(dir, "0 capture first.png\n1 close\n");
    environment.push_back("GDK_SCALE=2");
    RunResult run = RunDemo(dir, environment);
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

// A desktop at 1.5 times the size (its Xft.dpi resource, set on the server
// as xrdb and desktops do): the window opens at 960x720. Then the test
// resizes it, as a tiling window manager would: at each size the picture
// fills the largest 4:3 rectangle, centred. Both ways a frame reaches the
// window: drawn straight into the back buffer (this software GL's way), and
// drawn multisampled and resolved into it (a GPU's). The scale and the
// resizes share one server: each Xvfb a test starts is one more chance to
// meet a parallel test's.
struct PresentPath {
    const char* name;
    const char* setting;  // the library's test setting that takes this path
};

class ResizedWindow : public testing::TestWithParam<PresentPath> {};

TEST_P(ResizedWindow, OpensScaledByXftDpiAndFitsThePictureIntoEachNewSize)
{
    VirtualDisplay display("1600x1200");
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    display.SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    std::string dir = MakeWorkDir(std::string("resized-") + GetParam().name);
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir, "", {GetParam().setting});
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");

    // The first frame: the character at the window's own size, 1.5 times 640x480.
    Image first = WaitForFirstFigure(display, window);
    Figure base = FindFigure(first);
    EXPECT_EQ(first.width, 960);
    ASSERT_EQ(first.height, 720);
    ASSERT_GT(base.pixels, 2000) << "the character is on screen";
    EXPECT_NEAR(base.centerX, 480, 10) << "in the middle of the larger picture";

    struct Case {
        const char* what;
        int width, height;
        int left, top, pictureWidth;  // where the picture should be, image rows (y down)
    };
    const Case cases[] = {
        {"wider: bars left and right", 1000, 480, 180, 0, 640},
        {"taller: bars above and below", 640, 800, 0, 160, 640},
        {"larger, same shape: all picture, twice the size", 1280, 960, 0, 0, 1280},
        {"a tiling manager's column", 700, 1100, 0, 287, 700},
        {"smaller", 400, 240, 40, 0, 320},
    };
    // What a frame drawn for the case's size shows; the server shows the
    // window's new size at once, and the older frame, or none, in it until
    // the demo has drawn the next (a frame or two, longer on a loaded machine).
    struct Seen {
        Image image;
        Figure figure;
        int outside = 0;  // figure pixels in the bars
        double expectedX = 0, expectedY = 0, expectedPixels = 0, scale = 1;
        bool Fits() const
        {
            return outside == 0 && std::abs(figure.centerX - expectedX) <= 3 + 2 * scale &&
                   std::abs(figure.centerY - expectedY) <= 3 + 2 * scale &&
                   std::abs(figure.pixels - expectedPixels) <= 0.12 * expectedPixels + 30;
        }
    };
    auto look = [&](const Case& c) {
        Seen seen;
        seen.image = display.Capture(window);
        if (seen.image.width != c.width || seen.image.height != c.height) return seen;
        seen.scale = c.pictureWidth / 640.0;
        const double fromBase = c.pictureWidth / double(first.width);
        seen.figure = FindFigure(seen.image);
        seen.outside = FiguresOutside(seen.image, c.left, c.top, c.left + c.pictureWidth,
                                      c.top + c.pictureWidth * 3 / 4);
        seen.expectedX = c.left + fromBase * base.centerX;
        seen.expectedY = c.top + fromBase * base.centerY;
        seen.expectedPixels = fromBase * fromBase * base.pixels;
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display.Resize(window, c.width, c.height);
        Seen seen = look(c);
        for (int tries = 0; tries < 200 && !seen.Fits(); ++tries) {
            Sleep(50);
            seen = look(c);
        }
        ASSERT_EQ(seen.image.width, c.width);
        ASSERT_EQ(seen.image.height, c.height);
        EXPECT_EQ(seen.outside, 0) << "the bars are the background colour";
        EXPECT_NEAR(seen.figure.centerX, seen.expectedX, 3 + 2 * seen.scale);
        EXPECT_NEAR(seen.figure.centerY, seen.expectedY, 3 + 2 * seen.scale);
        EXPECT_NEAR(seen.figure.pixels, seen.expectedPixels, 0.12 * seen.expectedPixels + 30)
            << "the whole character, scaled with its picture";
    }

    display.Close(window);
    EXPECT_EQ(WaitExit(demo, 10000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(BothPresentPaths, ResizedWindow,
                         testing::Values(PresentPath{"Direct", "PLATFORM_TEST_MULTISAMPLE=0"},
                                         PresentPath{"Multisampled", "PLATFORM_TEST_MULTISAMPLE=1"}),
                         [](const testing::TestParamInfo<PresentPath>& info) { return std::string(info.param.name); });

// A window forced larger than the graphics driver draws (Mesa's llvmpipe,
// which Xvfb runs on, draws 16384 x 16384 at most): the run goes on, says so
// once, asks the window back within the driver's limits, and shows its
// frames again once it is. Forced a little past the limit, not to 32767 x
// 32767: there llvmpipe's buffers reach 4 GiB and it crashes in whatever frame
// it draws at that size, and a resize landing between the library's look at
// its events and the driver's next frame cannot be kept from the driver.
TEST(WindowSize, AWindowForcedPastWhatTheDriverDrawsIsAskedBackAndTheRunGoesOn)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    std::string dir = MakeWorkDir("past-the-driver");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");
    ASSERT_FALSE(WaitForFirstFigure(display, window).empty()) << "the character is on screen first";

    display.Resize(window, 16400, 16400);
    int width = 16400, height = 16400;
    for (int tries = 0; tries < 1200 && (width > 16384 || height > 16384); ++tries) {
        usleep(50000);
        display.Size(window, width, height);
    }
    EXPECT_EQ(width, 16384);
    EXPECT_EQ(height, 16384);
    // Back to a size that costs the machine little: frames are shown again.
    display.Resize(window, 640, 480);
    EXPECT_FALSE(WaitForFirstFigure(display, window).empty()) << "the character is on screen again";
    EXPECT_EQ(kill(demo, 0), 0) << "the demo is still running";
    display.Close(window);
    EXPECT_EQ(WaitExit(demo, 60000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"),
              "platform: ProcessMessages: the window's 16400 x 16400 pixels are more than the graphics driver draws "
              "(16384 x 16384 at most); it is asked back to 16384 x 16384, and frames are not shown until it is no "
              "larger\n");
}

}  // namespace
}  // namespace e2e
