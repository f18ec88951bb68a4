// bench_pose: one frame's pose of Testwuson.X (39 frames, 37 bones, 3205
// vertices), the work DrawModel asks of the model system each frame: a new
// animation time, then the skinning matrices. Goal: under 10 us on one core.
#include <benchmark/benchmark.h>

#include "Platform.h"
#include "models/model_system.h"

namespace {

const char* const Wuson = "/usr/share/assimp/models/X/Testwuson.X";

void PoseOneFrame(benchmark::State& state)
{
    int model = LoadModel(Wuson);
    if (model < 0) {
        state.SkipWithError("Testwuson.X did not load (is assimp-testmodels installed?)");
        return;
    }
    int run = AttachAnimation(model, 0, AnimationSourceSelf, true);  // Wuson_Run, 30 position keys on Root
    float length = GetAnimationTotalTime(model, run);
    float time = 0;
    int count = 0;
    for (auto _ : state) {
        time += 80.0f;  // as the demo does: a new time every frame
        if (time > length) time -= length;
        SetAnimationTime(model, run, time);
        const Matrix* bones = models::GetMeshMatrices(model, 0, count);
        benchmark::DoNotOptimize(bones);
    }
    state.counters["bones"] = count;
    models::ReleaseAll();
}
BENCHMARK(PoseOneFrame)->Unit(benchmark::kMicrosecond);

// The same query again without a change: the pose is not recomputed.
void UnchangedPose(benchmark::State& state)
{
    int model = LoadModel(Wuson);
    if (model < 0) {
        state.SkipWithError("Testwuson.X did not load");
        return;
    }
    int run = AttachAnimation(model, 0, AnimationSourceSelf, true);
    SetAnimationTime(model, run, 1000);
    for (auto _ : state) {
        SetAnimationTime(model, run, 1000);
        int count = 0;
        benchmark::DoNotOptimize(models::GetMeshMatrices(model, 0, count));
    }
    models::ReleaseAll();
}
BENCHMARK(UnchangedPose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
