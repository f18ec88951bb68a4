// desktop_dpi_win32.cpp: no X server to ask (Windows scales a DPI-aware
// window's coordinates itself).
#include "window/desktop_scale.h"

namespace desktop {

double XftDpi() { return 0.0; }

}  // namespace desktop
