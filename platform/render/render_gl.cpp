// render_gl.cpp: camera, clearing and drawing (not built yet).
#include "Platform.h"
#include "render/renderer.h"

namespace render {
bool Init(int, int) { return true; }
void Shutdown() {}
}  // namespace render

int SetDrawTarget(int) { return -1; }
int SetCameraPositionAndTarget(Vec3, Vec3) { return -1; }
int SetCameraNearFar(float, float) { return -1; }
int SetBackgroundColor(int, int, int) { return -1; }
int ClearDrawTarget() { return -1; }
int DrawModel(int) { return -1; }
