// Reading Testwuson.X (0.8 MB of text, a skinned character with three
// animation sets): our reader against Assimp's import of the same bytes,
// in the same run. Goals: at most 0.3x Assimp's time, and a heap peak of at
// most 4x the file size. The peak is measured by counting every operator
// new of the process (this file replaces it), and includes the file's bytes
// held in memory while parsing.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "xfile/xfile_reader.h"

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void* CountedAlloc(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    size_t now = liveBytes += malloc_usable_size(p);
    size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void CountedFree(void* p)
{
    if (!p) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

// Peak heap above what was live when the measurement began.
struct HeapPeak {
    size_t base = liveBytes.load();
    HeapPeak() { peakBytes = base; }
    size_t bytes() const { return peakBytes.load() - base; }
};

const char* SamplePath = "/usr/share/assimp/models/X/Testwuson.X";

std::vector<uint8_t> LoadSample()
{
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(SamplePath, "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

void BM_OurReader(benchmark::State& state)
{
    std::vector<uint8_t> file = LoadSample();
    if (file.empty()) {
        state.SkipWithError("Testwuson.X not found (assimp-testmodels)");
        return;
    }
    for (auto _ : state) {
        xfile::ModelData model;
        std::string error;
        if (!xfile::ReadBuffer(file.data(), file.size(), SamplePath, model, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model.meshes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));

    // One more read for memory: the file's bytes plus everything the read holds at its peak.
    file.clear();
    file.shrink_to_fit();
    HeapPeak peak;
    {
        std::vector<uint8_t> bytes = LoadSample();
        xfile::ModelData model;
        std::string error;
        xfile::ReadBuffer(bytes.data(), bytes.size(), SamplePath, model, error);
        state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
        state.counters["peak_heap_MB"] = static_cast<double>(peak.bytes()) / 1e6;
        state.counters["peak_per_file_byte"] = static_cast<double>(peak.bytes()) / static_cast<double>(bytes.size());
    }
}
BENCHMARK(BM_OurReader)->Unit(benchmark::kMillisecond);

void BM_AssimpImport(benchmark::State& state)
{
    std::vector<uint8_t> file = LoadSample();
    if (file.empty()) {
        state.SkipWithError("Testwuson.X not found (assimp-testmodels)");
        return;
    }
    const unsigned flags = aiProcess_ConvertToLeftHanded | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
                           aiProcess_LimitBoneWeights;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), flags, "x");
        if (!scene) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));

    HeapPeak peak;
    {
        Assimp::Importer importer;
        importer.ReadFileFromMemory(file.data(), file.size(), flags, "x");
        state.counters["peak_heap_MB"] = static_cast<double>(peak.bytes()) / 1e6;
        state.counters["peak_per_file_byte"] = static_cast<double>(peak.bytes()) / static_cast<double>(file.size());
    }
}
BENCHMARK(BM_AssimpImport)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

BENCHMARK_MAIN();
