// display_loss.h: an orderly last word when the display server goes away.
//
// Xlib's own answer to a lost X server connection prints its own message and
// exits at once from inside whatever call noticed. The program cannot go on
// (every later call would fail the same way), but it can say so like every
// other problem: one "platform:" line, then exit code 1. On other systems,
// and on video drivers without an X connection, this does nothing.
#pragma once

namespace display {

// After SDL's video started: take over the report of a lost connection
// when the driver is `videoDriver` ("x11", ...).
void ReportLostConnection(const char* videoDriver);
// Give the report back to the system's default (the platform ended).
void StopReportingLostConnection();

}  // namespace display
