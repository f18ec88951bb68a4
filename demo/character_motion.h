// character_motion.h: how far the demo moves the character and how far its
// animation advances each frame, and which animation sets it plays. The
// controller moves by these; the generator of the bundled character authors
// its animations to them, so the feet stay planted.
#pragma once

constexpr float StepStraight = 10.0f;               // distance per frame along one axis
constexpr float StepDiagonal = 7.071067810058594f;  // 10 / sqrt(2) in single precision: diagonal speed is 10 too
constexpr float AnimationStep = 200.0f;             // animation ticks per frame
constexpr int MovingAnimation = 1;                  // animation set played while moving
constexpr int StandingAnimation = 4;                // animation set played while standing
