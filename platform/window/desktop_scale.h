// desktop_scale.h: how much larger than 640x480 the window opens on a
// high-density desktop.
//
// Where the system scales window coordinates itself (Wayland, Windows with
// per-monitor DPI awareness, macOS), a 640x480 window simply gets a drawable
// with more pixels and nothing here is needed. On X11 window coordinates are
// pixels, and the desktop says how large things should be in two ways that
// toolkits follow: GDK_SCALE (a whole factor, as GTK reads it) and the X
// resource Xft.dpi (96 is a factor of 1), which GNOME, KDE and xrdb set. The
// window opens that much larger, and the renderer draws the picture at its
// full resolution. The hints are read by the window (the desktop's dpi from
// the window system, window/window_system.h); this is the arithmetic.
#pragma once

namespace window {

struct ScaleHints {
    const char* gdkScale = nullptr;  // GDK_SCALE's value, or null
    double desktopDpi = 0.0;         // the desktop's dpi (X11: Xft.dpi), 0 when unset
};

// The factor for the window's sides: GDK_SCALE when it is a whole number of
// 1 or more, else the desktop's dpi / 96 when positive, else 1; rounded to the nearest
// quarter (desktops offer 1.25, 1.5, ...; a resource of 100 dpi is not a
// request to scale); at most what keeps a 640x480 window inside a usable area
// of usableWidth x usableHeight (when both are known, > 0); never below 1.
double WindowScale(const ScaleHints& hints, int usableWidth, int usableHeight);

}  // namespace window
