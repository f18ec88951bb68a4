// picture.cpp: see picture.h.
#include "picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace e2e {

// Tolerance is inclusive and alpha is ignored: with 6, each of the three channels may lie from 122
// to 134.
bool IsBackground(const unsigned char* p, int tolerance)
{
    return std::abs(p[0] - 128) <= tolerance && std::abs(p[1] - 128) <= tolerance && std::abs(p[2] - 128) <= tolerance;
}

Figure FindFigure(const Image& image, int tolerance)
{
    Figure f;
    // Left and top start past the far edge, and right and bottom at -1, so the first figure pixel
    // sets all four. With no figure the box stays inverted (right < left).
    f.left = image.width;
    f.top = image.height;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (IsBackground(image.at(x, y), tolerance)) continue;
            ++f.pixels;
            sx += x;
            sy += y;
            if (x < f.left) f.left = x;
            if (x > f.right) f.right = x;
            if (y < f.top) f.top = y;
            if (y > f.bottom) f.bottom = y;
        }
    // An all-grey or empty image would divide by zero here; its centre stays (0, 0), so callers
    // check `pixels` first.
    if (f.pixels) {
        f.centerX = sx / f.pixels;
        f.centerY = sy / f.pixels;
    }
    return f;
}

Image WaitForFirstFigure(VirtualDisplay& display, unsigned long window, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Image image = display.Capture(window);
        // Before the first frame the window holds whatever the server gave
        // it, which is no grey background with a figure on it.
        const Figure figure = FindFigure(image);
        // The upper bound rejects a window not yet painted grey: at 640 x 480 a black one counts
        // 307200 pixels, and only counts below 153600 pass.
        if (figure.pixels > 0 && figure.pixels < image.width * image.height / 2) return image;
        // Tested after the capture, so even a timeout of 0 returns one picture.
        if (std::chrono::steady_clock::now() >= deadline) return image;
        Sleep(50);
    }
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool AllBackground(const Image& image, int tolerance)
{
    // Without this an image with no pixels would pass as all grey.
    if (image.empty()) return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!IsBackground(image.at(x, y), tolerance)) return false;
    return true;
}

// `match` is asked about background pixels too, so it must reject grey itself.
int CountPixels(const Image& image, const std::function<bool(int, int, int)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.at(x, y);
            if (match(p[0], p[1], p[2])) ++n;
        }
    return n;
}

namespace {
// Compares pixel (x, y) of `a` with (x + ox, y + oy) of `b`.
double ShiftedDifference(const Image& a, const Figure& fa, const Image& b, const Figure& fb, int ox, int oy,
                         int tolerance)
{
    long figure = 0, different = 0;
    // The loops cover both boxes in the coordinates of `a`: with ox = 20, a left edge at 120 in
    // `b` counts as 100.
    for (int y = std::min(fa.top, fb.top - oy); y <= std::max(fa.bottom, fb.bottom - oy); ++y)
        for (int x = std::min(fa.left, fb.left - ox); x <= std::max(fa.right, fb.right - ox); ++x) {
            int bx = x + ox, by = y + oy;
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
            const unsigned char *pa = a.at(x, y), *pb = b.at(bx, by);
            // Skipped only when both are grey, so a pixel where just one figure stands still
            // counts in the total.
            if (IsBackground(pa, 6) && IsBackground(pb, 6)) continue;
            ++figure;
            for (int c = 0; c < 3; ++c)
                if (std::abs(pa[c] - pb[c]) > tolerance) {
                    ++different;
                    break;
                }
        }
    // With nothing to compare the result is the worst score, never a perfect match.
    return figure ? double(different) / figure : 1.0;
}
}  // namespace

double ShapeDifference(const Image& a, const Image& b, int tolerance)
{
    Figure fa = FindFigure(a), fb = FindFigure(b);
    if (!fa.pixels || !fb.pixels || a.width != b.width || a.height != b.height) return 1.0;
    // Start from the centres' offset and take the best shift near it (a pose
    // moves the centre a little by itself).
    int cx = int(std::lround(fb.centerX - fa.centerX)), cy = int(std::lround(fb.centerY - fa.centerY));
    double best = 1.0;
    // Tries 81 shifts: a centre offset of 20 tests 16 to 24 on that axis.
    for (int oy = cy - 4; oy <= cy + 4; ++oy)
        for (int ox = cx - 4; ox <= cx + 4; ++ox)
            best = std::min(best, ShiftedDifference(a, fa, b, fb, ox, oy, tolerance));
    return best;
}

double DifferentFraction(const Image& a, const Image& b, int tolerance)
{
    // Equal sizes let one index serve both buffers, and rejecting empty images keeps the division
    // below from being by zero.
    if (a.width != b.width || a.height != b.height || a.empty()) return 1.0;
    long different = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++different;
                break;
            }
    return double(different) / (double(a.width) * a.height);
}

}  // namespace e2e
