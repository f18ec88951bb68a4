// import.cpp: any model Assimp reads, made into a DxChara.x the demo shows
// as intended: left-handed, Y up, front along -Z, the chosen animations at
// indices 1 and 4, a BasePoint carrying the travel, the standing pose the
// given height with its feet on y = 0 at the origin, textures beside it.
// Ends by checking what it wrote.
#include "subcommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "assimp_scene.h"
#include "character_shape.h"
#include "files/folder_listing.h"
#include "render/core/texture_path.h"
#include "standing_shape.h"
#include "xwriter.h"

namespace character_model {

namespace {

struct ImportOptions {
    std::string in, out;
    std::string moving, standing;  // index or name; "" when not given
    float height = IntendedHeight;
    std::string front = "auto";
    std::string up = "+y";
};

bool ParseOptions(const std::vector<std::string>& args, ImportOptions& options)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--moving" || a == "--standing" || a == "--height" || a == "--front" || a == "--up";
        if (valued && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--moving") options.moving = v;
            else if (a == "--standing") options.standing = v;
            else if (a == "--front") options.front = v;
            else if (a == "--up") options.up = v;
            else {
                char* end = nullptr;
                options.height = std::strtof(v.c_str(), &end);
                if (*end || !(options.height > 0) || options.height > 1e6f) {
                    std::fprintf(stderr, "character-model import: --height must be a positive number, not %s\n",
                                 v.c_str());
                    return false;
                }
            }
        } else if (a.compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "character-model import: unknown option or missing value: %s\n", a.c_str());
            return false;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "character-model import: give one input and one output file\n");
        return false;
    }
    options.in = files[0];
    options.out = files[1];
    Axes unused;
    if (options.front != "auto" && !UpToY(options.front, unused)) {  // any of the six axis names
        std::fprintf(stderr, "character-model import: --front must be auto, -z, +z, -x, +x, -y or +y, not %s\n",
                     options.front.c_str());
        return false;
    }
    if (!UpToY(options.up, unused)) {
        std::fprintf(stderr, "character-model import: --up must be +y, -y, +z, -z, +x or -x, not %s\n",
                     options.up.c_str());
        return false;
    }
    return true;
}

// An animation by index or by name (as the source names it, or as written to .X); -1 when none.
int FindAnimation(const SourceScene& scene, const std::string& wanted)
{
    const size_t count = scene.animations.size();
    if (wanted.empty()) return count == 1 ? 0 : -1;  // a single animation plays both roles
    for (size_t i = 0; i < count; ++i)
        if (scene.animations[i] == wanted || scene.model.animationSets[i].name == wanted) return int(i);
    char* end = nullptr;
    const long index = std::strtol(wanted.c_str(), &end, 10);
    if (*end == '\0' && index >= 0 && size_t(index) < count) return int(index);
    return -1;
}

void ListAnimations(const SourceScene& scene)
{
    std::fprintf(stderr, "the file's animations:\n");
    if (scene.animations.empty()) std::fprintf(stderr, "  none\n");
    for (size_t i = 0; i < scene.animations.size(); ++i)
        std::fprintf(stderr, "  %zu \"%s\" (%.0f ticks at 12000 a second)\n", i, scene.animations[i].c_str(),
                     double(scene.model.animationSets[i].length));
}

// "Banner%20Skin.png" as the file name it stands for.
std::string UriDecoded(const std::string& uri)
{
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// The source's textures copied beside the output under their own file
// names, which is then what the model says: the demo looks nowhere else.
void CopyTextures(const SourceScene& scene, xfile::ModelData& model, const ImportOptions& options,
                  std::vector<std::string>& notes)
{
    namespace fs = std::filesystem;
    const std::string from = FolderOf(options.in), to = FolderOf(options.out);
    for (const SourceTexture& texture : scene.textures) {
        xfile::Material& material = model.meshes[size_t(texture.mesh)].materials[size_t(texture.material)];
        if (!texture.embedded.empty()) {
            const fs::path target = fs::u8path(to + texture.embeddedName);
            std::ofstream file(target, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(texture.embedded.data()), std::streamsize(texture.embedded.size()));
            file.close();
            if (!file) {
                notes.push_back("texture " + texture.written + ": embedded in the file; could not be written to " +
                                target.u8string());
                continue;
            }
            notes.push_back("texture " + texture.written + ": embedded in the file; written to " + target.u8string());
            material.texture = texture.embeddedName;
            continue;
        }
        if (!texture.written.empty() && texture.written[0] == '*') {
            notes.push_back("texture " + texture.written + ": embedded in the file as raw texels; not written out, "
                            "drawn untextured");
            continue;
        }
        render::TextureLookup lookup = render::FindTexture(from, texture.written, files::ListFolder);
        if (lookup.path.empty() && UriDecoded(texture.written) != texture.written)  // glTF names images by URI
            lookup = render::FindTexture(from, UriDecoded(texture.written), files::ListFolder);
        if (lookup.path.empty()) {
            notes.push_back("texture \"" + lookup.readable + "\": not found (looked for at " + lookup.tried + ")");
            material.texture = texture.written;
            continue;
        }
        const fs::path source = fs::u8path(lookup.path);
        const std::string name = source.filename().u8string();
        const fs::path target = fs::u8path(to.empty() ? name : to + name);
        std::error_code error;
        if (!fs::equivalent(source, target, error)) {
            error.clear();
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
            if (error) {
                notes.push_back("texture \"" + lookup.readable + "\": could not be copied beside the model (" +
                                error.message() + ")");
                continue;
            }
            notes.push_back("texture \"" + lookup.readable + "\": copied to " + target.u8string());
        }
        material.texture = name;
    }
}

// The axis name ("+x", "-z", ...) that axis `name` becomes under `axes`.
std::string AxisAfter(const std::string& name, const Axes& axes)
{
    const int from = name[1] - 'x';
    const int sign = name[0] == '-' ? -1 : 1;
    for (int to = 0; to < 3; ++to)
        if (axes.m[from][to] != 0)
            return std::string(1, sign * axes.m[from][to] > 0 ? '+' : '-') + char('x' + to);
    return name;
}

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "character-model import: %s\n", what.c_str());
    return false;
}

bool Import(const ImportOptions& options)
{
    SourceScene scene;
    std::string error;
    if (!ReadSourceScene(options.in, scene, error)) return Fail(error);
    std::vector<std::string>& notes = scene.notes;

    const int moving = FindAnimation(scene, options.moving), standing = FindAnimation(scene, options.standing);
    if (moving < 0 || standing < 0) {
        Fail(scene.animations.empty() ? "the file has no animations; the demo needs a moving and a standing one"
                                      : "give --moving and --standing as an animation's index or name");
        ListAnimations(scene);
        return false;
    }

    // Right-handed with the given up axis, to left-handed with Y up.
    Axes up;
    UpToY(options.up, up);
    xfile::ModelData model = scene.model;
    ChangeAxes(model, Multiply(up, MirrorZ()), 1);
    CopyTextures(scene, model, options, notes);
    if (!Reread(model, error)) return Fail(error);
    if (!ArrangeSets(model, moving, standing, error)) return Fail(error);

    // Front along -Z: as measured, or as told in the source's own axes
    // (taken through the same change as the model, which must leave it level).
    std::string front = options.front;
    if (front == "auto") {
        const FrontEstimate estimate = EstimateFront(PoseStanding(model));
        front = estimate.facing == Facing::Unknown ? "-z" : FacingName(estimate.facing);
        notes.push_back(estimate.facing == Facing::Unknown
                            ? "front: cannot tell (" + estimate.how + "); taken as the source's +Z"
                            : "front: found along " + front + " after the conversion, by " + estimate.how);
    } else {
        front = AxisAfter(front, Multiply(up, MirrorZ()));
        if (front[1] == 'y') return Fail("--front " + options.front + " points up or down once --up " + options.up +
                                         " is applied; give a horizontal direction");
    }
    Axes turn;
    FrontToMinusZ(front, turn);
    ChangeAxes(model, turn, 1);

    InsertBasePoint(model, notes);
    if (!Reread(model, error)) return Fail(error);

    // The standing pose at the height asked for, feet on the ground at the origin.
    Extent extent = ExtentOf(PoseStanding(model));
    if (extent.empty || !(extent.Size().y > 0)) return Fail(options.in + ": the standing pose has no height to scale");
    const float scale = options.height / extent.Size().y;
    ChangeAxes(model, Axes(), scale);
    if (!Reread(model, error)) return Fail(error);
    extent = ExtentOf(PoseStanding(model));
    Translate(model, {-(extent.min.x + extent.max.x) / 2, -extent.min.y, -(extent.min.z + extent.max.z) / 2});
    notes.push_back("scaled by " + std::to_string(scale) + " to " + std::to_string(int(options.height)) +
                    " units tall, feet on y = 0 at the origin");

    if (!xwriter::WriteFile(model, xwriter::Encoding::Text, options.out, error)) return Fail(error);
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::find(notes.begin(), notes.begin() + long(i), notes[i]) == notes.begin() + long(i))
            std::printf("note  import: %s\n", notes[i].c_str());
    std::printf("wrote %s; checking it:\n", options.out.c_str());
    return true;
}

}  // namespace

int RunImport(const std::vector<std::string>& args)
{
    ImportOptions options;
    if (!ParseOptions(args, options)) return 2;
    if (!Import(options)) return 1;
    return RunCheck(options.out);
}

}  // namespace character_model
