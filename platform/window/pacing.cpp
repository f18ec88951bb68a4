// pacing.cpp: see pacing.h.
#include "window/pacing.h"

namespace window {

int SwapIntervalFor(int refreshHz)
{
    if (refreshHz <= 0) return 0;
    int nearest = (refreshHz + FramesPerSecond / 2) / FramesPerSecond;  // multiple of 60 closest to the rate
    if (nearest == 0) return 0;
    int offBy = refreshHz - nearest * FramesPerSecond;
    return offBy >= -1 && offBy <= 1 ? nearest : 0;
}

bool SwapsWait(int64_t averagePeriod)
{
    // Swaps that do not wait come hundreds of times a second here; real
    // vblank waits at 59.94 to 60.5 Hz come 16.5 to 16.7 ms apart.
    return averagePeriod >= NanosecondsPerSecond / FramesPerSecond * 95 / 100;
}

bool VsyncCheck::StillWaits(int64_t now)
{
    if (presents_ < 0) {
        ++presents_;
        return true;
    }
    if (presents_ == 0) {
        start_ = now;
        presents_ = 1;
        return true;
    }
    if (presents_++ < length_) return true;
    int64_t period = (now - start_) / length_;
    presents_ = 0;
    length_ = VsyncCheckFrames;
    return SwapsWait(period);
}

int64_t DeadlineTimer::NextDeadline(int64_t now)
{
    if (started_) {
        // Frame n's time from n itself: exact to the nanosecond at any n.
        int64_t due = start_ + frame_ * NanosecondsPerSecond / FramesPerSecond;
        if (now - due <= StallNanoseconds) {
            ++frame_;
            return due;
        }
    }
    started_ = true;
    start_ = now;
    frame_ = 1;
    return now;
}

}  // namespace window
