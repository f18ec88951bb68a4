// Controller tests: direction rules, movement and the animation clock, the
// latter against the platform's real animation operations on small .X
// fixtures (see fixtures/character.x for how a pose tells set and time).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform.h"
#include "character_controller.h"
#include "models/model_system.h"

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

// ---- The animation clock on real models -----------------------------------

const std::string Fixtures = CONTROLLER_FIXTURES;

// Start-up as the program does it: load, attach the standing animation, read
// its length, show it at 0.
class Clock : public testing::Test {
protected:
    void TearDown() override { models::ReleaseAll(); }

    void StartUp(const char* file)
    {
        models::ReleaseAll();
        model = LoadModel((Fixtures + "/" + file).c_str());
        state.AttachIndex = AttachAnimation(model, StandingAnimation, AnimationSourceSelf, true);
        state.AnimationLength = GetAnimationTotalTime(model, state.AttachIndex);
        SetAnimationTime(model, state.AttachIndex, 0.0f);
    }

    // One frame of the loop: controller, then the time handed to the model.
    void Frame(bool moving)
    {
        UpdateAnimation(state, moving, model);
        SetAnimationTime(model, state.AttachIndex, state.AnimationTime);
    }

    // Which set poses the model (-1: none) and at which time.
    struct Shown {
        int set;
        float time;
    };
    Shown ShownPose()
    {
        Matrix body = GetFrameLocalMatrix(model, FindFrame(model, "Body"));
        return {int(std::lround(body.m[3][1])), body.m[3][0]};
    }

    // Frames in one state: the controller's times, and the times shown.
    void ExpectTimes(bool moving, int set, std::vector<float> times, std::vector<float> shown)
    {
        int attachment = state.AttachIndex;
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            Frame(moving);
            EXPECT_EQ(state.AnimationTime, times[i]);
            EXPECT_EQ(state.AttachIndex, attachment) << "no state change, so no attach or detach";
            Shown pose = ShownPose();
            EXPECT_EQ(pose.set, set);
            EXPECT_NEAR(pose.time, shown[i], 1e-3f);
        }
    }

    int model = -1;
    CharacterState state;
};

TEST_F(Clock, AdvancesAndWrapsWithOneSubtraction)
{
    StartUp("character.x");
    ASSERT_GE(model, 0);
    EXPECT_EQ(state.AnimationLength, 900.0f);
    // The very first frame without input already shows 200.
    ExpectTimes(false, StandingAnimation, {200, 400, 600, 800, 100, 300, 500},
                {200, 400, 600, 800, 100, 300, 500});

    Frame(true);  // start moving: the moving animation at 0
    EXPECT_EQ(state.AnimationLength, 1000.0f);
    ExpectTimes(true, MovingAnimation, {200, 400, 600, 800, 0, 200}, {200, 400, 600, 800, 0, 200});
}

TEST_F(Clock, AnimationShorterThanAStepHoldsItsLastPose)
{
    StartUp("short_stand.x");
    ASSERT_GE(model, 0);
    EXPECT_EQ(state.AnimationLength, 150.0f);
    // One subtraction cannot keep up: the time grows by 50, the model holds 150.
    ExpectTimes(false, StandingAnimation, {50, 100, 150, 200, 250}, {50, 100, 150, 150, 150});
}

TEST(ClockArithmetic, LengthsThatNeverComeFromAFile)
{
    // Exactly one step long: every frame lands on the length and wraps to 0.
    // A failed total time (-1) is used like any other length. In one state
    // no platform call is made, so no model is needed.
    for (auto [length, expected] : {std::pair<float, std::vector<float>>{200, {0, 0, 0}},
                                    std::pair<float, std::vector<float>>{-1, {201, 402, 603}}}) {
        CharacterState state;
        state.AnimationLength = length;
        std::vector<float> times;
        for (int i = 0; i < 3; ++i) {
            UpdateAnimation(state, false, -1);
            times.push_back(state.AnimationTime);
        }
        EXPECT_EQ(times, expected) << length;
        EXPECT_EQ(state.AttachIndex, -1);
    }
}

TEST_F(Clock, StartingAndStoppingSwapTheAnimationAtTimeZero)
{
    StartUp("character.x");
    ASSERT_GE(model, 0);
    Frame(false);
    EXPECT_NEAR(ShownPose().time, 200.0f, 1e-3f);

    Frame(true);  // start moving
    EXPECT_TRUE(state.WasMoving);
    EXPECT_GE(state.AttachIndex, 0);
    EXPECT_EQ(state.AnimationLength, 1000.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
    EXPECT_EQ(ShownPose().set, MovingAnimation);
    EXPECT_NEAR(ShownPose().time, 0.0f, 1e-3f);
    Frame(true);
    EXPECT_NEAR(ShownPose().time, 200.0f, 1e-3f);

    Frame(false);  // stop
    EXPECT_FALSE(state.WasMoving);
    EXPECT_EQ(state.AnimationLength, 900.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
    EXPECT_EQ(ShownPose().set, StandingAnimation);
    EXPECT_NEAR(ShownPose().time, 0.0f, 1e-3f);

    // Each swap detached the old animation: removing the current one leaves
    // the model in its file pose (Body at y = -1), not in an earlier animation.
    ASSERT_EQ(DetachAnimation(model, state.AttachIndex), 0);
    EXPECT_EQ(ShownPose().set, -1);
}

TEST_F(Clock, TurningWhileMovingDoesNotRestart)
{
    StartUp("character.x");
    ASSERT_GE(model, 0);
    UpdateAnimation(state, ApplyDirection(state, Left), model);
    UpdateAnimation(state, ApplyDirection(state, Left), model);
    int attachment = state.AttachIndex;
    UpdateAnimation(state, ApplyDirection(state, Up), model);
    SetAnimationTime(model, state.AttachIndex, state.AnimationTime);
    EXPECT_EQ(state.AttachIndex, attachment);
    EXPECT_EQ(state.AnimationTime, 400.0f);
    EXPECT_EQ(state.FacingDegrees, 180.0f);
    EXPECT_EQ(ShownPose().set, MovingAnimation);
    EXPECT_NEAR(ShownPose().time, 400.0f, 1e-3f);
}

TEST_F(Clock, PinnedBasePointStaysWhileTheRunMovesIt)
{
    StartUp("character.x");
    ASSERT_GE(model, 0);
    int basePoint = FindFrame(model, "BasePoint");
    ASSERT_GE(basePoint, 0);
    Matrix pinned = GetFrameLocalMatrix(model, basePoint);
    ASSERT_EQ(SetFrameUserMatrix(model, basePoint, pinned), 0);
    Frame(true);
    for (int i = 0; i < 3; ++i) Frame(true);
    EXPECT_EQ(GetFrameLocalMatrix(model, basePoint).m[3][2], 0.0f) << "the run would carry it to z = 60";
    EXPECT_NEAR(ShownPose().time, 600.0f, 1e-3f);
}

TEST_F(Clock, MissingStandingAnimationStoresTheFailureValues)
{
    StartUp("no_stand.x");  // no set 4 and no BasePoint
    ASSERT_GE(model, 0);
    EXPECT_EQ(state.AttachIndex, -1);
    EXPECT_EQ(state.AnimationLength, -1.0f);
    // The program's pinning is refused harmlessly.
    int basePoint = FindFrame(model, "BasePoint");
    EXPECT_EQ(basePoint, -1);
    Matrix identity = GetFrameLocalMatrix(model, basePoint);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(SetFrameUserMatrix(model, basePoint, identity), -1);

    Frame(false);
    EXPECT_EQ(state.AnimationTime, 201.0f);  // 200 >= -1: subtract -1 once
    EXPECT_EQ(ShownPose().set, -1);

    Frame(true);  // the moving animation exists
    EXPECT_EQ(state.AnimationLength, 1000.0f);
    EXPECT_EQ(ShownPose().set, MovingAnimation);
    Frame(false);  // and the standing one still does not
    EXPECT_EQ(state.AttachIndex, -1);
    EXPECT_EQ(state.AnimationLength, -1.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
    EXPECT_EQ(ShownPose().set, -1);
}

TEST_F(Clock, MissingModelRefusesEverythingAndTheLoopGoesOn)
{
    StartUp("absent.x");
    EXPECT_EQ(model, -1);
    EXPECT_EQ(state.AttachIndex, -1);
    EXPECT_EQ(state.AnimationLength, -1.0f);
    for (bool moving : {false, true, true, false}) Frame(moving);
    EXPECT_EQ(state.AttachIndex, -1);
    EXPECT_EQ(state.AnimationLength, -1.0f);
    EXPECT_EQ(state.AnimationTime, 0.0f);
}

}  // namespace
