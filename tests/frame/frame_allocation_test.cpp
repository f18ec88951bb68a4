// The frame loop allocates nothing: after start-up, a frame of the demo's
// calls (messages, clear, input, animation switches, placement, skinned
// drawing, presenting) makes no heap allocation in our code. Counted by
// replacing the global operator new in this program; the GL driver and SDL
// allocate with malloc and are not counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Platform.h"
#include "headless_gl.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every plain form is replaced together, so whatever allocates with one
// frees with its partner (the sanitizer build checks that).
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// One frame as the demo runs it, switching between the standing and the
// moving animation every 10 frames.
void Frame(int model, int& attachment, int frame)
{
    ProcessMessages();
    ClearDrawTarget();
    DirectionBits bits = ReadInput(InputKeyboardAndPad1);
    (void)bits;
    if (frame % 10 == 0) {
        DetachAnimation(model, attachment);
        attachment = AttachAnimation(model, (frame / 10) % 2 ? 1 : 4, AnimationSourceSelf, true);
        GetAnimationTotalTime(model, attachment);
    }
    SetAnimationTime(model, attachment, float(frame % 10) * 200.0f);
    SetModelRotation(model, {0.0f, float(frame) * 0.1f, 0.0f});
    SetModelPosition(model, {float(frame), 0.0f, 0.0f});
    DrawModel(model);
    PresentFrame();
}

TEST(FrameLoop, AllocatesNothingPerFrame)
{
    ASSERT_EQ(InitPlatform(), 0);
    long atLoad = allocations;
    int model = LoadModel(BUNDLED_CHARACTER);
    ASSERT_GE(model, 0);
    ASSERT_GT(allocations - atLoad, 0) << "the counter sees the library's allocations";
    int attachment = AttachAnimation(model, 4, AnimationSourceSelf, true);
    int basePoint = FindFrame(model, "BasePoint");
    SetFrameUserMatrix(model, basePoint, GetFrameLocalMatrix(model, basePoint));
    SetDrawTarget(ScreenBackBuffer);
    SetCameraPositionAndTarget({0, 1200, -2000}, {0, 400, 0});
    SetCameraNearFar(16, 5000);
    SetBackgroundColor(128, 128, 128);

    Frame(model, attachment, 0);  // the first draw uploads the model
    long before = allocations;
    for (int frame = 1; frame <= 60; ++frame) Frame(model, attachment, frame);
    EXPECT_EQ(allocations - before, 0) << "allocations in 60 frames";
    EndPlatform();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string runtime = support::UseHeadlessDisplay("frame-tests");
    setenv("PLATFORM_NO_PACING", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) support::KeepGraphicsLibrariesLoaded();
    int result = RUN_ALL_TESTS();
    if (!runtime.empty()) std::system(("rm -rf '" + runtime + "'").c_str());
    return result;
}
