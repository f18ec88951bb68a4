// Controller tests: direction rules, movement and the animation clock.
#include <gtest/gtest.h>

#include <vector>

#include "character_controller.h"
#include "recording_animations.h"

namespace {

constexpr float D = StepDiagonal;

struct DirectionCase {
    int bits;
    float facing;  // expected facing; NAN-free: "unchanged" cases expect the start value
    float dx, dz;
    bool moving;
};

constexpr float Start = 33.0f;  // a facing no rule produces, to see "unchanged"

const DirectionCase AllCombinations[] = {
    {0, Start, 0, 0, false},
    {Down, 0, 0, -10, true},
    {Left, 90, -10, 0, true},
    {Down | Left, 45, -D, -D, true},
    {Right, -90, 10, 0, true},
    {Down | Right, -45, D, -D, true},
    {Left | Right, 90, -10, 0, true},
    {Down | Left | Right, -45, D, -D, true},
    {Up, 180, 0, 10, true},
    {Up | Down, 0, 0, -10, true},
    {Up | Left, 135, -D, D, true},
    {Up | Left | Down, 135, -D, D, true},
    {Up | Right, -135, D, D, true},
    {Up | Right | Down, -135, D, D, true},
    {Up | Left | Right, 135, -D, D, true},
    {Up | Left | Right | Down, 135, -D, D, true},
};

TEST(ApplyDirection, AllSixteenCombinationsFollowThePriorityTable)
{
    for (int strayBits : {0, 0x10, 0x7FFFFFF0, int(0x80000000u)}) {
        for (const DirectionCase& c : AllCombinations) {
            SCOPED_TRACE(testing::Message() << "bits " << c.bits << " stray " << strayBits);
            CharacterState state;
            state.FacingDegrees = Start;
            state.PositionX = 100.0f;
            state.PositionZ = -50.0f;
            EXPECT_EQ(ApplyDirection(state, c.bits | strayBits), c.moving);
            EXPECT_EQ(state.FacingDegrees, c.facing);
            EXPECT_EQ(state.PositionX, 100.0f + c.dx);
            EXPECT_EQ(state.PositionZ, -50.0f + c.dz);
        }
    }
}

TEST(ApplyDirection, StepsAreSinglePrecisionSums)
{
    EXPECT_EQ(StepDiagonal, 7.071067810058594f);
    EXPECT_EQ(double(StepDiagonal), 7.071067810058594);

    CharacterState state;
    EXPECT_TRUE(ApplyDirection(state, Left | Up));
    EXPECT_EQ(state.PositionX, -7.071068f);
    EXPECT_EQ(state.PositionZ, 7.071068f);

    // Far from the origin each step is rounded to float: 2^24 + 10 is exact,
    // a diagonal step there is not (spacing 2) and rounds to 16777224.
    state.PositionX = 16777216.0f;
    state.PositionZ = 0.0f;
    ApplyDirection(state, Up | Right);
    EXPECT_EQ(state.PositionX, 16777224.0f);
}

TEST(ApplyDirection, HoldingRightThreeFramesThenReleasing)
{
    CharacterState state;
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(ApplyDirection(state, Right));
    EXPECT_EQ(state.PositionX, 30.0f);
    EXPECT_EQ(state.PositionZ, 0.0f);
    EXPECT_EQ(state.FacingDegrees, -90.0f);

    EXPECT_FALSE(ApplyDirection(state, 0));
    EXPECT_EQ(state.FacingDegrees, -90.0f);
    EXPECT_EQ(state.PositionX, 30.0f);
}

// A run of frames in one state with a given animation length: the times shown.
std::vector<float> TimesShown(float length, int frames)
{
    recording::Reset({});
    CharacterState state;
    state.AnimationLength = length;
    std::vector<float> times;
    for (int i = 0; i < frames; ++i) {
        UpdateAnimation(state, false, 0);
        times.push_back(state.AnimationTime);
    }
    EXPECT_TRUE(recording::Calls().empty()) << "no state change, so no attach or detach";
    return times;
}

TEST(UpdateAnimation, ClockAdvancesAndWrapsWithOneSubtraction)
{
    EXPECT_EQ(TimesShown(1000, 6), (std::vector<float>{200, 400, 600, 800, 0, 200}));
    EXPECT_EQ(TimesShown(900, 7), (std::vector<float>{200, 400, 600, 800, 100, 300, 500}));
    // Shorter than a step: one subtraction cannot keep up, the time grows by 50.
    EXPECT_EQ(TimesShown(150, 5), (std::vector<float>{50, 100, 150, 200, 250}));
    // Exactly one step long: every frame lands on the length and wraps to 0.
    EXPECT_EQ(TimesShown(200, 3), (std::vector<float>{0, 0, 0}));
    // A failed total time (-1) is used like any other length.
    EXPECT_EQ(TimesShown(-1, 3), (std::vector<float>{201, 402, 603}));
}

TEST(UpdateAnimation, StartingAndStoppingSwapTheAnimationAtTimeZero)
{
    // Lengths by animation index: 1 is the moving animation, 4 the standing one.
    recording::Reset({500, 1000, 300, 300, 900});
    CharacterState state;
    state.AttachIndex = AttachAnimation(7, StandingAnimation, AnimationSourceSelf, true);
    state.AnimationLength = GetAnimationTotalTime(7, state.AttachIndex);
    recording::ClearCalls();

    UpdateAnimation(state, false, 7);  // first frame without input: standing at 200
    EXPECT_EQ(state.AnimationTime, 200.0f);
    EXPECT_TRUE(recording::Calls().empty());

    UpdateAnimation(state, true, 7);  // start moving
    ASSERT_EQ(recording::Calls().size(), 3u);
    EXPECT_EQ(recording::Calls()[0].op, "detach");
    EXPECT_EQ(recording::Calls()[0].a, 0);
    EXPECT_EQ(recording::Calls()[1].op, "attach");
    EXPECT_EQ(recording::Calls()[1].a, MovingAnimation);
    EXPECT_EQ(recording::Calls()[1].model, 7);
    EXPECT_EQ(recording::Calls()[2].op, "total");
    EXPECT_EQ(state.AttachIndex, 1);
    EXPECT_TRUE(state.WasMoving);
    EXPECT_EQ(state.AnimationLength, 1000.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);

    UpdateAnimation(state, true, 7);
    EXPECT_EQ(state.AnimationTime, 200.0f);

    recording::ClearCalls();
    UpdateAnimation(state, false, 7);  // stop
    ASSERT_EQ(recording::Calls().size(), 3u);
    EXPECT_EQ(recording::Calls()[0].op, "detach");
    EXPECT_EQ(recording::Calls()[0].a, 1);
    EXPECT_EQ(recording::Calls()[1].a, StandingAnimation);
    EXPECT_EQ(state.AttachIndex, 2);
    EXPECT_FALSE(state.WasMoving);
    EXPECT_EQ(state.AnimationLength, 900.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
}

TEST(UpdateAnimation, TurningWhileMovingDoesNotRestart)
{
    recording::Reset({500, 1000, 300, 300, 900});
    CharacterState state;
    state.AttachIndex = AttachAnimation(0, StandingAnimation, AnimationSourceSelf, true);
    state.AnimationLength = GetAnimationTotalTime(0, state.AttachIndex);

    UpdateAnimation(state, ApplyDirection(state, Left), 0);
    UpdateAnimation(state, ApplyDirection(state, Left), 0);
    recording::ClearCalls();
    UpdateAnimation(state, ApplyDirection(state, Up), 0);
    EXPECT_TRUE(recording::Calls().empty());
    EXPECT_EQ(state.AnimationTime, 400.0f);
    EXPECT_EQ(state.FacingDegrees, 180.0f);
}

TEST(UpdateAnimation, MissingAnimationsStoreTheFailureValues)
{
    // The model has no animation 1 (and the handle is bad for index 4 later).
    recording::Reset({500});
    CharacterState state;
    state.AttachIndex = AttachAnimation(0, StandingAnimation, AnimationSourceSelf, true);
    EXPECT_EQ(state.AttachIndex, -1);
    state.AnimationLength = GetAnimationTotalTime(0, state.AttachIndex);
    EXPECT_EQ(state.AnimationLength, -1.0f);

    UpdateAnimation(state, true, 0);
    EXPECT_EQ(state.AttachIndex, -1);
    EXPECT_EQ(state.AnimationLength, -1.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
    UpdateAnimation(state, true, 0);
    EXPECT_EQ(state.AnimationTime, 201.0f);  // 200 >= -1: subtract -1 once
}

}  // namespace
