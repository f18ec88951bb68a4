// pacing.h: the rules that hold presentation to 60 frames a second.
//
// The demo's movement and animation advance by fixed steps per frame, so the
// frame rate is its game speed. Where the display refreshes at a multiple of
// 60 Hz and the driver really waits in the swap, vsync with an interval of
// refresh / 60 does the pacing. Everywhere else (other refresh rates, virtual
// and offscreen displays whose swaps return at once) a deadline timer does:
// frame n is due at start + n / 60 s, computed from n each time so rounding
// never accumulates into drift; a frame that is late is not waited for, and
// the following frames catch up to the schedule, unless the loop stalled so
// long that catching up would race, in which case the schedule restarts.
//
// Everything here is plain arithmetic on nanosecond counts; the window code
// owns the clock, the sleeping and the swapping.
#pragma once

#include <cstdint>

namespace window {

constexpr int FramesPerSecond = 60;
constexpr int64_t NanosecondsPerSecond = 1000000000;

// A loop this far behind its schedule restarts the schedule instead of
// presenting a burst of catch-up frames.
constexpr int64_t StallNanoseconds = NanosecondsPerSecond / 10;

// The swap interval that gives 60 presents a second on a display refreshing
// at refreshHz (as the system reports it, in whole Hz), or 0 when no interval
// does. Rates within 1 Hz of a multiple of 60 count as that multiple, since
// 59.94 Hz displays are often reported as 59.
int SwapIntervalFor(int refreshHz);

// Whether presents that came, on average, averagePeriod nanoseconds apart
// were held back by the display. Under vsync at refresh / 60 they cannot come
// sooner than a 60 Hz frame apart; a little less is allowed for displays that
// report 60 Hz and run slightly faster.
bool SwapsWait(int64_t averagePeriod);

// Presents in vsync's first check, and in each later one.
constexpr int FirstVsyncCheckFrames = 4;
constexpr int VsyncCheckFrames = 30;
// Presents not timed once vsync starts: a driver may queue this many frames
// before its swap first waits for the display.
constexpr int UntimedVsyncPresents = 2;

// Whether vsync still holds the presents back. Vsync starts on trust, with
// no frames presented to try it (on a 60 Hz display they would be black ones
// before the first picture); the presents themselves are timed instead. The
// first check is short, so that where the swap does not wait only a handful
// of frames run unpaced; later checks average over more frames, so that a
// display can stop waiting later (a compositor that skips hidden windows)
// without one early present ending vsync. Each check's clock starts at a
// present, so the time spent before the first frame (loading) is not in it.
// Where the swap does not wait, UntimedVsyncPresents + 1 +
// FirstVsyncCheckFrames frames run unpaced.
class VsyncCheck {
public:
    // Start again with a short check (vsync just turned on, a new display).
    void Reset()
    {
        presents_ = -UntimedVsyncPresents;
        length_ = FirstVsyncCheckFrames;
    }

    // Called just after each present with the time then; false once the
    // presents of the check just ended came too fast for the display to have
    // held them back.
    bool StillWaits(int64_t now);

private:
    int64_t start_ = 0;
    // Timed presents in this check; 0: it starts at the next; below 0: untimed.
    int presents_ = -UntimedVsyncPresents;
    int length_ = FirstVsyncCheckFrames;
};

// The deadline timer.
class DeadlineTimer {
public:
    // Forget the schedule; the next call to NextDeadline starts a new one.
    void Reset() { started_ = false; }

    // The time until which to wait before presenting the frame due next,
    // given the time now; a value <= now means present at once. Each call
    // moves on to the following frame.
    int64_t NextDeadline(int64_t now);

private:
    // Start of the schedule and the number of the next frame due.
    int64_t start_ = 0;
    int64_t frame_ = 0;
    bool started_ = false;
};

}  // namespace window
