// stop_requests.h: the system's ways of asking a running program to end,
// each turned into SDL_QUIT so the frame loop ends in order (EndPlatform,
// exit 0), as when the window's close button is clicked.
//
// POSIX: SIGTERM, SIGINT and SIGHUP (the terminal that started the program
// closed), from the first call of the library on, so that a request during
// start-up or the model load ends the run in order too. Windows: Ctrl+C,
// Ctrl+Break and closing the console (a console control handler), and the
// end of the user's session (WM_QUERYENDSESSION); WM_CLOSE (taskkill
// without /F) already reaches SDL as a window close. One backend file per
// system: stop_requests_posix.cpp, stop_requests_win32.cpp.
#pragma once

struct SDL_Window;

namespace window {

// Start listening for the program's requests; call at the library's first
// call (ChangeWindowMode or InitPlatform), before anything else. Harmless
// when already listening.
void ListenForStopRequests();
// Listen for the window's too; call once the window exists.
void InstallStopRequests(SDL_Window* window);
// Stop listening; call before the window is destroyed (EndPlatform, a failed
// start). Once a stop was asked for, the POSIX handlers stay: the program
// is ending, and a second request must not cut that short; requests until
// the next ListenForStopRequests belong to that end, and a next run starts
// without them.
// Harmless when not listening.
void RemoveStopRequests();
// A stop was asked for that SDL does not turn into SDL_QUIT itself (the
// POSIX signals); the message processing reads it after each drain of SDL's
// events.
bool StopRequestPending();

}  // namespace window
