// libFuzzer target: any bytes through everything a loaded model goes
// through before it is drawn, as LoadModel, AttachAnimation, SetAnimationTime,
// SetFrameUserMatrix and the first DrawModel do it: the reader, every
// animation set prepared and sampled at awkward times, a frame pinned, the
// pose, each mesh's GPU layout and its texture paths. GL is left out (only
// the upload itself). Besides the sanitizers' checks, what the code promises
// is asserted: the reader hands on only finite numbers, the layout is finite
// with indices in range, and a model of ordinary magnitudes poses finitely.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/animation_sampling.h"
#include "models/pose.h"
#include "render/core/mesh_geometry.h"
#include "render/core/texture_path.h"
#include "xfile/xfile_reader.h"

namespace {

// A broken promise: say which, then stop as a crash for the fuzzer.
void Require(bool condition, int line = __builtin_LINE())
{
    if (condition) return;
    std::fprintf(stderr, "fuzz_pipeline.cpp:%d: a promise does not hold\n", line);
    std::abort();
}

bool Finite(const Matrix& m)
{
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// Every number the reader kept must be finite (non-finite ones are refused
// or read as 0); the largest magnitude among those that place the model.
float CheckFiniteAndMeasure(const xfile::ModelData& m)
{
    float largest = 0;
    auto place = [&](float v) {
        Require(std::isfinite(v));
        largest = std::max(largest, std::fabs(v));
    };
    auto shade = [](float v) { Require(std::isfinite(v)); };
    auto matrix = [&](const Matrix& x) {
        for (const auto& row : x.m)
            for (float v : row) place(v);
    };
    for (const xfile::Frame& f : m.frames) matrix(f.local);
    for (const xfile::Mesh& mesh : m.meshes) {
        for (const Vec3& p : mesh.positions) place(p.x), place(p.y), place(p.z);
        for (const Vec3& n : mesh.normals) shade(n.x), shade(n.y), shade(n.z);
        for (float v : mesh.uvs) shade(v);
        for (float v : mesh.colors) shade(v);
        for (const xfile::Material& mat : mesh.materials) {
            for (float v : mat.diffuse) shade(v);
            for (float v : mat.specular) shade(v);
            for (float v : mat.emissive) shade(v);
            shade(mat.power);
        }
        for (float w : mesh.influenceWeights) shade(w);
        for (const xfile::SkinBone& bone : mesh.bones) {
            matrix(bone.offset);
            for (float w : bone.weights) shade(w);
        }
    }
    for (const xfile::AnimationSet& set : m.animationSets)
        for (const xfile::Channel& ch : set.channels) {
            for (const auto& k : ch.rotations) place(k.w), place(k.x), place(k.y), place(k.z);
            for (const auto& k : ch.scales) place(k.value[0]), place(k.value[1]), place(k.value[2]);
            for (const auto& k : ch.positions) place(k.value[0]), place(k.value[1]), place(k.value[2]);
            for (const auto& k : ch.matrices) matrix(k.value);
        }
    return largest;
}

// Below this every local matrix, and every product down a frame tree a few
// frames deep, stays far from a float's range, so the pose must be finite.
constexpr float OrdinaryMagnitude = 1e4f;

void CheckPose(const xfile::ModelData& m, const models::Pose& pose, bool ordinary)
{
    for (size_t f = 0; f < m.frames.size(); ++f)
        if (ordinary && m.frames.size() <= 64) Require(Finite(pose.Local(int(f))));
    for (size_t mesh = 0; mesh < m.meshes.size(); ++mesh) {
        int count = 0;
        const Matrix* matrices = pose.MeshMatrices(int(mesh), count);
        Require(count >= 0);
        bool finite = true;
        for (int i = 0; i < count; ++i) finite = finite && Finite(matrices[i]);
        // The renderer refuses a non-finite pose; the pose says where it starts.
        if (!finite) Require(pose.FirstNonFiniteFrame() >= 0 || !ordinary);
        if (ordinary && m.frames.size() <= 4) Require(finite);
    }
}

void CheckGeometry(const xfile::Mesh& mesh)
{
    size_t dropped = 0;
    render::MeshGeometry g = render::BuildMeshGeometry(mesh, dropped);
    Require(g.matrixCount >= 1);
    for (const render::GpuVertex& v : g.vertices) {
        for (float x : v.position) Require(std::isfinite(x));
        for (float x : v.normal) Require(std::isfinite(x));
        for (float x : v.uv) Require(std::isfinite(x));
        float sum = 0;
        for (int i = 0; i < 4; ++i) {
            Require(std::isfinite(v.weights[i]) && v.weights[i] >= 0);
            Require(v.bones[i] < g.matrixCount);
            sum += v.weights[i];
        }
        Require(sum == 0 || std::fabs(sum - 1) < 1e-3f);
    }
    Require(g.indices.size() % 3 == 0);
    for (uint32_t i : g.indices) Require(i < g.vertices.size());
    for (const render::MaterialRange& r : g.ranges) {
        Require(r.material < g.materials.size());
        Require(uint64_t(r.firstIndex) + r.indexCount <= g.indices.size());
    }
    for (const xfile::Material& mat : g.materials) {
        // A folder holding a few names, its own base name among them, so the
        // lookup sometimes matches: whatever it picks lies inside the folder.
        std::string base = mat.texture.substr(mat.texture.find_last_of("/\\") + 1);
        render::FolderLister list = [&](const std::string&, std::vector<std::string>& names) {
            names = {"skin.png", "tex", base};
            return true;
        };
        render::TextureLookup found = render::FindTexture("models", mat.texture, list);
        Require(found.path.empty() ||
                (found.path.rfind("models/", 0) == 0 && found.path.back() != '/' &&
                 found.path.find("/../") == std::string::npos));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xfile::ModelData model;
    std::string error;
    if (!xfile::ReadBuffer(data, size, "fuzz.x", model, error)) return 0;
    bool ordinary = CheckFiniteAndMeasure(model) < OrdinaryMagnitude;

    std::vector<models::PreparedSet> sets = models::PrepareAnimationSets(model);
    Require(sets.size() == model.animationSets.size());
    models::Pose pose;
    pose.Build(model);
    CheckPose(model, pose, ordinary);

    for (const models::PreparedSet& set : sets) {
        Require(std::isfinite(set.length) && set.length >= 0);
        for (const models::PreparedChannel& ch : set.channels) Require(ch.frame >= 0 && ch.frame < int(model.frames.size()));
        // Clamped as SetAnimationTime clamps; the sampler must also bear what it is not given by it.
        const float times[] = {0, set.length / 2, set.length, set.length + 1, -1, 1e30f};
        for (float t : times) {
            models::PoseLayer layer;
            layer.set = &set;
            layer.time = t;
            pose.Compute(model, &layer, 1);
            CheckPose(model, pose, ordinary);
        }
    }
    if (!model.frames.empty()) {
        // As the demo pins its root: the frame's pose at time 0 of a set.
        pose.Pin(0, pose.Local(0));
        models::PoseLayer layer;
        layer.set = sets.empty() ? nullptr : &sets.back();
        pose.Compute(model, &layer, sets.empty() ? 0 : 1);
        CheckPose(model, pose, ordinary);
    }
    for (const xfile::Mesh& mesh : model.meshes) CheckGeometry(mesh);
    return 0;
}
