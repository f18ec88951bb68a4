// character_controller.h: turns the direction keys held in a frame into the
// character's facing, position and animation.
//
// Everything advances by a fixed amount per frame; the controller has no
// clock of its own. It calls four animation operations of the platform and
// stores their results, failure values included, without testing them.
#pragma once

#include "Platform.h"

// The character's state for the whole run, owned by the frame loop.
struct CharacterState {
    float FacingDegrees = 0.0f;    // rotation about the vertical axis; 0 faces the camera
    float PositionX = 0.0f;        // world X
    float PositionZ = 0.0f;        // world Z (world Y is always 0)
    bool WasMoving = false;        // whether the previous frame moved the character
    int AttachIndex = -1;          // attachment of the animation now playing
    float AnimationTime = 0.0f;    // playback position, in the model's ticks
    float AnimationLength = 0.0f;  // total time of the attached animation
};

constexpr float StepStraight = 10.0f;            // distance per frame along one axis
constexpr float StepDiagonal = 7.071067810058594f;  // 10 / sqrt(2) in single precision: diagonal speed is 10 too
constexpr float AnimationStep = 200.0f;          // animation ticks per frame
constexpr int MovingAnimation = 1;               // animation set played while moving
constexpr int StandingAnimation = 4;             // animation set played while standing

// Steps 1 and 2 of a frame: pick the direction rule, set the facing, move.
// Returns the moving flag: true when a direction rule won.
bool ApplyDirection(CharacterState& state, DirectionBits bits);

// Step 3 of a frame: advance the animation clock, or switch between the
// standing and moving animations when the moving flag changed.
void UpdateAnimation(CharacterState& state, bool moving, int model);
