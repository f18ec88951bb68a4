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
// full resolution.
#pragma once

namespace desktop {

struct ScaleHints {
    const char* gdkScale = nullptr;  // GDK_SCALE's value, or null
    double xftDpi = 0.0;             // the Xft.dpi resource, 0 when unset
};

// The factor for the window's sides: GDK_SCALE when it is a whole number of
// 1 or more, else Xft.dpi / 96 when positive, else 1; rounded to the nearest
// quarter (desktops offer 1.25, 1.5, ...; a resource of 100 dpi is not a
// request to scale); at most what keeps a 640x480 window inside a usable area
// of usableWidth x usableHeight (when both are known, > 0); never below 1.
double WindowScale(const ScaleHints& hints, int usableWidth, int usableHeight);

// The X server's Xft.dpi resource (on the display DISPLAY names), or 0 when it
// is unset, unreadable or there is no X server; always 0 on Windows. Only
// after SDL_Init (desktop_dpi_posix.cpp says why).
double XftDpi();

}  // namespace desktop
