// A program built outside the project against the installed library alone:
// it draws the model it is given, standing, over a dark blue background,
// until its window is closed.
#include <platform/Platform.h>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    if (InitPlatform() < 0) return 1;
    int model = LoadModel(argv[1]);
    AttachAnimation(model, 4, AnimationSourceSelf, true);
    SetDrawTarget(ScreenBackBuffer);
    SetCameraPositionAndTarget({0.0f, 1200.0f, -2000.0f}, {0.0f, 400.0f, 0.0f});
    SetBackgroundColor(0, 0, 64);
    while (ProcessMessages() == 0) {
        ClearDrawTarget();
        DrawModel(model);
        PresentFrame();
    }
    EndPlatform();
    return model < 0 ? 3 : 0;
}
