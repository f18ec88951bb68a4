// pixel_support.h: what the in-process pixel tests share (the renderer's,
// the model tool's): their own main, a headless GL window per test, frames
// read back as pixels.
//
// Each test runs in a headless GL window opened by InitPlatform (SDL's
// offscreen driver), draws through the public operations and reads the back
// buffer before presenting (resolved first when the frame is multisampled).
// A failing test leaves its frames as PNG files next to the test log
// (RENDER_TEST_KEEP_FRAMES=1: every test's).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Platform.h"

namespace pixeltest {

struct Rgb {
    int r, g, b;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    Rgb At(int x, int y) const;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Pixels of one kind: how many, and where their middle is.
struct Blob {
    int count = 0;
    double x = 0, y = 0;  // centroid, pixels from the top-left
    int left = 0, right = -1, top = 0, bottom = -1;
};
template <typename Predicate>
Blob FindBlob(const Frame& frame, Predicate is)
{
    Blob blob;
    blob.left = frame.width;
    blob.top = frame.height;
    double sx = 0, sy = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (is(frame.At(x, y))) {
                ++blob.count;
                sx += x;
                sy += y;
                if (x < blob.left) blob.left = x;
                if (x > blob.right) blob.right = x;
                if (y < blob.top) blob.top = y;
                if (y > blob.bottom) blob.bottom = y;
            }
    if (blob.count > 0) {
        blob.x = sx / blob.count;
        blob.y = sy / blob.count;
    }
    return blob;
}

// The scene of the demo: its camera, clip distances and grey background.
extern const Vec3 SceneCamera, SceneTarget;
constexpr float SceneNear = 16, SceneFar = 5000;
bool IsBackground(Rgb c);

// Opens the platform with the demo's scene before each test, ends it after;
// saves the frames a failing test captured.
class PixelTest : public ::testing::Test {
protected:
    // `fixtureFolder`: where LoadFixture finds its files.
    explicit PixelTest(std::string fixtureFolder = "") : fixtureFolder(std::move(fixtureFolder)) {}
    void SetUp() override;
    void TearDown() override;

    // Clears, lets `draw` draw, reads the frame back, presents.
    template <typename Draw>
    Frame Render(const std::string& label, Draw draw)
    {
        EXPECT_EQ(ClearDrawTarget(), 0);
        draw();
        Frame frame = ReadBackBuffer();
        Keep(label, frame);
        PresentFrame();
        return frame;
    }
    // Loads a model from the fixture folder (fails the test if it cannot).
    int LoadFixture(const char* name);
    // Where a world point lands, in pixels from the top-left, with the current
    // camera settings given here (the renderer keeps its own).
    glm::vec2 Project(glm::vec3 world, Vec3 camera = SceneCamera, Vec3 target = SceneTarget,
                      float nearZ = SceneNear, float farZ = SceneFar) const;

    Frame ReadBackBuffer() const;
    void Keep(const std::string& label, const Frame& frame);
    int drawableWidth = 0, drawableHeight = 0;

private:
    std::string fixtureFolder;
    std::vector<std::pair<std::string, Frame>> kept;
};

// A scratch directory for files a test writes (removed at exit).
std::string ScratchDirectory();

}  // namespace pixeltest
