// animations.h: the character's animation sets, authored as poses sampled
// once per presented frame.
#pragma once

#include <string>
#include <vector>

#include "character_motion.h"
#include "skeleton.h"

namespace bundled_character {

// The program advances the animation AnimationStep ticks a frame and shows
// 60 frames a second, so the file plays in real time at 60 * AnimationStep
// ticks a second.
constexpr unsigned TicksPerFrame = static_cast<unsigned>(AnimationStep);
static_assert(TicksPerFrame == AnimationStep, "a frame must be a whole number of ticks");
constexpr unsigned PresentedFramesPerSecond = 60;
constexpr unsigned TicksPerSecond = TicksPerFrame * PresentedFramesPerSecond;

// The distance the program moves a running character per frame.
constexpr double RunStepPerFrame = StepStraight;

struct Clip {
    std::string name;
    int frames = 0;                // length in presented frames
    double travelPerFrame = 0;     // root motion along the front (-Z) per frame
    std::vector<Pose> poses;       // frames + 1 poses, the last equal to the first
};

// Walk, Run, Jump, Wave, Stand, in that order. False with a reason when a
// pose asks a leg for more than it can reach.
bool BuildClips(std::vector<Clip>& clips, std::string& error);

}  // namespace bundled_character
