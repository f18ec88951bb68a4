// bench_present: what PresentFrame's pacing gives on this machine. 60 paced
// presents of a cleared frame should take about one second whatever the
// display (here: a deadline timer, since headless swaps never wait); with
// PLATFORM_NO_PACING=1 they run free. Also the CPU an idle, minimised window
// costs. Figures only: nothing here passes or fails.
//
// Without a display it uses SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Platform.h"

namespace {

constexpr int Frames = 60;

bool StartPlatform(benchmark::State& state, bool paced)
{
    if (paced)
        unsetenv("PLATFORM_NO_PACING");
    else
        setenv("PLATFORM_NO_PACING", "1", 1);
    if (InitPlatform() == 0) return true;
    state.SkipWithError("InitPlatform failed (see the line above)");
    return false;
}

// One iteration: 60 turns of the demo's loop without its model. The first
// present of a run goes at once, so one is made before timing starts. The
// counters give the shortest and longest time between two presents.
void SixtyFrames(benchmark::State& state, bool paced)
{
    if (!StartPlatform(state, paced)) return;
    SetBackgroundColor(128, 128, 128);
    ProcessMessages();
    ClearDrawTarget();
    PresentFrame();
    using Clock = std::chrono::steady_clock;
    double shortest = 1e9, longest = 0;
    Clock::time_point last = Clock::now();
    for (auto _ : state) {
        for (int frame = 0; frame < Frames; ++frame) {
            ProcessMessages();
            ClearDrawTarget();
            PresentFrame();
            Clock::time_point now = Clock::now();
            double interval = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            shortest = interval < shortest ? interval : shortest;
            longest = interval > longest ? interval : longest;
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(Frames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["shortest_ms"] = shortest;
    state.counters["longest_ms"] = longest;
    EndPlatform();
}

void SixtyPacedPresents(benchmark::State& state) { SixtyFrames(state, true); }
void SixtyUnpacedPresents(benchmark::State& state) { SixtyFrames(state, false); }

BENCHMARK(SixtyPacedPresents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SixtyUnpacedPresents)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// One second minimised: ProcessMessages sleeps, looking at the messages 20
// times a second, until the window is restored. CPU time (of the waiting
// thread) against real time is the cost of an idle demo.
void OneSecondMinimised(benchmark::State& state)
{
    if (!StartPlatform(state, true)) return;
    Uint32 window = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    auto push = [window](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = window;
        SDL_PushEvent(&event);
    };
    for (auto _ : state) {
        push(SDL_WINDOWEVENT_MINIMIZED);
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            push(SDL_WINDOWEVENT_RESTORED);
        });
        ProcessMessages();
        user.join();
    }
    EndPlatform();
}
BENCHMARK(OneSecondMinimised)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
