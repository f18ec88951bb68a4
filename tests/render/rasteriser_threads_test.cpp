// How many threads a software rasteriser is asked for, by drawable size and cores.
#include <gtest/gtest.h>

#include "render/core/rasteriser_threads.h"

namespace {

struct ThreadsCase {
    long long pixels;
    int cores;
    int threads;
};

TEST(RasteriserThreads, FollowTheDrawablesPixelsUpToTheCores)
{
    const ThreadsCase cases[] = {
        {640 * 480, 15, 0},           // the demo's window: rasterised in the drawing thread
        {320 * 240, 15, 0},
        {0, 15, 0},                   // no drawable known: never more than for a small one
        {-1, 15, 0},
        {640 * 480 + 1, 15, 2},       // past one picture's worth, threads share the work
        {800 * 600, 15, 2},           // a 1.25x window
        {960 * 720, 15, 3},           // 1.5x
        {1280 * 960, 15, 4},          // 2x
        {1920 * 1080, 15, 7},         // full screen on a 1080p display
        {3840 * 2160, 15, 15},        // 4K: as many as there are cores
        {1280 * 960, 2, 2},           // never more than the cores
        {1280 * 960, 1, 0},           // one core: in the drawing thread, as Mesa does there
        {1280 * 960, 0, 0},           // cores unknown
        {1LL << 40, 64, 64},          // no overflow for an absurd size
    };
    for (const ThreadsCase& c : cases)
        EXPECT_EQ(render::RasteriserThreadsFor(c.pixels, c.cores), c.threads) << c.pixels << " pixels, " << c.cores
                                                                               << " cores";
}

}  // namespace
