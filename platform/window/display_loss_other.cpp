// display_loss_other.cpp: see display_loss.h; systems without X11, where the
// video driver reports a lost display through its own events.
#include "window/display_loss.h"

namespace display {

void ReportLostConnection(const char*) {}
void StopReportingLostConnection() {}

}  // namespace display
