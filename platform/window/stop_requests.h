// stop_requests.h: the system's ways of asking a running program to end,
// each turned into SDL_QUIT so the frame loop ends in order (EndPlatform,
// exit 0), as when the window's close button is clicked.
//
// POSIX: SIGTERM and SIGINT, through SDL's own signal handlers (which
// InitPlatform forces on), and SIGHUP (the terminal that started the program
// closed), which SDL leaves alone and would otherwise kill it. Windows: Ctrl+C, Ctrl+Break and closing the
// console (a console control handler), and the end of the user's session
// (WM_QUERYENDSESSION); WM_CLOSE (taskkill without /F) already reaches SDL
// as a window close. One backend file per system: stop_requests_posix.cpp,
// stop_requests_win32.cpp.
#pragma once

struct SDL_Window;

namespace window {

// Start listening, for the program and its window; call once the window exists.
void InstallStopRequests(SDL_Window* window);
// Stop listening; call before the window is destroyed. Harmless when not listening.
void RemoveStopRequests();
// A stop was asked for that SDL does not turn into SDL_QUIT itself (SIGHUP);
// the message processing reads it after each drain of SDL's events.
bool StopRequestPending();

}  // namespace window
