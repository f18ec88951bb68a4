// libFuzzer target: any bytes through ReadBuffer. Besides the sanitizers'
// checks, a result must keep the promises the rest of the library relies on
// without re-checking: one-line errors, and on success every index in range.
#include <cstdlib>
#include <string>

#include "xfile/xfile_reader.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void CheckModel(const xfile::ModelData& m)
{
    const int nFrames = static_cast<int>(m.frames.size());
    for (int i = 0; i < nFrames; ++i) Require(m.frames[static_cast<size_t>(i)].parent < i);
    for (const xfile::Mesh& mesh : m.meshes) {
        const size_t n = mesh.positions.size();
        Require(mesh.frame >= -1 && mesh.frame < nFrames);
        Require(mesh.normals.empty() || mesh.normals.size() == n);
        Require(mesh.uvs.empty() || mesh.uvs.size() == n * 2);
        Require(mesh.colors.empty() || mesh.colors.size() == n * 4);
        Require(mesh.originalVertex.size() == n);
        Require(mesh.indices.size() % 3 == 0);
        Require(mesh.triangleMaterial.size() * 3 == mesh.indices.size());
        Require(mesh.triangleFace.size() * 3 == mesh.indices.size());
        for (uint32_t i : mesh.indices) Require(i < n);
        for (uint32_t mat : mesh.triangleMaterial) Require(mesh.materials.empty() ? mat == 0 : mat < mesh.materials.size());
        if (mesh.Skinned()) {
            Require(mesh.influenceBones.size() == n * 4 && mesh.influenceWeights.size() == n * 4);
            for (uint8_t b : mesh.influenceBones) Require(b < mesh.bones.size());
            for (const xfile::SkinBone& bone : mesh.bones) {
                Require(bone.frame >= -1 && bone.frame < nFrames);
                Require(bone.vertices.size() == bone.weights.size());
            }
        }
    }
    for (const xfile::AnimationSet& set : m.animationSets)
        for (const xfile::Channel& ch : set.channels) Require(ch.frame >= 0 && ch.frame < nFrames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xfile::ModelData model;
    std::string error;
    if (xfile::ReadBuffer(data, size, "fuzz.x", model, error))
        CheckModel(model);
    else
        Require(error.rfind("fuzz.x: ", 0) == 0 && error.find('\n') == std::string::npos);
    return 0;
}
