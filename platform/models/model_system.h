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
// The folder the model file was loaded from, without a trailing separator ("" for the
// working directory, "/" for the root), or nullptr.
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

// Where the model's current pose stops being finite, for a diagnostic: the
// name of the first frame whose matrix in the world is not finite (a huge
// key or matrix overflowed, say), "" for an unnamed one; nullptr when every
// frame is finite (or the model is invalid).
const char* NonFiniteFrame(int model);
// The name the model was loaded by (its path), or "" for an invalid handle.
const char* GetName(int model);

// Release every model (at the end of the library).
void ReleaseAll();

// Put a model described in memory into the table: what LoadModel does once
// the file is read (tests use it to pose hand-built models). `folder` is what
// GetFolder reports, `name` names the model in diagnostics. Handle >= 0, or
// -1 with a diagnostic when the table is full or the description breaks its
// own rules (a frame whose parent does not come before it).
int AddModel(xfile::ModelData data, const std::string& folder, const std::string& name);

}  // namespace models
