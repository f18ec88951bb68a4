// End-to-end tests of the demo with the bundled character: where it stands,
// which way it faces, how it moves under each direction and that both
// animations play. Frames come from the library's test script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

// The character's colours as drawn under the default light: its face is
// skin-coloured, the back of its head dark brown hair, and its chest has a
// yellow panel on the front only.
bool IsPanelYellow(int r, int g, int b) { return r > 150 && g > 110 && b < 100 && r - b > 90; }
// Skin by its hue, lit or in shade: warm (r >= g > b) but far less
// saturated than the brown hair, the red shoes or the belt.
bool IsSkin(int r, int g, int b) { return r > 90 && r >= g && g > b && b * 100 >= r * 55 && b * 100 <= r * 92; }

struct Look {
    Figure figure;
    int panel = 0;         // yellow chest-panel pixels
    int face = 0;          // skin pixels in the head: the face is toward the camera
    double faceSide = 0;   // face centre minus head centre, in pixels (< 0: the face is on the left)
};

Look LookAt(const Image& image)
{
    Look look;
    look.figure = FindFigure(image);
    look.panel = CountPixels(image, IsPanelYellow);
    const Figure& f = look.figure;
    const int height = f.bottom - f.top + 1;
    auto isFigure = [&](int x, int y) {
        const unsigned char* p = image.at(x, y);
        return std::abs(p[0] - 128) > 6 || std::abs(p[1] - 128) > 6 || std::abs(p[2] - 128) > 6;
    };
    // The head: under the crown (the top rows), about a fifth of the height
    // wide and tall, so a swinging hand beside it is not counted.
    double crownX = 0;
    int crown = 0;
    for (int y = f.top; y <= f.top + height * 5 / 100; ++y)
        for (int x = f.left; x <= f.right; ++x)
            if (isFigure(x, y)) crownX += x, ++crown;
    if (!crown) return look;
    crownX /= crown;
    const int halfWidth = height * 11 / 100;
    double headX = 0, faceX = 0;
    int head = 0;
    for (int y = f.top; y <= f.top + height * 17 / 100; ++y)
        for (int x = int(crownX) - halfWidth; x <= int(crownX) + halfWidth; ++x) {
            if (x < 0 || x >= image.width || !isFigure(x, y)) continue;
            headX += x, ++head;
            const unsigned char* p = image.at(x, y);
            if (IsSkin(p[0], p[1], p[2])) faceX += x, ++look.face;
        }
    if (look.face && head) look.faceSide = faceX / look.face - headX / head;
    return look;
}

class CharacterRun : public testing::Test {
protected:
    // Runs the demo with the bundled character and a script; loads the captures it names.
    void Run(const std::string& name, const std::string& script)
    {
        dir = MakeWorkDir(name);
        CopyFile(BundledCharacter(), dir + "/DxChara.x");
        RunResult run = RunScripted(dir, script);
        ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ(run.errorOutput, "");
    }
    Image Frame(const std::string& file)
    {
        Image image = LoadPng(dir + "/" + file);
        EXPECT_FALSE(image.empty()) << file;
        return image;
    }
    void TearDown() override
    {
        if (HasFailure()) std::printf("frames kept in %s\n", dir.c_str());
    }
    std::string dir;
};

TEST_F(CharacterRun, FirstFrameShowsItStandingAtTheOriginFacingTheViewer)
{
    Run("first-frame", "0 capture first.png\n1 close\n");
    Look first = LookAt(Frame("first.png"));
    EXPECT_NEAR(first.figure.centerX, 320, 6) << "at the origin, the middle of the view";
    // The origin projects to y = 240 + 240 * (cot 30 deg) * ... : the feet stand
    // below the view's centre and the head above the target height's pixel.
    EXPECT_GT(first.figure.bottom, 280);
    EXPECT_LT(first.figure.top, 200);
    EXPECT_GT(first.panel, 40) << "the front, with its chest panel, faces the camera";
    EXPECT_GT(first.face, 60) << "its face toward the camera";
    EXPECT_NEAR(first.faceSide, 0, 3) << "looking straight at the camera";
}

struct DirectionCase {
    const char* name;
    std::vector<const char*> keys;
    int dx, dy;     // expected sign of the figure's motion in the view (y down)
    int toward;     // +1: the face toward the camera, -1: the back of the head, 0: sideways
    int faceSide;   // where the face is seen: -1 on the left, +1 on the right, 0 in the middle
};

TEST_F(CharacterRun, EachDirectionMovesAndTurnsTheCharacterItsWay)
{
    const DirectionCase cases[] = {
        {"Up", {"Up"}, 0, -1, -1, 0},
        {"Down", {"Down"}, 0, +1, +1, 0},
        {"Left", {"Left"}, -1, 0, 0, -1},
        {"Right", {"Right"}, +1, 0, 0, +1},
        {"Up+Left", {"Up", "Left"}, -1, -1, -1, -1},
        {"Up+Right", {"Up", "Right"}, +1, -1, -1, +1},
        {"Down+Left", {"Down", "Left"}, -1, +1, +1, -1},
        {"Down+Right", {"KP2", "KP6"}, +1, +1, +1, +1},  // the keypad's keys work the same way
    };
    // One run per direction, from the origin: hold the keys for 20 frames, then let go.
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = "1 capture start.png\n";
        for (const char* k : c.keys) script += std::string("2 keydown ") + k + "\n";
        script += "21 capture moving.png\n";
        for (const char* k : c.keys) script += std::string("22 keyup ") + k + "\n";
        script += "23 capture stopped.png\n40 capture later.png\n41 close\n";
        Run(std::string("direction-") + c.name, script);

        Look start = LookAt(Frame("start.png")), moving = LookAt(Frame("moving.png"));
        Look stopped = LookAt(Frame("stopped.png")), later = LookAt(Frame("later.png"));
        double dx = moving.figure.centerX - start.figure.centerX;
        double dy = moving.figure.centerY - start.figure.centerY;
        // 20 frames of 10 units: about 200 units; well over 15 pixels on screen.
        if (c.dx) {
            EXPECT_GT(dx * c.dx, 15) << "dx " << dx;
        } else {
            EXPECT_LT(std::abs(dx), 6) << "dx " << dx;
        }
        if (c.dy) {
            EXPECT_GT(dy * c.dy, 5) << "dy " << dy;
        } else {
            EXPECT_LT(std::abs(dy), 6) << "dy " << dy;
        }
        if (c.dy < 0) {
            EXPECT_LT(moving.figure.bottom - moving.figure.top, start.figure.bottom - start.figure.top)
                << "further from the camera, so smaller";
        }

        // While it runs and after it stops (it keeps its facing), compared
        // with the first frame's face-on view.
        Look front = LookAt(Frame("start.png"));
        for (const Look* look : {&moving, &stopped, &later}) {
            if (c.toward > 0) {
                EXPECT_GT(look->face * 2, front.face) << "most of the face is seen";
            }
            if (c.toward < 0) {
                EXPECT_LT(look->face * 3, front.face) << "little or none of the face is seen";
            }
            if (c.toward <= 0) {
                EXPECT_LT(look->panel * 10, front.panel) << "the chest panel is on the front";
            }
            // The light comes from the left, so even face-on the lit (left)
            // half of the face counts more: compare with the face-on view.
            if (c.faceSide) {
                EXPECT_GT((look->faceSide - front.faceSide) * c.faceSide, 0.6)
                    << "face side " << look->faceSide << ", face-on " << front.faceSide;
            }
        }
        // Released: it stays where it stopped.
        EXPECT_NEAR(later.figure.centerX, stopped.figure.centerX, 3);
        EXPECT_NEAR(later.figure.centerY, stopped.figure.centerY, 3);
    }
}

TEST_F(CharacterRun, TheStandingAnimationPlaysInPlace)
{
    Run("standing", "1 capture a.png\n30 capture b.png\n60 capture c.png\n61 close\n");
    Image a = Frame("a.png"), b = Frame("b.png"), c = Frame("c.png");
    // Breathing and a shift of weight: the picture changes, the character stays.
    EXPECT_GT(DifferentFraction(a, b, 8) + DifferentFraction(a, c, 8), 0.0005);
    EXPECT_NEAR(FindFigure(b).centerX, FindFigure(a).centerX, 4);
    EXPECT_NEAR(FindFigure(c).centerX, FindFigure(a).centerX, 4);
}

// The run's loop is 8000 ticks: 40 frames of 200. Running left, then right
// and left again by turns of 10 frames, brings the character back to the
// same place with the same facing every 20 frames: half a loop after its
// first running frame it must show another pose, a whole loop after it the
// very same picture.
TEST_F(CharacterRun, TheRunStartsAtItsFirstPoseAndLoops)
{
    Run("running",
        "2 keydown Left\n2 capture start.png\n"
        "3 keyup Left\n3 keydown Right\n"
        "13 keyup Right\n13 keydown Left\n22 capture half.png\n"
        "23 keyup Left\n23 keydown Right\n"
        "33 keyup Right\n33 keydown Left\n42 capture loop.png\n43 close\n");
    Image start = Frame("start.png"), half = Frame("half.png"), loop = Frame("loop.png");
    EXPECT_EQ(DifferentFraction(start, loop, 0), 0.0) << "a loop later: the same pose at the same place";
    EXPECT_NEAR(FindFigure(half).centerX, FindFigure(start).centerX, 3) << "the same place";
    EXPECT_GT(ShapeDifference(start, half), 0.2) << "half a loop later: the other stride";
}

}  // namespace
}  // namespace e2e
