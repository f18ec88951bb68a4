// End-to-end tests of the demo in a real X server: keys from XTest, capture
// with XGetImage, and the close message a window manager sends.
#include <gtest/gtest.h>
#include <signal.h>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

TEST(DesktopRun, ShowsTheCharacterMovesWithKeysAndClosesCleanly)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    std::string dir = MakeWorkDir("desktop");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");

    Image first = WaitForFirstFigure(display, window);
    Figure standing = FindFigure(first);
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(first.height, 480);
    EXPECT_GT(standing.pixels, 2000) << "the character is on screen";
    EXPECT_NEAR(standing.centerX, 320, 40) << "at the origin, in the middle of the view";

    // Hold Right until the character has run well to the right (about a
    // third of a second at 60 frames a second; a loaded machine may take longer).
    display.Key(window, "Right", true);
    Figure moved = standing;
    for (int tries = 0; tries < 100 && moved.centerX < standing.centerX + 60; ++tries) {
        Sleep(50);
        moved = FindFigure(display.Capture(window));
    }
    display.Key(window, "Right", false);
    EXPECT_GT(moved.centerX, standing.centerX + 60) << "Right moves the character right";
    EXPECT_NEAR(moved.centerY, standing.centerY, 8) << "sideways, not up or down the view";

    display.Close(window);
    EXPECT_EQ(WaitExit(demo, 10000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
}

TEST(DesktopRun, ASecondCopyIsRefusedWhileTheFirstRuns)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.ok());
    std::string dir = MakeWorkDir("second-copy");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t first = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(first);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");

    std::string dir2 = MakeWorkDir("second-copy-2");
    CopyFile(BundledCharacter(), dir2 + "/DxChara.x");
    // Same user, same runtime folder: the same program is already running.
    pid_t second = display.StartDemo(dir2, dir);
    EXPECT_EQ(WaitExit(second, 20000), 255);
    EXPECT_NE(ReadFile(dir2 + "/stderr.txt").find("another copy of this program is already running"),
              std::string::npos)
        << ReadFile(dir2 + "/stderr.txt");

    kill(first, SIGTERM);  // SIGTERM ends the run like a close
    EXPECT_EQ(WaitExit(first, 10000), 0);
}

// The desktop's X server crashes under the running demo: it ends at once
// with exit code 1 and says why in the library's own words.
TEST(DesktopRun, LosingTheXServerEndsWithOnePlatformLine)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    std::string dir = MakeWorkDir("lost-server");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    ASSERT_NE(window, 0u) << ReadFile(dir + "/stderr.txt");
    ASSERT_GT(FindFigure(WaitForFirstFigure(display, window)).pixels, 0) << "in the frame loop";
    std::string name = display.name();
    display.KillServer();
    EXPECT_EQ(WaitExit(demo, 20000), 1);
    std::string log = ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(log, "platform: the connection to the X server of display " + name +
                       " was lost (the server ended or the connection broke); the program ends with exit code 1\n");
}

}  // namespace
}  // namespace e2e
