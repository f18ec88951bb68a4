// desktop_scale.cpp: the window's scale factor from the desktop's hints.
#include "window/desktop_scale.h"

#include <cmath>
#include <cstdlib>

#include "render/core/letterbox.h"

namespace window {
namespace {

constexpr double ReferenceDpi = 96.0;
constexpr double Step = 0.25;
// Past this a hint is taken for a mistake rather than a display (a 640x480
// window 8 times larger is wider than any screen made).
constexpr double MaxScale = 8.0;

// GDK_SCALE as GTK takes it: a whole number of 1 or more, nothing else.
double GdkScale(const char* text)
{
    if (!text || !*text) return 0.0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1) return 0.0;
    return static_cast<double>(value);
}

}  // namespace

double WindowScale(const ScaleHints& hints, int usableWidth, int usableHeight)
{
    double scale = GdkScale(hints.gdkScale);
    if (scale == 0.0 && std::isfinite(hints.desktopDpi) && hints.desktopDpi > 0.0) scale = hints.desktopDpi / ReferenceDpi;
    if (!(scale > 1.0)) return 1.0;
    if (scale > MaxScale) scale = MaxScale;
    scale = std::round(scale / Step) * Step;
    if (usableWidth > 0 && usableHeight > 0) {
        double fits = std::fmin(static_cast<double>(usableWidth) / render::PictureWidth,
                                static_cast<double>(usableHeight) / render::PictureHeight);
        if (scale > fits) scale = fits;
    }
    return scale > 1.0 ? scale : 1.0;
}

}  // namespace window
