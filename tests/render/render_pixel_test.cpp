// Drawing through the public operations, checked on the pixels read back.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless_gl.h"
#include "models/model_system.h"
#include "pixel_support.h"
#include "render/core/antialiasing.h"

namespace {

using pixeltest::Blob;
using pixeltest::FindBlob;
using pixeltest::Frame;
using pixeltest::Rgb;

const float Pi = 3.1415927f;

class Drawing : public pixeltest::PixelTest {
protected:
    Drawing() : PixelTest(RENDER_TEST_FIXTURES) {}
};

bool IsRed(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsBlue(Rgb c) { return c.b > 200 && c.r < 60 && c.g < 60; }
bool IsGreen(Rgb c) { return c.g > 40 && c.r < 30 && c.b < 30; }
bool IsYellow(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 60; }

TEST_F(Drawing, ClearGivesExactlyTheBackgroundColour)
{
    Frame frame = Render("clear", [] {});
    Blob grey = FindBlob(frame, pixeltest::IsBackground);
    EXPECT_EQ(grey.count, frame.width * frame.height);

    ASSERT_EQ(SetBackgroundColor(300, -5, 64), 0);  // clamped to 255, 0, 64
    frame = Render("clamped", [] {});
    Rgb c = frame.At(frame.width / 2, frame.height / 2);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 64);
}

// ReadFramePixels gives a program the picture these tests read for
// themselves, on both paths a frame takes (multisampled or not).
TEST_F(Drawing, ReadFramePixelsGivesThePictureAsDrawn)
{
    const int model = LoadFixture("marker.x");
    std::vector<unsigned char> read(640 * 480 * 4);
    const Frame frame = Render("read back", [&] {
        ASSERT_EQ(SetModelRotation(model, {0, 0.5f, 0}), 0);
        ASSERT_EQ(SetModelPosition(model, {0, 0, 0}), 0);
        ASSERT_EQ(DrawModel(model), 0);
        ASSERT_EQ(ReadFramePixels(read.data(), int(read.size())), 0);
    });
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_GT(FindBlob(frame, IsGreen).count, 100);
    EXPECT_TRUE(read == frame.rgba) << "the same picture, top row first";
}

// The eight facings the controller uses: the red nose on the model's front
// shows on the side the facing turns it to, the blue tail on the other.
TEST_F(Drawing, MarkerShowsOnTheSideEachFacingTurnsItTo)
{
    int model = LoadFixture("marker.x");
    for (float degrees : {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, -135.0f, -90.0f, -45.0f}) {
        float t = degrees / 180.0f * Pi;
        Frame frame = Render("facing" + std::to_string(int(degrees)), [&] {
            ASSERT_EQ(SetModelRotation(model, {0, t, 0}), 0);
            ASSERT_EQ(SetModelPosition(model, {0, 0, 0}), 0);
            ASSERT_EQ(DrawModel(model), 0);
        });
        Blob body = FindBlob(frame, IsGreen), nose = FindBlob(frame, IsRed), tail = FindBlob(frame, IsBlue);
        SCOPED_TRACE("facing " + std::to_string(degrees));
        ASSERT_GT(body.count, 1000);
        // The front points along (-sin t, 0, -cos t): toward the viewer when cos t > 0.
        float side = -std::sin(t), toward = std::cos(t);
        if (std::fabs(side) > 0.5f) {
            ASSERT_GT(nose.count, 50);
            ASSERT_GT(tail.count, 50);
            EXPECT_EQ(nose.x < body.x, side < 0) << "nose at x " << nose.x << ", body at " << body.x;
            EXPECT_EQ(tail.x < body.x, side > 0) << "tail at x " << tail.x << ", body at " << body.x;
        } else {
            const Blob& seen = toward > 0 ? nose : tail;
            const Blob& hidden = toward > 0 ? tail : nose;
            EXPECT_GT(seen.count, 500);
            EXPECT_EQ(hidden.count, 0);
            EXPECT_NEAR(seen.x, body.x, 3.0);
        }
        // Diagonal facings toward the viewer bring the nose nearer, so lower on screen than the tail.
        if (std::fabs(side) > 0.5f && std::fabs(toward) > 0.5f) {
            EXPECT_EQ(nose.y > tail.y, toward > 0) << "nose at y " << nose.y << ", tail at " << tail.y;
        }
    }
}

TEST_F(Drawing, PlacedModelLandsWhereTheCameraMathsPutIt)
{
    int model = LoadFixture("dot.x");
    const glm::vec3 places[] = {{0, 0, 0}, {600, 0, 0}, {-900, 0, 1500}, {300, 0, -800}, {-250, 0, 2500}};
    for (glm::vec3 place : places) {
        Frame frame = Render("at" + std::to_string(int(place.x)) + "_" + std::to_string(int(place.z)), [&] {
            ASSERT_EQ(SetModelPosition(model, {place.x, place.y, place.z}), 0);
            ASSERT_EQ(DrawModel(model), 0);
        });
        Blob dot = FindBlob(frame, IsYellow);
        glm::vec2 expected = Project(place);
        ASSERT_GT(dot.count, 4) << place.x << ", " << place.z;
        EXPECT_NEAR(dot.x, expected.x, 1.0) << place.x << ", " << place.z;
        EXPECT_NEAR(dot.y, expected.y, 1.0) << place.x << ", " << place.z;
    }
}

TEST_F(Drawing, OneModelDrawnTwiceInAFrameShowsInBothPlaces)
{
    int model = LoadFixture("dot.x");
    Frame frame = Render("twice", [&] {
        SetModelPosition(model, {-400, 0, 0});
        ASSERT_EQ(DrawModel(model), 0);
        SetModelPosition(model, {400, 0, 0});
        ASSERT_EQ(DrawModel(model), 0);
    });
    glm::vec2 left = Project({-400, 0, 0}), right = Project({400, 0, 0}), between = Project({0, 0, 0});
    EXPECT_TRUE(IsYellow(frame.At(int(left.x), int(left.y))));
    EXPECT_TRUE(IsYellow(frame.At(int(right.x), int(right.y))));
    EXPECT_TRUE(pixeltest::IsBackground(frame.At(int(between.x), int(between.y))));
}

// The table gives a handle out again once its model is released: the renderer
// must draw what the handle holds now, not what it uploaded for it before.
TEST_F(Drawing, AHandleFilledAgainDrawsItsNewModel)
{
    int dot = LoadFixture("dot.x");
    Frame first = Render("dot", [&] { ASSERT_EQ(DrawModel(dot), 0); });
    EXPECT_GT(FindBlob(first, IsYellow).count, 4);

    models::ReleaseAll();  // what EndPlatform does to the table, here with the renderer still up
    int marker = LoadFixture("marker.x");
    ASSERT_EQ(marker, dot);
    Frame second = Render("marker", [&] { ASSERT_EQ(DrawModel(marker), 0); });
    EXPECT_EQ(FindBlob(second, IsYellow).count, 0);
    EXPECT_GT(FindBlob(second, IsGreen).count, 1000);
}

TEST_F(Drawing, FaceTowardTheLightIsLitAndTheOtherOnlyByAmbient)
{
    int model = LoadFixture("wedge.x");
    Frame frame = Render("wedge", [&] { ASSERT_EQ(DrawModel(model), 0); });
    // Sample the middle of each face.
    glm::vec2 lit = Project({-50, 200, -50}), unlit = Project({50, 200, -50});
    Rgb a = frame.At(int(lit.x), int(lit.y)), b = frame.At(int(unlit.x), int(unlit.y));
    // grey 0.5: 0.5 * (0.33 + N.L) with N.L = 2/sqrt(6) toward the light, 0 away from it.
    const int litValue = int(std::lround(255 * 0.5 * (0.33 + 2 / std::sqrt(6.0))));
    const int ambientValue = int(std::lround(255 * 0.5 * 0.33));
    for (int channel : {a.r, a.g, a.b}) EXPECT_NEAR(channel, litValue, 2);
    for (int channel : {b.r, b.g, b.b}) EXPECT_NEAR(channel, ambientValue, 2);

    // A specular highlight adds to the lit face only: no highlight without N.L > 0.
    int shiny = LoadFixture("shiny_wedge.x");
    frame = Render("shiny_wedge", [&] { ASSERT_EQ(DrawModel(shiny), 0); });
    Rgb c = frame.At(int(lit.x), int(lit.y)), d = frame.At(int(unlit.x), int(unlit.y));
    EXPECT_GT(c.r, litValue + 15);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
    EXPECT_NEAR(d.r, ambientValue, 2);
    SetModelPosition(shiny, {10000, 0, 0});

    // Turned half round, the other face takes the light; its back faces
    // (which the camera would see now) are culled, so nothing is drawn.
    frame = Render("wedge_turned", [&] {
        SetModelRotation(model, {0, Pi / 2, 0});
        ASSERT_EQ(DrawModel(model), 0);
    });
    glm::vec2 middle = Project({50, 200, 50});
    EXPECT_TRUE(pixeltest::IsBackground(frame.At(int(middle.x), int(middle.y))));
}

// The wedge's faces are flat colours over a flat background (their top edges
// slant on screen), so any other colour is an edge pixel mixed from samples: there are some exactly when the
// frame is multisampled. Both paths are forced in turn, whatever this
// renderer would choose.
TEST_F(Drawing, EdgesAreSmoothedExactlyWhenMultisampled)
{
    const char* before = std::getenv("PLATFORM_TEST_MULTISAMPLE");
    const std::string saved = before ? before : "";
    const int litValue = int(std::lround(255 * 0.5 * (0.33 + 2 / std::sqrt(6.0))));
    const int ambientValue = int(std::lround(255 * 0.5 * 0.33));
    for (const char* forced : {"0", "1"}) {
        SCOPED_TRACE(std::string("PLATFORM_TEST_MULTISAMPLE=") + forced);
        EndPlatform();
        support::SetVariable("PLATFORM_TEST_MULTISAMPLE", forced);
        ASSERT_EQ(InitPlatform(), 0);
        // Frames are drawn into the framebuffer bound now: a multisampled one, or the back buffer (no samples).
        GLint samples = -1;
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(samples, forced[0] == '1' ? render::HardwareSamples : 0);
        SetCameraPositionAndTarget(pixeltest::SceneCamera, pixeltest::SceneTarget);
        SetCameraNearFar(pixeltest::SceneNear, pixeltest::SceneFar);
        SetBackgroundColor(128, 128, 128);
        int model = LoadFixture("wedge.x");
        Frame frame = Render(std::string("edges") + forced, [&] { ASSERT_EQ(DrawModel(model), 0); });
        auto near = [](int value, int expected) { return std::abs(value - expected) <= 2; };
        Blob mixed = FindBlob(frame, [&](Rgb c) {
            return !pixeltest::IsBackground(c) && !near(c.r, litValue) && !near(c.r, ambientValue);
        });
        Blob faces = FindBlob(frame, [&](Rgb c) { return !pixeltest::IsBackground(c); });
        ASSERT_GT(faces.count, 1000);
        if (forced[0] == '1')
            EXPECT_GT(mixed.count, 40) << "of " << faces.count << " drawn pixels";
        else
            EXPECT_EQ(mixed.count, 0) << "of " << faces.count << " drawn pixels";
        models::ReleaseAll();
    }
    if (before)
        support::SetVariable("PLATFORM_TEST_MULTISAMPLE", saved.c_str());
    else
        support::UnsetVariable("PLATFORM_TEST_MULTISAMPLE");
}

TEST_F(Drawing, DiffuseAlphaBlendsAndVertexColoursTintTheDiffuse)
{
    ASSERT_EQ(SetCameraPositionAndTarget({0, 0, -1000}, {0, 0, 0}), 0);
    int model = LoadFixture("colours.x");
    Frame frame = Render("colours", [&] { ASSERT_EQ(DrawModel(model), 0); });
    glm::vec2 left = Project({-150, 0, 0}, {0, 0, -1000}, {0, 0, 0});
    glm::vec2 right = Project({150, 0, 0}, {0, 0, -1000}, {0, 0, 0});
    // Saturated white at alpha 0.5 over the grey 128.
    Rgb half = frame.At(int(left.x), int(left.y));
    for (int channel : {half.r, half.g, half.b}) EXPECT_NEAR(channel, (255 + 128) / 2.0, 1.5);
    // White diffuse times green vertex colour, lit by ambient 0.33 plus N.L = 1/sqrt(3).
    Rgb green = frame.At(int(right.x), int(right.y));
    EXPECT_EQ(green.r, 0);
    EXPECT_NEAR(green.g, 255 * (0.33 + 1 / std::sqrt(3.0)), 2);
    EXPECT_EQ(green.b, 0);
}

TEST_F(Drawing, OperationsRefuseWhatTheyCannotDo)
{
    EXPECT_EQ(SetDrawTarget(0), -1);
    EXPECT_EQ(SetDrawTarget(-1), -1);
    EXPECT_EQ(SetCameraPositionAndTarget({1, 2, 3}, {1, 2, 3}), -1);
    EXPECT_EQ(SetCameraPositionAndTarget({0, 10, 0}, {0, 0, 0}), -1);
    EXPECT_EQ(SetCameraNearFar(0, 100), -1);
    EXPECT_EQ(SetCameraNearFar(100, 10), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DrawModel(-1), -1);  // a failed load's handle: refused without a word
    EXPECT_EQ(DrawModel(5), -1);   // nothing loaded there
    EXPECT_EQ(DrawModel(5), -1);
    EXPECT_EQ(DrawModel(1000), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "platform: DrawModel: model 5 is not a loaded model\n"
              "platform: DrawModel: model 1000 is not a loaded model\n");

    // The refusals left the scene's camera as it was: the dot still lands where predicted.
    int model = LoadFixture("dot.x");
    Frame frame = Render("after_refusals", [&] { ASSERT_EQ(DrawModel(model), 0); });
    Blob dot = FindBlob(frame, IsYellow);
    glm::vec2 expected = Project({0, 0, 0});
    EXPECT_NEAR(dot.x, expected.x, 1.0);
    EXPECT_NEAR(dot.y, expected.y, 1.0);

    // Selecting the back buffer resets the camera: from the default camera at
    // (0, 0, -1000) the origin is the middle of the picture.
    ASSERT_EQ(SetDrawTarget(ScreenBackBuffer), 0);
    frame = Render("default_camera", [&] { ASSERT_EQ(DrawModel(model), 0); });
    dot = FindBlob(frame, IsYellow);
    EXPECT_NEAR(dot.x, frame.width / 2.0, 1.0);
    EXPECT_NEAR(dot.y, frame.height / 2.0, 1.0);
}

}  // namespace

// Before InitPlatform and after EndPlatform every operation here is refused,
// and said once per operation however often the program asks.
TEST(DrawingWithoutPlatform, IsRefused)
{
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(SetDrawTarget(ScreenBackBuffer), -1);
        EXPECT_EQ(SetCameraPositionAndTarget({0, 0, -1}, {0, 0, 0}), -1);
        EXPECT_EQ(SetCameraNearFar(1, 10), -1);
        EXPECT_EQ(SetBackgroundColor(1, 2, 3), -1);
        EXPECT_EQ(ClearDrawTarget(), -1);
        EXPECT_EQ(DrawModel(0), -1);
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
    EXPECT_NE(log.find("platform: DrawModel: the platform is not initialised\n"), std::string::npos) << log;
}
