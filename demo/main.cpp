// main.cpp: the character demo. Start-up, the frame loop, shut-down.
//
// A character stands on an invisible ground plane in front of a fixed camera;
// the arrow keys, keypad 2/4/6/8 or the first game pad run it around in eight
// directions. Everything it does per frame is in character_controller.cpp;
// everything it draws, the platform draws.
#include "Platform.h"
#include "character_controller.h"

namespace {

const char* const ModelFile = "DxChara.x";
const char* const PinnedFrame = "BasePoint";

const Vec3 CameraPosition = {0.0f, 1200.0f, -2000.0f};
const Vec3 CameraTarget = {0.0f, 400.0f, 0.0f};
constexpr float NearClip = 16.0f;
constexpr float FarClip = 5000.0f;
constexpr int Background = 128;  // grey, each channel

constexpr float Pi = 3.1415927f;

}  // namespace

int main(int, char**)
{
    // ---- Initialization ----
    ChangeWindowMode(true);
    if (InitPlatform() < 0) return -1;

    int model = LoadModel(ModelFile);

    CharacterState character;
    character.AttachIndex = AttachAnimation(model, StandingAnimation, AnimationSourceSelf, true);
    character.AnimationLength = GetAnimationTotalTime(model, character.AttachIndex);
    SetAnimationTime(model, character.AttachIndex, 0.0f);

    // Pin the root to its standing pose: the run animation's forward motion
    // lives on this frame, and the program moves the character itself.
    int basePoint = FindFrame(model, PinnedFrame);
    Matrix pinned = GetFrameLocalMatrix(model, basePoint);
    SetFrameUserMatrix(model, basePoint, pinned);

    SetDrawTarget(ScreenBackBuffer);  // resets the camera, so it comes first
    SetCameraPositionAndTarget(CameraPosition, CameraTarget);
    SetCameraNearFar(NearClip, FarClip);
    SetBackgroundColor(Background, Background, Background);

    // ---- Frame loop ----
    while (ProcessMessages() == 0) {
        ClearDrawTarget();

        // Update
        bool moving = ApplyDirection(character, ReadInput(InputKeyboardAndPad1));
        UpdateAnimation(character, moving, model);

        // Draw
        SetAnimationTime(model, character.AttachIndex, character.AnimationTime);
        SetModelRotation(model, {0.0f, character.FacingDegrees / 180.0f * Pi, 0.0f});
        SetModelPosition(model, {character.PositionX, 0.0f, character.PositionZ});
        DrawModel(model);
        PresentFrame();
    }

    // ---- De-Initialization ----
    EndPlatform();
    return 0;
}
