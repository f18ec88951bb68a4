// character_controller.cpp: direction rules, movement and animation clock.
#include "character_controller.h"

namespace {

// One row of the priority table: the first row whose keys are all held wins.
struct DirectionRule {
    int keys;
    float facingDegrees;
    float stepX;
    float stepZ;
};

const DirectionRule DirectionRules[] = {
    {Left | Up, 135.0f, -StepDiagonal, +StepDiagonal},
    {Up | Right, -135.0f, +StepDiagonal, +StepDiagonal},
    {Right | Down, -45.0f, +StepDiagonal, -StepDiagonal},
    {Down | Left, 45.0f, -StepDiagonal, -StepDiagonal},
    {Left, 90.0f, -StepStraight, 0.0f},
    {Right, -90.0f, +StepStraight, 0.0f},
    {Down, 0.0f, 0.0f, -StepStraight},
    {Up, 180.0f, 0.0f, +StepStraight},
};

}  // namespace

bool ApplyDirection(CharacterState& state, DirectionBits bits)
{
    for (const DirectionRule& rule : DirectionRules) {
        if ((bits & rule.keys) != rule.keys) continue;
        state.FacingDegrees = rule.facingDegrees;
        state.PositionX += rule.stepX;
        state.PositionZ += rule.stepZ;
        return true;
    }
    return false;  // no rule: facing and position stay
}

void UpdateAnimation(CharacterState& state, bool moving, int model)
{
    if (moving == state.WasMoving) {
        // Same state as last frame: advance, and wrap with a single
        // subtraction (an animation shorter than a step stops looping).
        state.AnimationTime += AnimationStep;
        if (state.AnimationLength <= state.AnimationTime) state.AnimationTime -= state.AnimationLength;
        return;
    }

    // Just started or just stopped: swap the animation and show it at 0.
    state.WasMoving = moving;
    DetachAnimation(model, state.AttachIndex);
    state.AttachIndex =
        AttachAnimation(model, moving ? MovingAnimation : StandingAnimation, AnimationSourceSelf, true);
    state.AnimationLength = GetAnimationTotalTime(model, state.AttachIndex);
    state.AnimationTime = 0.0f;
}
