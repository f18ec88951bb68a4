// stop_requests_win32.cpp: Windows' stop requests as SDL_QUIT (see
// stop_requests.h).
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "window/stop_requests.h"

namespace {

HWND subclassed = nullptr;  // the window whose procedure is ours
WNDPROC sdlWindowProc = nullptr;  // SDL's own, which ours hands every message on to

void PushQuit()
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);  // safe from any thread
}

// Runs on a thread of its own that the system starts. Closing the console,
// logging off and shutting down end the process when this returns, so for
// those it gives the frame loop a moment to finish first (the system allows
// about five seconds).
BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        PushQuit();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        PushQuit();
        Sleep(3000);
        return TRUE;
    default:
        return FALSE;
    }
}

// The end of the session is sent straight to the window procedure (SDL's
// message hook only sees posted messages), so the window is subclassed:
// asked whether the session may end, the run is asked to quit, and the
// answer stays SDL's (yes).
LRESULT CALLBACK OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYENDSESSION) PushQuit();
    return CallWindowProcW(sdlWindowProc, hwnd, message, wParam, lParam);
}

}  // namespace

void window::ListenForStopRequests() {}

void window::InstallStopRequests(SDL_Window* sdlWindow)
{
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_WINDOWS) {
        subclassed = info.info.win.window;
        sdlWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(subclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OnWindowMessage)));
        if (!sdlWindowProc) subclassed = nullptr;
    }
}

void window::RemoveStopRequests()
{
    if (subclassed) SetWindowLongPtrW(subclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sdlWindowProc));
    subclassed = nullptr;
    sdlWindowProc = nullptr;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

// Every Windows request above is pushed as SDL_QUIT.
bool window::StopRequestPending() { return false; }
