// model_system.h: what the rest of the library (the renderer, the library's
// start and end) sees of the model table. Not part of the public interface.
#pragma once

#include <cstdint>
#include <string>

#include "Platform.h"
#include "xfile/model_data.h"

namespace models {

constexpr int MaxModels = 64;  // size of the fixed model table

// The loaded description of a model, or nullptr for an invalid handle.
const xfile::ModelData* GetData(int model);
// The folder the model file was loaded from ("" for the working directory), or nullptr.
const std::string* GetFolder(int model);
// Changes every time a handle's slot is filled, so per-model caches can tell a reused handle; 0 when invalid.
uint32_t GetSerial(int model);
// Rotation (radians) and position set on the model; false for an invalid handle.
bool GetPlacement(int model, Vec3& rotation, Vec3& position);

// Brings the model's pose up to date (only when something changed since the
// last call) and returns the matrices of mesh `mesh`: for a skinned mesh one
// per bone in the mesh's bone order (offset * bone world), for an unskinned
// mesh one (the world matrix of the frame it hangs on). The pointer stays
// valid until the model is released. nullptr for an invalid model or mesh.
const Matrix* GetMeshMatrices(int model, int mesh, int& count);

// Release every model (at the end of the library).
void ReleaseAll();

}  // namespace models
