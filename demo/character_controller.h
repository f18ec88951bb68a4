// character_controller.h: turns the direction keys held in a frame into the
// character's facing, position and animation.
//
// Everything advances by a fixed amount per frame; the controller has no
// clock of its own. It calls four animation operations of the platform and
// stores their results, failure values included, without testing them.
#pragma once

#include "Platform.h"
#include "character_motion.h"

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

// Finds the first direction rule whose keys are all held, turns the
// character to face its way and moves it one step (character_motion.h).
// True when a rule won, so the character moves this frame; otherwise facing
// and position stay.
bool ApplyDirection(CharacterState& state, DirectionBits bits);

// Advances the animation clock one frame, wrapping at the animation's end;
// or, when `moving` differs from the previous frame, detaches the animation
// playing, attaches the moving or standing one and shows it from time 0.
void UpdateAnimation(CharacterState& state, bool moving, int model);
