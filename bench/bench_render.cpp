// bench_render: what drawing costs per frame, unpaced (PLATFORM_NO_PACING=1).
//
// Each iteration is one turn of the demo's loop: process messages, clear,
// advance the animation, place and draw the model, present. Beside the
// models, a loop that only clears and presents gives the floor the drawing
// adds to. Figures only: nothing here passes or fails.
//
// Without a display it uses SDL's offscreen driver (Mesa's software GL here).
// There a swap of the offscreen surface does not wait for the frame to be
// drawn, so every iteration ends with glFinish: the figures are whole frames.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform.h"

namespace {

const char* const Character = DXCHARA_PATH;  // written by the build's character generator
const char* const Wuson = "/usr/share/assimp/models/X/Testwuson.X";

bool StartPlatform(benchmark::State& state)
{
    if (InitPlatform() != 0) {
        state.SkipWithError("InitPlatform failed (see the line above)");
        return false;
    }
    SetDrawTarget(ScreenBackBuffer);
    SetBackgroundColor(128, 128, 128);
    return true;
}

void ClearAndPresent(benchmark::State& state)
{
    if (!StartPlatform(state)) return;
    SetCameraPositionAndTarget({0, 1200, -2000}, {0, 400, 0});
    SetCameraNearFar(16, 5000);
    // The first frame compiles the driver's shader variants; time the rest.
    for (int frame = 0; frame < 2; ++frame) {
        ClearDrawTarget();
        PresentFrame();
    }
    glFinish();
    for (auto _ : state) {
        ProcessMessages();
        ClearDrawTarget();
        PresentFrame();
        glFinish();
    }
    EndPlatform();
}

struct Scene {
    const char* file;
    Vec3 camera, target;
    float nearZ, farZ;
    int animation;
};

void DrawScene(benchmark::State& state, const Scene& scene)
{
    if (!std::ifstream(scene.file)) {
        state.SkipWithError((std::string(scene.file) + " is missing").c_str());
        return;
    }
    if (!StartPlatform(state)) return;
    int model = LoadModel(scene.file);
    int attachment = AttachAnimation(model, scene.animation, AnimationSourceSelf, true);
    float length = GetAnimationTotalTime(model, attachment);
    SetCameraPositionAndTarget(scene.camera, scene.target);
    SetCameraNearFar(scene.nearZ, scene.farZ);
    if (model < 0 || attachment < 0) {
        state.SkipWithError("the model or its animation did not load");
        EndPlatform();
        return;
    }
    float time = 0;
    for (int frame = 0; frame < 2; ++frame) {
        ClearDrawTarget();
        DrawModel(model);
        PresentFrame();
    }
    glFinish();
    for (auto _ : state) {
        ProcessMessages();
        ClearDrawTarget();
        time += 200;
        if (time >= length) time -= length;
        SetAnimationTime(model, attachment, time);
        SetModelRotation(model, {0, 0, 0});
        SetModelPosition(model, {0, 0, 0});
        DrawModel(model);
        PresentFrame();
        glFinish();
    }
    EndPlatform();
}

// The demo's own scene: its camera and its moving animation.
void DrawCharacter(benchmark::State& state) { DrawScene(state, {Character, {0, 1200, -2000}, {0, 400, 0}, 16, 5000, 1}); }
// Testwuson.X is about 1.5 units tall: the demo's camera scaled down 400 times.
void DrawTestwuson(benchmark::State& state) { DrawScene(state, {Wuson, {0, 3, -5}, {0, 1, 0}, 0.04f, 12.5f, 0}); }

BENCHMARK(ClearAndPresent)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(DrawCharacter)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(DrawTestwuson)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("PLATFORM_NO_PACING", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
