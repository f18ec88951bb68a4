// rasteriser_threads.cpp: see rasteriser_threads.h.
#include "render/core/rasteriser_threads.h"

namespace render {

// Rounds the pixels up to whole 640x480 shares, capped at the cores: 1920x1080 is 6.75 shares, so
// 7 threads.
int RasteriserThreadsFor(long long pixels, int cores)
{
    if (pixels <= PixelsPerRasteriserThread || cores <= 1) return 0;
    long long wanted = (pixels + PixelsPerRasteriserThread - 1) / PixelsPerRasteriserThread;
    return wanted < cores ? static_cast<int>(wanted) : cores;
}

}  // namespace render
