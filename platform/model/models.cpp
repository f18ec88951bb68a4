// models.cpp: the model table, animation attachments, frames and pose (not built yet).
#include "Platform.h"
#include "model/model_system.h"

namespace models {
// Answers each query and operation with a fixed failure value and keeps no state: null pointers,
// serial 0, false, -1 or the identity matrix, so a caller takes the same path as for an invalid
// handle. GetMeshMatrices also zeroes count, so a loop over it does not run.
const xfile::ModelData* GetData(int) { return nullptr; }
const std::string* GetFolder(int) { return nullptr; }
uint32_t GetSerial(int) { return 0; }
bool GetPlacement(int, Vec3&, Vec3&) { return false; }
const Matrix* GetMeshMatrices(int, int, int& count) { count = 0; return nullptr; }
void ReleaseAll() {}
}  // namespace models

namespace {
Matrix Identity()
{
    // The empty braces zero every element, so only the diagonal is left to set.
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}
}  // namespace

int LoadModel(const char*) { return -1; }
int SetModelRotation(int, Vec3) { return -1; }
int SetModelPosition(int, Vec3) { return -1; }
int AttachAnimation(int, int, int, bool) { return -1; }
float GetAnimationTotalTime(int, int) { return -1.0f; }
int SetAnimationTime(int, int, float) { return -1; }
int DetachAnimation(int, int) { return -1; }
int FindFrame(int, const char*) { return -1; }
Matrix GetFrameLocalMatrix(int, int) { return Identity(); }
int SetFrameUserMatrix(int, int, Matrix) { return -1; }
