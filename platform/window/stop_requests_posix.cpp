// stop_requests_posix.cpp: SDL's signal handlers already turn SIGTERM and
// SIGINT into SDL_QUIT (see stop_requests.h); SIGHUP gets a handler of ours
// that only sets a flag, read by StopRequestPending().
#include <signal.h>

#include <csignal>

#include "window/stop_requests.h"

namespace {

volatile std::sig_atomic_t hangUp = 0;
struct sigaction previousHangUpAction;
bool hangUpHandled = false;

void OnHangUp(int) { hangUp = 1; }

}  // namespace

void window::InstallStopRequests(SDL_Window*)
{
    if (hangUpHandled) return;
    struct sigaction action {};
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    hangUp = 0;
    hangUpHandled = sigaction(SIGHUP, &action, &previousHangUpAction) == 0;
}

void window::RemoveStopRequests()
{
    if (!hangUpHandled) return;
    sigaction(SIGHUP, &previousHangUpAction, nullptr);
    hangUpHandled = false;
}

bool window::StopRequestPending() { return hangUp != 0; }
