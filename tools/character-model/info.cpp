// info.cpp: what a .X file holds, as the library reads it.
#include "subcommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/folder_listing.h"
#include "render/core/texture_path.h"
#include "standing_shape.h"
#include "xfile/xfile_reader.h"

namespace character_model {

namespace {

// Prints a model's contents to standard output as indented text: the frame tree, then the meshes
// with their materials and textures, then the animation sets with their key times and lengths.
// RunInfo reads the file once into a ModelData and hands it unchanged to the three printers; the
// reader's warnings come last. A file that cannot be read gives one line on standard error and
// exit code 1, while a texture that is not found is only told in the listing and leaves the exit
// code 0.
std::string Quoted(const std::string& name) { return name.empty() ? "(unnamed)" : "\"" + name + "\""; }

void PrintFrames(const xfile::ModelData& model)
{
    std::printf("frames: %zu\n", model.frames.size());
    std::vector<int> depth(model.frames.size(), 0);
    for (size_t i = 0; i < model.frames.size(); ++i) {
        const int parent = model.frames[i].parent;
        // One pass is enough because a parent's depth is read from an entry filled earlier: this
        // needs parents to stand before their children in model.frames. A negative parent marks a
        // root with depth 0; its child gets 1 and is indented two spaces more.
        depth[i] = parent >= 0 ? depth[size_t(parent)] + 1 : 0;
        std::printf("  %*s%s\n", 2 * depth[i], "", Quoted(model.frames[i].name).c_str());
    }
}

void PrintMeshes(const xfile::ModelData& model, const std::string& folder)
{
    std::printf("meshes: %zu\n", model.meshes.size());
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const xfile::Mesh& mesh = model.meshes[m];
        uint32_t faces = 0;
        // triangleFace holds, for each triangle, the index of the face it belongs to, so the
        // highest index plus one is the face count: two quads give 0, 0, 1, 1 and print as 2 faces
        // and 4 triangles. A mesh without triangles keeps 0.
        for (uint32_t f : mesh.triangleFace) faces = f + 1 > faces ? f + 1 : faces;
        const std::string frame = mesh.frame >= 0 ? Quoted(model.frames[size_t(mesh.frame)].name) : "(top level)";
        std::printf("  %zu %s on frame %s: %zu vertices, %u faces (%zu triangles), %zu bones, %zu materials\n", m,
                    Quoted(mesh.name).c_str(), frame.c_str(), mesh.positions.size(), faces, mesh.indices.size() / 3,
                    mesh.bones.size(), mesh.materials.size());
        for (size_t k = 0; k < mesh.materials.size(); ++k) {
            const xfile::Material& material = mesh.materials[k];
            std::printf("    material %zu: diffuse %.3g %.3g %.3g %.3g", k, double(material.diffuse[0]),
                        double(material.diffuse[1]), double(material.diffuse[2]), double(material.diffuse[3]));
            if (material.texture.empty()) {
                std::printf(", no texture\n");
                continue;
            }
            const render::TextureLookup lookup = render::FindTexture(folder, material.texture, files::ListFolder);
            if (!lookup.path.empty())
                std::printf(", texture \"%s\" found at %s\n", lookup.readable.c_str(), lookup.path.c_str());
            else
                std::printf(", texture \"%s\" not found (looked for at %s)\n", lookup.readable.c_str(),
                            lookup.tried.empty() ? "nothing: it names no file" : lookup.tried.c_str());
        }
    }
}

void PrintSets(const xfile::ModelData& model)
{
    std::printf("animation sets: %zu, %u ticks a second%s\n", model.animationSets.size(), model.ticksPerSecond,
                model.ticksPerSecondGiven ? "" : " (not given: the default)");
    for (size_t i = 0; i < model.animationSets.size(); ++i) {
        const xfile::AnimationSet& set = model.animationSets[i];
        // The role goes by the set's place in the file alone; its name plays no part.
        const char* role = int(i) == MovingAnimation ? "  <- moving" : int(i) == StandingAnimation ? "  <- standing" : "";
        // The key times, for choosing a clip (import's SET:FROM-TO).
        std::vector<uint32_t> times;
        for (const xfile::Channel& c : set.channels) {
            for (const auto& k : c.rotations) times.push_back(k.time);
            for (const auto& k : c.scales) times.push_back(k.time);
            for (const auto& k : c.positions) times.push_back(k.time);
            for (const auto& k : c.matrices) times.push_back(k.time);
        }
        // The sort must come first, since unique drops only equal neighbours: 0, 10, 0, 5 becomes
        // 0, 5, 10 and prints as "keys 0-10 (3 key times)".
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        // front() and back() are undefined on an empty vector, so a set without keys is settled
        // before they are called.
        const std::string keys = times.empty() ? "no keys"
                                               : "keys " + std::to_string(times.front()) + "-" +
                                                     std::to_string(times.back()) + " (" + std::to_string(times.size()) +
                                                     (times.size() == 1 ? " key time)" : " key times)");
        // The two durations differ in their clock: the first divides the length by the file's
        // ticks per second, the second by the ticks of one demo frame and then by the demo's
        // frames per second, so the file's own rate has no part in it.
        std::printf("  %zu %s: %zu frames animated, %s, %.0f ticks, %.3f s at its own rate, %.3f s in the demo%s\n", i,
                    Quoted(set.name).c_str(), set.channels.size(), keys.c_str(), double(set.length),
                    double(set.length) / model.ticksPerSecond,
                    double(set.length) / AnimationStep / DemoFramesPerSecond, role);
    }
}

}  // namespace

int RunInfo(const std::string& path)
{
    xfile::ModelData model;
    std::string error;
    if (!xfile::ReadFile(path, model, error)) {
        std::fprintf(stderr, "character-model: %s\n", error.c_str());
        return 1;
    }
    std::printf("file: %s\n", path.c_str());
    PrintFrames(model);
    // Textures are looked up from the model's own folder, so the result does not depend on where
    // the tool was started.
    PrintMeshes(model, FolderOf(path));
    PrintSets(model);
    for (const std::string& warning : model.warnings) std::printf("warning: %s\n", warning.c_str());
    return 0;
}

}  // namespace character_model
