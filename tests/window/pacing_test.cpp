// pacing_test.cpp: the 60 Hz schedule and the vsync decision, on made-up
// clocks (how long real presents take is measured by bench_present).
#include <gtest/gtest.h>

#include "window/pacing.h"

namespace {

using window::DeadlineTimer;
constexpr int64_t Second = window::NanosecondsPerSecond;
constexpr int64_t Frame = Second / 60;  // 16666666 ns, rounded down
constexpr int64_t Start = 123456789;    // any clock origin

TEST(SwapInterval, VsyncOnlyAtMultiplesOf60Hz)
{
    const struct {
        int refreshHz, interval;
    } cases[] = {
        {0, 0},   {-60, 0}, {30, 0},  {50, 0},  {58, 0},  {59, 1},  {60, 1},  {61, 1},  {75, 0},
        {90, 0},  {119, 2}, {120, 2}, {144, 0}, {165, 0}, {180, 3}, {240, 4}, {241, 4}, {360, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(window::SwapIntervalFor(c.refreshHz), c.interval) << c.refreshHz << " Hz";
}

TEST(SwapInterval, SwapsThatReturnAtOnceDoNotCountAsWaiting)
{
    EXPECT_FALSE(window::SwapsWait(0));
    EXPECT_FALSE(window::SwapsWait(Second / 1600));  // a free-running offscreen swap
    EXPECT_FALSE(window::SwapsWait(Second / 75));
    EXPECT_TRUE(window::SwapsWait(Second * 1001 / 60000));  // 59.94 Hz
    EXPECT_TRUE(window::SwapsWait(Second / 61));
    EXPECT_TRUE(window::SwapsWait(2 * Frame));  // a slow loop under vsync
}

TEST(DeadlineTimer, FirstFrameGoesAtOnceThenEverySixtiethWithoutDrift)
{
    DeadlineTimer timer;
    EXPECT_EQ(timer.NextDeadline(Start), Start);
    // A loop that takes no time at all: it is always woken at its deadline.
    int64_t now = Start;
    for (int frame = 1; frame <= 6000; ++frame) {
        int64_t deadline = timer.NextDeadline(now);
        ASSERT_GE(deadline, now);
        ASSERT_LE(deadline - now, Frame + 1) << "frame " << frame;
        now = deadline;
        if (frame == 60) {
            EXPECT_EQ(now, Start + Second);
        }
    }
    EXPECT_EQ(now, Start + 100 * Second);  // 6000 steps of a sixtieth, not of 16666666 ns
}

TEST(DeadlineTimer, LateFramesCatchUpWithTheSchedule)
{
    DeadlineTimer timer;
    timer.NextDeadline(Start);
    // Frame 1 finished 40 ms late: present it at once...
    int64_t late = Start + Frame + 40000000;
    EXPECT_LT(timer.NextDeadline(late), late);
    // ...and the next ones keep the original schedule rather than starting a new one.
    EXPECT_EQ(timer.NextDeadline(late + 1000), Start + 2 * Second / 60);
    EXPECT_EQ(timer.NextDeadline(late + 2000), Start + 3 * Second / 60);
    EXPECT_EQ(timer.NextDeadline(Start + 3 * Second / 60), Start + 4 * Second / 60);
}

TEST(DeadlineTimer, LongStallRestartsTheSchedule)
{
    DeadlineTimer timer;
    timer.NextDeadline(Start);
    timer.NextDeadline(Start);
    int64_t afterStall = Start + 2 * Second / 60 + window::StallNanoseconds + 1;
    EXPECT_EQ(timer.NextDeadline(afterStall), afterStall);  // no burst of catch-up frames
    EXPECT_EQ(timer.NextDeadline(afterStall), afterStall + Second / 60);
    EXPECT_EQ(timer.NextDeadline(afterStall), afterStall + 2 * Second / 60);
}

TEST(DeadlineTimer, ResetStartsAFreshSchedule)
{
    DeadlineTimer timer;
    timer.NextDeadline(Start);
    timer.NextDeadline(Start);
    timer.Reset();
    EXPECT_EQ(timer.NextDeadline(Start + 5), Start + 5);
    EXPECT_EQ(timer.NextDeadline(Start + 5), Start + 5 + Second / 60);
}

}  // namespace
