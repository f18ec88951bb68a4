// window_sdl.cpp: window, messages and presentation (not built yet).
#include "Platform.h"
#include "window/window.h"

namespace window {
bool IsOpen() { return false; }
}  // namespace window

int ChangeWindowMode(bool) { return -1; }
int InitPlatform() { return -1; }
int ProcessMessages() { return -1; }
int PresentFrame() { return -1; }
int EndPlatform() { return 0; }
