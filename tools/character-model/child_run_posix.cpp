// child_run_posix.cpp: the work in a forked child with limits, its result through a pipe.
#include "child_run.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with the macro tested above, Clang through __has_feature below.
// Either way RunChild then leaves out the address-space cap, which the sanitizer's own reservation
// would exceed at once.
#define CHILD_RUN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHILD_RUN_UNDER_ASAN 1
#endif
#endif

namespace character_model {

namespace {

// A crash ends the child as the signal would, without the sanitizer's or the
// runtime's report (the parent says in one line what happened); on a stack of
// its own, since a stack overflow is the crash to expect.
char crashStack[1 << 16];

void OnCrash(int signal)
{
    // Puts the default action back and raises the same signal again, so the process dies of that
    // signal and the parent can read its number from the exit status. The signal is blocked while
    // this handler runs, so the raised one takes effect when it returns.
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

void EndQuietlyOnCrash()
{
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    // The stack must be registered before a handler that asks for it can be of use.
    sigaltstack(&stack, nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnCrash;
    // Without SA_ONSTACK the handler would run on the ordinary stack, and after a stack overflow
    // there is no room left on that.
    action.sa_flags = SA_ONSTACK;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

void Limit(int resource, rlim_t value)
{
    struct rlimit limit;
    // The hard limit is lowered along with the soft one, so the work cannot simply raise it again
    // without special rights.
    limit.rlim_cur = limit.rlim_max = value;
    setrlimit(resource, &limit);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take only part of the data, so the loop goes on from where the last write
        // stopped. A write broken off by a signal is tried again; any other failure gives up. With
        // a size of 0 nothing is written and that counts as success.
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// In the child: the work, then its outcome as one byte ('R' result, 'E'
// error), an 8-byte length and the bytes.
[[noreturn]] void RunChild(const std::function<bool(std::vector<uint8_t>&, std::string&)>& work,
                           const ChildLimits& limits, int fd)
{
    // Comes first, so that a crash anywhere after it is already handled.
    EndQuietlyOnCrash();
    Limit(RLIMIT_CORE, 0);
#ifndef CHILD_RUN_UNDER_ASAN
    // A limit of 0 means no cap and must not reach Limit, which would set the cap to 0 bytes.
    if (limits.memoryBytes) Limit(RLIMIT_AS, rlim_t(limits.memoryBytes));
#endif
    if (limits.cpuSeconds) Limit(RLIMIT_CPU, rlim_t(limits.cpuSeconds));
    std::vector<uint8_t> result;
    std::string error;
    bool ok = false;
    try {
        ok = work(result, error);
    } catch (const std::bad_alloc&) {
        // RunInChild compares the error with this exact text to add the size of the cap to it;
        // change both together.
        error = "ran out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    const char mark = ok ? 'R' : 'E';
    // The length lets the parent tell a whole message from one cut short. An error "bad" travels
    // as 1 + 8 + 3 = 12 bytes. The number is sent as it lies in memory, which is fine between a
    // process and its own fork.
    const uint64_t size = ok ? result.size() : error.size();
    const bool sent = WriteAll(fd, &mark, 1) && WriteAll(fd, &size, sizeof size) &&
                      WriteAll(fd, ok ? static_cast<const void*>(result.data()) : error.data(), size_t(size));
    // _exit: nothing of the parent's (buffers, handlers, leak checks) runs twice.
    _exit(sent ? 0 : 1);
}

// How often the parent looks at the child's memory: the address-space cap
// does not apply under AddressSanitizer, and this holds either way.
constexpr int MemoryLookMilliseconds = 50;

// The child's resident memory (Linux's /proc); 0 where it cannot be read.
uint64_t ResidentBytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/statm", long(pid));
    std::FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    unsigned long long size = 0, resident = 0;
    // The first two numbers of statm are the total and the resident size, both in pages. With
    // pages of 4096 bytes, 25600 resident pages make 100 MiB.
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

double Seconds()
{
    timespec now;
    // The monotonic clock does not jump when the system's time is set, so a deadline reckoned from
    // it holds.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

// The parent reads while the child works, rather than waiting for it first: a pipe holds only so
// much, and a child with a large result would block in its write for good. Then it stops the child
// if it must, collects its status, and only accepts a message that is complete.
bool RunInChild(const std::function<bool(std::vector<uint8_t>& result, std::string& error)>& work,
                const ChildLimits& limits, const std::string& what, std::vector<uint8_t>& result,
                std::string& error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error = what + ": cannot start a child process (" + std::strerror(errno) + ")";
        return false;
    }
    // Text still in the buffers would be copied by the fork, and could come out twice if the work
    // flushes them.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        error = what + ": cannot start a child process (" + std::strerror(errno) + ")";
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // Does not return: the child ends in there and never reaches the parent's code below.
        RunChild(work, limits, fds[1]);
    }
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the data.
    close(fds[1]);

    std::vector<uint8_t> received;
    const double deadline = Seconds() + limits.wallSeconds;
    bool late = false, large = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Milliseconds left until the deadline. Without a time limit it is the memory interval
        // instead, so the `min` below always yields a usable wait.
        const int left = limits.wallSeconds ? int((deadline - Seconds()) * 1000) : MemoryLookMilliseconds;
        if (limits.wallSeconds && left <= 0) {
            late = true;
            break;
        }
        const int ready = poll(&p, 1, std::min(left, MemoryLookMilliseconds));
        if (ready < 0 && errno == EINTR) continue;
        // Nothing arrived during the wait, which is the moment to look at the child's memory.
        if (ready == 0) {
            if (limits.memoryBytes && ResidentBytes(pid) > limits.memoryBytes) {
                large = true;
                break;
            }
            continue;
        }
        if (ready < 0) break;
        uint8_t buffer[1 << 16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // 0 means that the child has closed its end, normally by ending.
        if (n <= 0) break;
        received.insert(received.end(), buffer, buffer + n);
    }
    // Closed before the wait, so a child still writing fails in its write instead of blocking
    // while the parent waits for it.
    close(fds[0]);
    if (late || large) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    // These two are answered before the status is looked at, which would only say that the child
    // was killed and not why.
    if (late) {
        error = what + " did not finish within " + std::to_string(limits.wallSeconds) + " s; it was stopped";
        return false;
    }
    if (large) {
        error = what + " needed more than the " + std::to_string(limits.memoryBytes >> 20) +
                " MiB of memory it may take; it was stopped";
        return false;
    }
    uint64_t size = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && received.size() >= 1 + sizeof size) {
        std::memcpy(&size, received.data() + 1, sizeof size);
        // The length must match exactly: 1 byte of mark, 8 of length and the body. Anything else
        // falls through to the messages about how the child ended.
        if (received.size() == 1 + sizeof size + size) {
            const auto body = received.begin() + 1 + long(sizeof size);
            if (received[0] == 'R') {
                result.assign(body, received.end());
                return true;
            }
            error = std::string(body, received.end());
            if (error == "ran out of memory" && limits.memoryBytes)
                error = what + " needed more than the " + std::to_string(limits.memoryBytes >> 20) +
                        " MiB of memory it may take";
            return false;
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        error = what + " took more than " + std::to_string(limits.cpuSeconds) + " s of processor time; it was stopped";
    else if (WIFSIGNALED(status))
        error = what + " crashed (" + strsignal(WTERMSIG(status)) + ")";
    else
        error = what + " ended without a result (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return false;
}

}  // namespace character_model
