// picture.h: what a test can read off a frame of the demo.
#pragma once

#include <functional>
#include <string>

#include "demo_runner.h"

namespace e2e {

// The pixels that are not the grey background (128, 128, 128).
struct Figure {
    int pixels = 0;
    double centerX = 0, centerY = 0;  // mean position, image coordinates (y down)
    int left = 0, right = -1, top = 0, bottom = -1;
};

Figure FindFigure(const Image& image, int tolerance = 6);
bool IsBackground(const unsigned char* rgba, int tolerance);
bool AllBackground(const Image& image, int tolerance = 0);

// The demo's first frame in a window of the display: captures until the
// character stands on the grey background, as the window is mapped before
// the first frame is drawn (shaders and the model take a while on a loaded
// machine). The last capture when none came within `timeoutMs`.
Image WaitForFirstFigure(VirtualDisplay& display, unsigned long window, int timeoutMs = 20000);

// Waits this many milliseconds.
void Sleep(int ms);

// Number of pixels (within the figure's box) for which `match` holds.
int CountPixels(const Image& image, const std::function<bool(int r, int g, int b)>& match);

// How different two views of the figure are once the second is shifted so
// the figures' centres meet: the fraction of the figures' pixels whose colour
// differs by more than `tolerance` in some channel. Near 0 for the same pose
// seen from (almost) the same angle.
double ShapeDifference(const Image& a, const Image& b, int tolerance = 40);

// Fraction of pixels that differ by more than `tolerance` in any channel (same size images).
double DifferentFraction(const Image& a, const Image& b, int tolerance = 8);

}  // namespace e2e
