// rasteriser_threads.h: how many threads a software rasteriser draws with.
//
// Mesa's llvmpipe starts one rasteriser thread per core and wakes them all
// for every frame. A 640x480 picture is far too small to feed them: on 15
// cores, waking and parking them cost more CPU than the rasterising they
// share, so the program burned twice the CPU it needs at no gain in frame
// time. So before the GL driver starts, the library asks for as many threads
// as the drawable's pixels keep busy: none for a picture of up to 640x480
// worth of pixels (llvmpipe then rasterises in the drawing thread itself,
// which is what it does on a one-core machine), one per 640x480 worth beyond
// that, never more than the cores. The numbers behind this are
// bench/rasteriser_threads.sh's curve.
//
// The request is Mesa's variable LP_NUM_THREADS, set in the process's
// environment only when the user has not set it: a user's own value always
// wins. Drivers other than llvmpipe (any GPU's) never read it.
//
// Plain arithmetic; the window code sets the variable before it creates the
// window, whose GL set-up starts the driver.
#pragma once

namespace render {

constexpr const char* RasteriserThreadsVariable = "LP_NUM_THREADS";

// Drawable pixels one rasteriser thread is worth: a 640x480 picture.
constexpr long long PixelsPerRasteriserThread = 640LL * 480LL;

// Threads to rasterise a drawable of `pixels` pixels with on a machine of
// `cores` cores: 0 (in the drawing thread) up to PixelsPerRasteriserThread,
// else one per PixelsPerRasteriserThread begun, at most `cores`.
int RasteriserThreadsFor(long long pixels, int cores);

}  // namespace render
