// pixel_support.cpp: the headless window per test process, frame read-back,
// PNG dumps, and the test program's main.
#include "pixel_support.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "headless_gl.h"
#include "render/core/camera.h"
#include "render/gl/renderer.h"

namespace pixeltest {

namespace {

// Runs the pixel tests in a process without a display. main sets the environment and fills scratch
// before the tests, and removes that folder after them. Around each test, SetUp opens the platform
// with the demo's scene and TearDown closes it, then writes the kept frames as PNG files if the
// test failed or all are wanted.
std::string scratch;

}  // namespace

const Vec3 SceneCamera = {0, 1200, -2000};
const Vec3 SceneTarget = {0, 400, 0};

// An exact match with the grey that SetUp sets: a pixel blended even slightly with something drawn
// does not count as background.
bool IsBackground(Rgb c) { return c.r == 128 && c.g == 128 && c.b == 128; }

std::string ScratchDirectory() { return scratch; }

// Does no range check, so ask Inside first for a computed position. In a frame 640 wide, pixel (2,
// 1) starts at byte (640 + 2) * 4 = 2568.
Rgb Frame::At(int x, int y) const
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

void PixelTest::SetUp()
{
    ASSERT_EQ(ChangeWindowMode(true), 0);
    ASSERT_EQ(InitPlatform(), 0);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    drawableWidth = viewport[2];
    drawableHeight = viewport[3];
    ASSERT_EQ(SetDrawTarget(ScreenBackBuffer), 0);
    ASSERT_EQ(SetCameraPositionAndTarget(SceneCamera, SceneTarget), 0);
    ASSERT_EQ(SetCameraNearFar(SceneNear, SceneFar), 0);
    ASSERT_EQ(SetBackgroundColor(128, 128, 128), 0);
}

void PixelTest::TearDown()
{
    // Comes before the early return so that passing tests close the platform too. The kept frames
    // are plain memory copies and outlive the GL context.
    EndPlatform();
    // RENDER_TEST_KEEP_FRAMES=1 keeps the frames of passing tests too, to look at.
    const char* keepAll = std::getenv("RENDER_TEST_KEEP_FRAMES");
    if (!HasFailure() && !(keepAll && *keepAll == '1')) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::create_directories(PIXEL_TEST_ARTIFACTS);
    for (const auto& entry : kept) {
        std::string path = std::string(PIXEL_TEST_ARTIFACTS) + "/" + test->test_suite_name() + "." + test->name() +
                           "." + entry.first + ".png";
        const Frame& f = entry.second;
        if (stbi_write_png(path.c_str(), f.width, f.height, 4, f.rgba.data(), f.width * 4))
            std::fprintf(stderr, "frame saved: %s\n", path.c_str());
    }
}

int PixelTest::LoadFixture(const char* name)
{
    std::string path = fixtureFolder + "/" + name;
    int model = LoadModel(path.c_str());
    EXPECT_GE(model, 0) << path;
    return model;
}

// Repeats the camera's transform on the CPU, with a 60 degree field of view. The target itself
// lands at x = y = 0 after the division, which is the middle: (320, 240) in a 640x480 window. Row
// 0 is at the top, hence 1 - y. The point must lie in front of the camera for the division by w to
// make sense.
glm::vec2 PixelTest::Project(glm::vec3 world, Vec3 camera, Vec3 target, float nearZ, float farZ) const
{
    glm::mat4 viewProjection =
        render::PerspectiveFovLH(3.14159265f / 3, float(drawableWidth) / float(drawableHeight), nearZ, farZ) *
        render::LookAtLH({camera.x, camera.y, camera.z}, {target.x, target.y, target.z});
    glm::vec4 clip = viewProjection * glm::vec4(world, 1);
    float x = clip.x / clip.w, y = clip.y / clip.w;
    return {(x + 1) * 0.5f * drawableWidth, (1 - y) * 0.5f * drawableHeight};
}

Frame PixelTest::ReadBackBuffer() const
{
    Frame frame;
    frame.width = drawableWidth;
    frame.height = drawableHeight;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(drawableWidth) * drawableHeight * 4);
    // A multisampled frame reaches the back buffer only when resolved, as PresentFrame will do.
    render::ResolveFrame();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawableWidth, drawableHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(drawableWidth) * 4;
    // GL returns the bottom row first. At a height of 480, row 0 of the frame is copied from row
    // 479.
    for (int y = 0; y < drawableHeight; ++y)
        std::copy(bottomUp.begin() + (drawableHeight - 1 - y) * row, bottomUp.begin() + (drawableHeight - y) * row,
                  frame.rgba.begin() + y * row);
    return frame;
}

void PixelTest::Keep(const std::string& label, const Frame& frame) { kept.emplace_back(label, frame); }

}  // namespace pixeltest

int main(int argc, char** argv)
{
    pixeltest::scratch = support::UseHeadlessDisplay("pixel-tests");
    support::SetVariable("PLATFORM_NO_PACING", "1");
    ::testing::InitGoogleTest(&argc, argv);
    // Merely listing the tests does not open the platform.
    if (!GTEST_FLAG_GET(list_tests)) support::KeepGraphicsLibrariesLoaded();
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    // The error_code form does not throw when a file cannot be removed, so the tests' result is
    // still returned.
    if (!pixeltest::scratch.empty()) std::filesystem::remove_all(pixeltest::scratch, ignored);
    return result;
}
