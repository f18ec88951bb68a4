// scene_platform: the platform's side of bench/side_by_side.sh. The demo's
// frame loop through the public operations (process messages, clear, set the
// animation time, place, draw, present) on one model and one animation set,
// in the scene peer_irrlicht draws: 640x480, grey, the same camera, the
// animation stepped by a fixed number of ticks per frame. Paced at 60 Hz
// unless PLATFORM_NO_PACING=1.
//
// Usage: scene_platform MODEL SET STEP EYE_X EYE_Y EYE_Z AT_X AT_Y AT_Z NEAR FAR FRAMES
// Prints one line: "first <ns since the epoch, after the first present> frame_us <wall per frame>
// cpu_us <process CPU per frame> threads <LP_NUM_THREADS as the library left it, or default>" over
// FRAMES frames after a few unmeasured ones.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Platform.h"
#include "bench_clock.h"

int main(int argc, char** argv)
{
    if (argc != 13) {
        std::fprintf(stderr, "usage: scene_platform MODEL SET STEP EYE_X EYE_Y EYE_Z AT_X AT_Y AT_Z NEAR FAR FRAMES\n");
        return 2;
    }
    auto number = [&](int i) { return static_cast<float>(std::atof(argv[i])); };
    const int set = std::atoi(argv[2]), frames = std::atoi(argv[12]);
    const float step = number(3);
    if (InitPlatform() != 0) return 1;
    const char* threads = std::getenv("LP_NUM_THREADS");
    int model = LoadModel(argv[1]);
    int attachment = AttachAnimation(model, set, AnimationSourceSelf, true);
    float length = GetAnimationTotalTime(model, attachment);
    SetDrawTarget(ScreenBackBuffer);
    SetCameraPositionAndTarget({number(4), number(5), number(6)}, {number(7), number(8), number(9)});
    SetCameraNearFar(number(10), number(11));
    SetBackgroundColor(128, 128, 128);
    if (model < 0 || attachment < 0 || length <= 0) {
        EndPlatform();
        return 1;
    }

    float time = 0;
    long long firstFrame = 0, wallStart = 0, cpuStart = 0;
    for (int i = 0; i < UnmeasuredFrames + frames && ProcessMessages() == 0; ++i) {
        if (i == UnmeasuredFrames) {
            wallStart = SteadyNanoseconds();
            cpuStart = CpuNanoseconds();
        }
        ClearDrawTarget();
        SetAnimationTime(model, attachment, time);
        SetModelRotation(model, {0, 0, 0});
        SetModelPosition(model, {0, 0, 0});
        DrawModel(model);
        PresentFrame();
        if (i == 0) firstFrame = EpochNanoseconds();
        time += step;
        if (time >= length) time -= length;
    }
    long long wall = SteadyNanoseconds() - wallStart, cpu = CpuNanoseconds() - cpuStart;
    std::printf("first %lld frame_us %.1f cpu_us %.1f threads %s\n", firstFrame, wall / 1000.0 / frames,
                cpu / 1000.0 / frames, threads && *threads ? threads : "default");
    EndPlatform();
    return 0;
}
