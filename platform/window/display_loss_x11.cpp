// display_loss_x11.cpp: see display_loss.h; the X11 case.
#include "window/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

#include "diagnostics/log.h"

namespace display {
namespace {

XIOErrorHandler previous = nullptr;
bool installed = false;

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

void ReportLostConnection(const char* videoDriver)
{
    if (installed || !videoDriver || std::strcmp(videoDriver, "x11") != 0) return;
    previous = XSetIOErrorHandler(OnLostConnection);
    installed = true;
}

void StopReportingLostConnection()
{
    if (!installed) return;
    XSetIOErrorHandler(previous);
    previous = nullptr;
    installed = false;
}

}  // namespace display
