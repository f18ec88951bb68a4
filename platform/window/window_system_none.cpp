// window_system_none.cpp: see window_system.h; a window system that needs
// nothing beyond SDL. Windows scales a DPI-aware window's coordinates itself
// and has no display connection to lose. A new backend starts as a copy of
// this file.
#include "window/window_system.h"

namespace window {

void BeforeVideoStart() {}
void AfterVideoStart() {}

double DesktopDpi() { return 0.0; }

void ReportLostDisplay(const char*) {}
void StopReportingLostDisplay() {}

unsigned WindowFlags() { return 0; }
void WindowOpened() {}
void WindowClosing() {}

bool PacesFrames() { return false; }
void WaitForNextFrame() {}

}  // namespace window
