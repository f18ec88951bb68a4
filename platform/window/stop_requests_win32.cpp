// stop_requests_win32.cpp: Windows' stop requests as SDL_QUIT (see
// stop_requests.h).
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "window/stop_requests.h"

namespace {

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

// Sees each window message before SDL does. SDL leaves the end of the
// session to the default handling, which ends the process without the frame
// loop finishing; asking it to quit lets it end in order before that.
void SDLCALL OnWindowMessage(void*, void*, unsigned int message, Uint64, Sint64)
{
    if (message == WM_QUERYENDSESSION) PushQuit();
}

}  // namespace

void stoprequests::Install()
{
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    SDL_SetWindowsMessageHook(OnWindowMessage, nullptr);
}

void stoprequests::Remove()
{
    SDL_SetWindowsMessageHook(nullptr, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}
