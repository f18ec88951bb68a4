// desktop_dpi_posix.cpp: the Xft.dpi resource, read from the X server.
//
// A short connection of its own, made once before the window opens (about
// 0.25 ms): the resource is the server's, not a window's. Called after SDL's
// video start, whose connection stays open: a server that loses its last
// client resets, and a bare X server with the demo as its only client would
// then refuse SDL's connection for a moment.
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

#include "window/desktop_scale.h"

namespace desktop {

double XftDpi()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0.0;
    double dpi = 0.0;
    if (const char* value = XGetDefault(display, "Xft", "dpi")) {
        char* end = nullptr;
        dpi = std::strtod(value, &end);
        if (end == value || !std::isfinite(dpi) || dpi < 0.0) dpi = 0.0;
    }
    XCloseDisplay(display);
    return dpi;
}

}  // namespace desktop
