// animations.h: the character's animation sets, authored as poses sampled
// once per presented frame.
#pragma once

#include <string>
#include <vector>

#include "skeleton.h"

namespace character {

// The program shows one frame per 200 ticks; at 60 frames a second that is
// 12000 ticks a second.
constexpr unsigned TicksPerFrame = 200;
constexpr unsigned TicksPerSecond = 12000;

// The distance the program moves a running character per frame.
constexpr double RunStepPerFrame = 10.0;

struct Clip {
    std::string name;
    int frames = 0;                // length in presented frames
    double travelPerFrame = 0;     // root motion along the front (-Z) per frame
    std::vector<Pose> poses;       // frames + 1 poses, the last equal to the first
};

// Walk, Run, Jump, Wave, Stand, in that order. False with a reason when a
// pose asks a leg for more than it can reach.
bool BuildClips(std::vector<Clip>& clips, std::string& error);

}  // namespace character
