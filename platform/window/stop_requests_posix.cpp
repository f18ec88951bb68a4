// stop_requests_posix.cpp: SIGTERM, SIGINT and SIGHUP get a handler of ours
// that only sets a flag, read by StopRequestPending(). It is installed at the first
// call of the library, long before SDL starts, so that a request during
// start-up or the model load is kept for the first ProcessMessages (SDL,
// finding handlers there, installs none of its own). A signal the program
// was started ignoring stays ignored: nohup ignores SIGHUP, a shell's
// background job SIGINT, so that the terminal closing or Ctrl+C there
// leaves the program running.
#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "window/stop_requests.h"

namespace {

const int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SignalCount = sizeof StopSignals / sizeof StopSignals[0];

volatile std::sig_atomic_t requested = 0;
// A run ended by a request is ending: later requests until the next run's
// start are part of that end, not of the next run.
volatile std::sig_atomic_t ending = 0;
struct sigaction previousActions[SignalCount];
bool handled[SignalCount] = {};
sigset_t previouslyBlocked;
bool listening = false;

void OnStopRequest(int)
{
    if (!ending) requested = 1;
}

}  // namespace

void window::ListenForStopRequests()
{
    ending = 0;
    if (listening) return;
    struct sigaction action {};
    action.sa_handler = OnStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t stops;
    sigemptyset(&stops);
    for (int i = 0; i < SignalCount; ++i) {
        handled[i] = sigaction(StopSignals[i], nullptr, &previousActions[i]) == 0 &&
                     previousActions[i].sa_handler != SIG_IGN &&
                     sigaction(StopSignals[i], &action, nullptr) == 0;
        if (handled[i]) sigaddset(&stops, StopSignals[i]);
    }
    // Blocked by whoever started the program, they would wait unseen; one
    // that came before now is delivered to the handler at once.
    pthread_sigmask(SIG_UNBLOCK, &stops, &previouslyBlocked);
    listening = true;
}

void window::InstallStopRequests(SDL_Window*) { ListenForStopRequests(); }

void window::RemoveStopRequests()
{
    if (!listening) return;
    // Once a stop was asked for, the program is on its way out: a second
    // request (Ctrl+C pressed again) must not cut its end short.
    if (requested) {
        ending = 1;
        requested = 0;
        return;
    }
    sigset_t wereBlocked;
    sigemptyset(&wereBlocked);
    for (int i = 0; i < SignalCount; ++i) {
        if (!handled[i]) continue;
        sigaction(StopSignals[i], &previousActions[i], nullptr);
        if (sigismember(&previouslyBlocked, StopSignals[i]) == 1) sigaddset(&wereBlocked, StopSignals[i]);
    }
    pthread_sigmask(SIG_BLOCK, &wereBlocked, nullptr);
    listening = false;
}

bool window::StopRequestPending() { return requested != 0; }
