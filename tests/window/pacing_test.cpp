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

// The present at which a VsyncCheck, fed presents `gapAt(n)` apart (n: the
// present that gap ends at, from 2), first says vsync no longer holds; 0 if
// it still holds after `presents`.
template <typename Gap>
int PresentThatEndsVsync(window::VsyncCheck& check, int presents, Gap gapAt)
{
    int64_t now = Start;
    for (int n = 1; n <= presents; ++n) {
        if (n > 1) now += gapAt(n);
        if (!check.StillWaits(now)) return n;
    }
    return 0;
}

TEST(VsyncCheck, AFewUnpacedFramesAtMostThenTheTimer)
{
    constexpr int64_t Millisecond = 1000000;
    const int firstVerdict = window::UntimedVsyncPresents + 1 + window::FirstVsyncCheckFrames;
    const int secondVerdict = firstVerdict + 1 + window::VsyncCheckFrames;
    const struct {
        const char* what;
        int64_t gap;     // between presents, up to present `until`
        int until;
        int64_t after;   // between the later ones
        int endsAt;
    } cases[] = {
        {"a swap that returns at once", Second / 1600, 0, 0, firstVerdict},
        {"60 Hz vsync", Frame, 0, 0, 0},
        {"59.94 Hz vsync", Second * 1001 / 60000, 0, 0, 0},
        {"a slow loop under vsync", 2 * Frame, 0, 0, 0},
        {"75 Hz, a swap interval of 1", Second / 75, 0, 0, firstVerdict},
        {"vsync whose driver queues two frames first", 0, 3, Frame, 0},
        {"vsync, then a compositor that skips the hidden window", Frame, firstVerdict, Millisecond, secondVerdict},
        {"unpaced at first, vsync after", Millisecond, firstVerdict, Frame, firstVerdict},
    };
    EXPECT_LE(firstVerdict, 8) << "unpaced frames where the swap does not wait";
    for (const auto& c : cases) {
        window::VsyncCheck check;
        int until = c.until == 0 ? 1000 : c.until;
        int ended = PresentThatEndsVsync(check, 200, [&](int n) { return n <= until ? c.gap : c.after; });
        EXPECT_EQ(ended, c.endsAt) << c.what;
    }
}

TEST(VsyncCheck, ResetStartsAShortCheckAgain)
{
    window::VsyncCheck check;
    PresentThatEndsVsync(check, 20, [](int) { return Frame; });  // past its first check, into a long one
    check.Reset();
    EXPECT_EQ(PresentThatEndsVsync(check, 50, [](int) { return Second / 1600; }),
              window::UntimedVsyncPresents + 1 + window::FirstVsyncCheckFrames);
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
