// stop_requests.h: the system's ways of asking a running program to end,
// each turned into SDL_QUIT so the frame loop ends in order (EndPlatform,
// exit 0), as when the window's close button is clicked.
//
// POSIX: SIGTERM and SIGINT, through SDL's own signal handlers (which
// InitPlatform forces on). Windows: Ctrl+C, Ctrl+Break and closing the
// console (a console control handler), and the end of the user's session
// (WM_QUERYENDSESSION); WM_CLOSE (taskkill without /F) already reaches SDL
// as a window close. One backend file per system: stop_requests_posix.cpp,
// stop_requests_win32.cpp.
#pragma once

namespace stoprequests {

// Start listening; call after SDL_Init.
void Install();
// Stop listening; call before SDL_Quit.
void Remove();

}  // namespace stoprequests
