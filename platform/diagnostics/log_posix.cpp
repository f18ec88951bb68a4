// log_posix.cpp: diagnostics on stderr, which the terminal or the desktop's
// session log shows.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "diagnostics/log.h"
#include "diagnostics/log_backend.h"

void diagnostics::backend::WriteLine(const char* line)
{
    char text[1100];
    int length = std::snprintf(text, sizeof text, "platform: %s\n", line);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof text)) {
        length = sizeof text - 1;
        text[length - 1] = '\n';
    }
    // stderr may be a pipe whose reader has gone (`demo 2>&1 | head -1`): the
    // write must fail there, not raise SIGPIPE and end the program. So the
    // signal is held back for the write, and the one it raised taken back,
    // unless one of the program's own was already waiting.
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    bool alreadyPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    // One write per line, so lines of two copies sharing a terminal do not interleave.
    bool broken = false;
    for (int written = 0; written < length;) {
        ssize_t n = write(STDERR_FILENO, text + written, static_cast<size_t>(length - written));
        if (n > 0) {
            written += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            broken = n < 0 && errno == EPIPE;
            break;
        }
    }
    if (broken && !alreadyPending) {
        const timespec now = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void PlatformShowStartupFailure(const char*) {}
