// model_gpu.cpp: vertex, index, texture and bone buffers of a model.
#include "render/gl/model_gpu.h"

#include <cstddef>
#include <utility>

#include "diagnostics/log.h"
#include "files/folder_listing.h"
#include "render/core/texture_budget.h"
#include "render/core/texture_path.h"
#include "render/gl/bone_store.h"
#include "render/gl/shaders.h"
#include "render/gl/textures.h"

namespace render {

namespace {

// Turns a loaded model into GL objects. UploadModel takes the meshes in order: it builds the
// geometry, resolves each material's texture through a cache that lives for this one upload, fills
// the mesh's buffers, and at the end makes one bone store for all the accepted meshes. A mesh that
// fails keeps its place in the list with drawable left false, so indices still match the model's.
// GL names are stored in the GpuModel as they are made, which lets ReleaseModel free a partly
// finished upload too.
struct TextureCache {
    std::vector<std::pair<std::string, GLuint>> loaded;  // file found (or the name, when none) -> texture (0: failed)
    uint64_t budgetLeft = ModelTextureBudget;            // of the model's textures together
};

// Returns a texture that can be bound in every case: the shared white one stands in for an empty
// name, a missing file or a failed load. Only textures loaded here enter model.textures; the white
// one belongs to the renderer and must not be freed with a model.
GLuint FindOrLoadTexture(int handle, const std::string& folder, const std::string& name, GLuint white,
                         TextureCache& cache, GpuModel& model)
{
    if (name.empty()) return white;
    const TextureLookup lookup = FindTexture(folder, name, files::ListFolder);
    // Keyed by the path found, so two spellings that lead to the same file share one texture.
    const std::string& key = lookup.path.empty() ? name : lookup.path;
    for (const auto& entry : cache.loaded)
        if (entry.first == key) return entry.second ? entry.second : white;

    GLuint texture = 0;
    if (lookup.tried.empty()) {
        PlatformLog("DrawModel: model %d: texture \"%s\" names no file; drawing it untextured", handle,
                    lookup.readable.c_str());
    } else if (lookup.path.empty()) {
        PlatformLog("DrawModel: model %d: texture \"%s\" (looked for at %s): no such file, in any case of its "
                    "letters; drawing it untextured", handle, lookup.readable.c_str(), lookup.tried.c_str());
    } else {
        std::string why, note;
        texture = LoadTexture(lookup.path.c_str(), cache.budgetLeft, why, note);
        if (texture)
            model.textures.push_back(texture);
        if (texture && !note.empty())
            PlatformLog("DrawModel: model %d: texture \"%s\" (looked for at %s): %s", handle, lookup.readable.c_str(),
                        lookup.path.c_str(), note.c_str());
        else if (!texture)
            PlatformLog("DrawModel: model %d: texture \"%s\" (looked for at %s): %s; drawing it untextured", handle,
                        lookup.readable.c_str(), lookup.path.c_str(), why.c_str());
    }
    // Failures are kept too, as 0, so further materials with the same key get white without
    // another load or message.
    cache.loaded.emplace_back(key, texture);
    return texture ? texture : white;
}

// Clears the error flags earlier calls left, so that the next glGetError
// speaks of the calls after this one alone (a few flags can be set at once).
void ForgetGlErrors()
{
    // The count ends the loop even if glGetError goes on returning an error.
    for (int flags = 0; flags < 8 && glGetError() != GL_NO_ERROR; ++flags) {
    }
}

// GL_NO_ERROR, or the error (out of memory) that left the buffers without storage.
GLenum UploadGeometry(const MeshGeometry& geometry, GpuMesh& mesh)
{
    ForgetGlErrors();
    glGenVertexArrays(1, &mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glGenBuffers(1, &mesh.indexBuffer);
    glBindVertexArray(mesh.vertexArray);

    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(GpuVertex)),
                 geometry.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be made while the array is bound;
    // DrawMeshes then binds the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(uint32_t)),
                 geometry.indices.data(), GL_STATIC_DRAW);

    const GLsizei stride = sizeof(GpuVertex);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex
    // buffer has to stay bound through all six attributes.
    glEnableVertexAttribArray(AttributePosition);
    glVertexAttribPointer(AttributePosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(AttributeNormal);
    glVertexAttribPointer(AttributeNormal, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(AttributeUv);
    glVertexAttribPointer(AttributeUv, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(AttributeColor);
    // Normalised: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(AttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GpuVertex, color)));
    glEnableVertexAttribArray(AttributeBones);
    glVertexAttribIPointer(AttributeBones, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(GpuVertex, bones)));
    glEnableVertexAttribArray(AttributeWeights);
    glVertexAttribPointer(AttributeWeights, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, weights)));

    // Unbound first, so that later element buffer bindings do not change this mesh's vertex array.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return glGetError();
}

}  // namespace

void UploadModel(int handle, uint32_t serial, const xfile::ModelData& data, const std::string& folder,
                 const UploadSettings& settings, GpuModel& model)
{
    ReleaseModel(model);
    // Set before anything can fail: DrawModel compares serials, so a model that uploads badly is
    // not uploaded again, with its messages, at every draw.
    model.serial = serial;
    model.meshes.resize(data.meshes.size());

    TextureCache textures;
    // Bones taken by accepted meshes so far. Skipped meshes do not advance it, so the store is
    // packed without gaps.
    size_t bones = 0;
    for (size_t m = 0; m < data.meshes.size(); ++m) {
        const xfile::Mesh& source = data.meshes[m];
        GpuMesh& mesh = model.meshes[m];
        size_t dropped = 0;
        MeshGeometry geometry = BuildMeshGeometry(source, dropped);
        if (dropped > 0)
            PlatformLog("DrawModel: model %d: mesh %zu \"%s\": %zu triangles name missing vertices; left out", handle, m,
                        source.name.c_str(), dropped);
        mesh.matrixCount = geometry.matrixCount;
        mesh.influences = geometry.influences;
        if (geometry.indices.empty() || geometry.matrixCount <= 0) continue;
        // With room for 100 bones and 90 taken, a mesh of 20 is skipped, while a later one of 10
        // still fits exactly. The test comes before the textures, so a skipped mesh loads none.
        if (bones + static_cast<size_t>(geometry.matrixCount) > settings.maxBones) {
            PlatformLog("DrawModel: model %d: mesh %zu \"%s\": its %d bones overflow the %zu a model can have here; "
                        "not drawn", handle, m, source.name.c_str(), geometry.matrixCount, settings.maxBones);
            continue;
        }

        bool translucentVertices = false;
        // One vertex with alpha below 255 makes every material of the mesh blended.
        for (const GpuVertex& vertex : geometry.vertices) translucentVertices |= vertex.color[3] < 255;
        for (const xfile::Material& material : geometry.materials) {
            GpuMaterial gpu;
            for (int c = 0; c < 4; ++c) gpu.diffuse[c] = material.diffuse[c];
            for (int c = 0; c < 3; ++c) {
                gpu.specular[c] = material.specular[c];
                gpu.emissive[c] = material.emissive[c];
            }
            gpu.power = material.power;
            gpu.texture = FindOrLoadTexture(handle, folder, material.texture, settings.whiteTexture, textures, model);
            // Opaque materials draw without blending: on software GL blending
            // reads every covered pixel back. A texture counts as see-through
            // without looking, since most of them are opaque only in part.
            gpu.blended = gpu.diffuse[3] < 1.0f || translucentVertices || gpu.texture != settings.whiteTexture;
            // An untextured material with diffuse alpha 0.5 is blended and so uses the textured
            // shading, sampling the white texture. An opaque one whose texture failed to load also
            // got white and stays plain, provided the vertex colours are opaque.
            gpu.shading = gpu.blended ? ShadingTextured : ShadingPlain;
            mesh.materials.push_back(gpu);
        }
        // DrawMeshes indexes mesh.materials with a range's material number, so the loop above must
        // add one entry per source material, in the same order.
        mesh.ranges = geometry.ranges;
        // A buffer without its storage must never be drawn from (its names are freed with the model).
        if (GLenum error = UploadGeometry(geometry, mesh); error != GL_NO_ERROR) {
            PlatformLog("DrawModel: model %d: mesh %zu \"%s\": the GPU refused its buffers (GL error 0x%x); not drawn",
                        handle, m, source.name.c_str(), error);
            continue;
        }

        // Meshes of 20 and 5 bones start at 0 and 20; DrawMeshes turns the second start into texel
        // 60.
        mesh.firstBone = bones;
        bones += static_cast<size_t>(geometry.matrixCount);
        // Set last, once the mesh has its triangles, its bones' place and its buffers.
        mesh.drawable = true;
    }

    // Sized once to match the store; DrawModel writes each mesh's matrices from its firstBone on.
    model.boneStaging.assign(bones, BoneRows{});
    // With no drawable mesh there is no store, boneTexture stays 0 and DrawModel returns early.
    if (bones > 0) {
        ForgetGlErrors();
        if (GLenum error = CreateBoneStore(bones, model); error != GL_NO_ERROR)
            // Without its bones no mesh of the model can be drawn: DrawModel skips a model without a bone store.
            PlatformLog("DrawModel: model %d: the GPU refused its bone texture (GL error 0x%x); not drawn", handle, error);
    }
}

// Needs the context the names were made in to be current. Names that are 0 were never made and are
// skipped.
void ReleaseModel(GpuModel& model)
{
    for (GpuMesh& mesh : model.meshes) {
        if (mesh.vertexArray) glDeleteVertexArrays(1, &mesh.vertexArray);
        if (mesh.vertexBuffer) glDeleteBuffers(1, &mesh.vertexBuffer);
        if (mesh.indexBuffer) glDeleteBuffers(1, &mesh.indexBuffer);
    }
    if (!model.textures.empty()) glDeleteTextures(static_cast<GLsizei>(model.textures.size()), model.textures.data());
    ReleaseBoneStore(model);
    // Back to empty, with serial 0: a second release finds nothing to delete, and UploadModel can
    // start from a blank model.
    model = GpuModel();
}

}  // namespace render
