// model_gpu.h: what a model keeps on the GPU, uploaded when it is first drawn.
#pragma once

#include "render/gl/gl_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"
#include "render/core/mesh_geometry.h"
#include "render/gl/shaders.h"
#include "xfile/model_data.h"

namespace render {

struct GpuMaterial {
    float diffuse[4];
    float specular[3];
    float power;
    float emissive[3];
    GLuint texture;  // the white texture when untextured
    bool blended;    // may be see-through: translucent diffuse or vertex colours, or a texture
    Shading shading;  // ShadingPlain exactly when not blended: opaque and untextured
};

struct GpuMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::vector<MaterialRange> ranges;
    std::vector<GpuMaterial> materials;
    int matrixCount = 0;      // matrices the mesh's pose has
    int influences = 0;       // weights the vertex shader blends per vertex
    size_t firstBone = 0;     // where they go in the model's bone store, in bones
    bool drawable = false;    // false for a mesh that cannot be drawn (no triangles, no room for its bones)
};

struct GpuModel {
    uint32_t serial = 0;             // the model slot's serial at upload; 0 until uploaded
    std::vector<GpuMesh> meshes;     // parallel to the model's meshes
    std::vector<GLuint> textures;    // owned, one per distinct texture file
    GLuint boneTexture = 0;             // every mesh's bones (render/gl/bone_store.h)
    GLuint boneBuffer = 0;              // the storage behind boneTexture, where it has one of its own
    std::vector<BoneRows> boneStaging;  // the pose gathered before its one upload per draw
};

struct UploadSettings {
    size_t maxBones;        // bones one model's bone store can hold
    GLuint whiteTexture;
};

// Uploads every mesh and texture of model `handle`. Writes one diagnostic per
// texture that cannot be loaded (the material then draws untextured) and per
// mesh that cannot be drawn; the rest of the model still draws.
void UploadModel(int handle, uint32_t serial, const xfile::ModelData& data, const std::string& folder,
                 const UploadSettings& settings, GpuModel& model);
// Frees the model's GL objects and forgets it.
void ReleaseModel(GpuModel& model);

}  // namespace render
