// bench_clock.h: the clocks the whole-process benchmark programs stamp with,
// the same in each so their figures compare: wall time since the epoch (to
// line up with the launching script's stamps), a steady clock for intervals,
// and the process's CPU time.
#pragma once

#include <time.h>

#include <chrono>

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
