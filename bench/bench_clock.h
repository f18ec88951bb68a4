// bench_clock.h: the clocks the whole-process benchmark programs stamp with,
// the same in each so their figures compare: wall time since the epoch (to
// line up with the launching script's stamps), a steady clock for intervals,
// and the process's CPU time; and the pacing the programs that are not the
// platform hold their frames to, the platform's own deadline timer's rule.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

inline long long EpochNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

inline long long SteadyNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

inline long long CpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Frames drawn before any is timed: shader compiles and first uploads.
constexpr int UnmeasuredFrames = 10;

// Whether frames are paced: yes unless PLATFORM_NO_PACING=1, the platform's
// own switch, so every program of a side-by-side run is told the same way.
inline bool PacedFrames()
{
    const char* value = std::getenv("PLATFORM_NO_PACING");
    return !(value && std::strcmp(value, "1") == 0);
}

// Frame `frame` (0 first) of a loop paced at 60 a second is due at
// start + frame / 60 s, as the platform's deadline timer schedules it: call
// just before the swap.
inline void WaitForFrame(std::chrono::steady_clock::time_point start, int frame)
{
    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * frame / 60));
}
