// window_system_x11.cpp: see window_system.h; the X11 backend.
#include "window/window_system.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "diagnostics/log.h"

namespace window {
namespace {

XIOErrorHandler previous = nullptr;
bool installed = false;
bool composeFileEmptied = false;  // XCOMPOSEFILE set by BeforeVideoStart

// Xlib calls this once the connection is gone and exits when it returns, so
// it must not return. _exit, not exit: exit handlers (the GL driver's among
// them) would talk to the display that is no longer there.
int OnLostConnection(Display* connection)
{
    const char* name = connection ? DisplayString(connection) : nullptr;
    PlatformLog("the connection to the X server of display %s was lost (the server ended or the connection "
                "broke); the program ends with exit code 1",
                name && *name ? name : "(unknown)");
    _exit(1);
}

}  // namespace

// An empty compose table for the input method SDL opens (see the header);
// set only if the user names none, so AfterVideoStart knows what to undo.
void BeforeVideoStart()
{
    if (std::getenv("XCOMPOSEFILE")) return;  // the user's own
    composeFileEmptied = setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
}

void AfterVideoStart()
{
    if (composeFileEmptied) unsetenv("XCOMPOSEFILE");
    composeFileEmptied = false;
}

// A short connection of its own, made once before the window opens (about
// 0.25 ms): the resource is the server's, not a window's. Asked after SDL's
// video start, whose connection stays open: a server that loses its last
// client resets, and a bare X server with the demo as its only client would
// then refuse SDL's connection for a moment.
double DesktopDpi()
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

void ReportLostDisplay(const char* videoDriver)
{
    if (installed || !videoDriver || std::strcmp(videoDriver, "x11") != 0) return;
    previous = XSetIOErrorHandler(OnLostConnection);
    installed = true;
}

void StopReportingLostDisplay()
{
    if (!installed) return;
    XSetIOErrorHandler(previous);
    previous = nullptr;
    installed = false;
}

unsigned WindowFlags() { return 0; }
void WindowOpened() {}
void WindowClosing() {}

bool PacesFrames() { return false; }
void WaitForNextFrame() {}

}  // namespace window
