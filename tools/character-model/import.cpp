// import.cpp: any model Assimp reads, made into a DxChara.x the demo shows
// as intended: left-handed, Y up, front along -Z, the chosen animations (or
// clips of them) at indices 1 and 4, a BasePoint carrying the travel, front
// faces wound clockwise, the standing pose the given height with its feet on
// y = 0 at the origin, textures beside it. Nothing is written until all of
// it is made, and then only as output_files.h writes: no file but OUT is
// replaced without --force, never the input. Ends with a preview picture
// beside OUT and a check of what it wrote.
#include "subcommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "assimp_scene.h"
#include "character_shape.h"
#include "clips.h"
#include "files/folder_listing.h"
#include "orientation.h"
#include "output_files.h"
#include "preview.h"
#include "render/core/texture_path.h"
#include "standing_shape.h"
#include "xwriter.h"

namespace character_model {

namespace {

struct ImportOptions {
    std::string in, out;
    std::string moving, standing;   // clip specs (clips.h); "" when not given
    std::vector<std::string> clips;  // NAME=SET:FROM-TO
    float height = IntendedHeight;
    std::string front = "auto";
    std::string up = "+y";
    std::string texture;  // for materials whose texture the file does not bring
    bool twoSided = false;
    bool force = false;
};

bool ParseOptions(const std::vector<std::string>& args, ImportOptions& options)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--moving" || a == "--standing" || a == "--height" || a == "--front" ||
                            a == "--up" || a == "--clip" || a == "--texture";
        if (valued && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--moving") options.moving = v;
            else if (a == "--standing") options.standing = v;
            else if (a == "--front") options.front = v;
            else if (a == "--up") options.up = v;
            else if (a == "--clip") options.clips.push_back(v);
            else if (a == "--texture") options.texture = v;
            else {
                char* end = nullptr;
                options.height = std::strtof(v.c_str(), &end);
                if (*end || !(options.height > 0) || options.height > 1e6f) {
                    std::fprintf(stderr, "character-model import: --height must be a positive number, not %s\n",
                                 v.c_str());
                    return false;
                }
            }
        } else if (a == "--two-sided") {
            options.twoSided = true;
        } else if (a == "--force") {
            options.force = true;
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
    if (SameFile(options.in, options.out)) {
        std::fprintf(stderr, "character-model import: %s is the input itself; write the .X to another file\n",
                     options.out.c_str());
        return false;
    }
    return true;
}

void ListSets(const SourceScene& scene, std::FILE* to)
{
    std::fprintf(to, "the file's animation sets (a clip of one: SET:FROM-TO in its keys):\n");
    if (scene.sets.empty()) std::fprintf(to, "  none\n");
    for (const std::string& line : DescribeSets(scene)) std::fprintf(to, "  %s\n", line.c_str());
}

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "character-model import: %s\n", what.c_str());
    return false;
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

// Every texture the materials name, and --texture for those that name none
// or one that is nowhere: claimed beside OUT (images inside the file written
// out, files beside the source copied), each material then naming its copy,
// since the demo looks nowhere else. False when a file beside OUT is in the way.
bool PlanTextures(const SourceScene& scene, xfile::ModelData& model, const ImportOptions& options,
                  OutputFolder& folder, std::vector<std::string>& notes)
{
    const std::string from = FolderOf(options.in);
    std::string error;
    std::vector<std::pair<std::string, std::string>> renamed;  // as the source names it -> beside OUT
    std::vector<std::string> lacking;                          // named, but not there
    for (const SourceTexture& texture : scene.textures) {
        std::vector<uint8_t> bytes;
        std::string wanted;
        if (!texture.embedded.empty()) {
            bytes = texture.embedded;
            wanted = texture.embeddedName;
        } else if (!texture.written.empty() && texture.written[0] == '*') {
            notes.push_back("texture " + texture.written + ": embedded in the file as raw texels; not written out");
            lacking.push_back(texture.written);
            continue;
        } else {
            render::TextureLookup lookup = render::FindTexture(from, texture.written, files::ListFolder);
            if (lookup.path.empty() && UriDecoded(texture.written) != texture.written)  // glTF names images by URI
                lookup = render::FindTexture(from, UriDecoded(texture.written), files::ListFolder);
            if (lookup.path.empty() || SameFile(lookup.path, options.in)) {
                notes.push_back("texture \"" + lookup.readable + "\": not found (looked for at " +
                                (lookup.tried.empty() ? "nothing: it names no file" : lookup.tried) + ")");
                lacking.push_back(texture.written);
                continue;
            }
            if (!ReadWholeFile(lookup.path, bytes, error)) {
                notes.push_back("texture \"" + lookup.readable + "\": " + error);
                lacking.push_back(texture.written);
                continue;
            }
            wanted = lookup.path;
        }
        const std::string name = folder.Claim(wanted, std::move(bytes), error);
        if (name.empty()) return Fail(error);
        renamed.push_back({texture.written, name});
    }
    std::string supplied;
    if (!options.texture.empty()) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(options.texture, bytes, error)) return Fail("--texture " + error);
        supplied = folder.Claim(options.texture, std::move(bytes), error);
        if (supplied.empty()) return Fail(error);
    }
    size_t given = 0;
    for (xfile::Mesh& mesh : model.meshes)
        for (xfile::Material& material : mesh.materials) {
            bool found = false;
            for (const auto& [written, name] : renamed)
                if (material.texture == written) {
                    material.texture = name;
                    found = true;
                    break;
                }
            if (found || supplied.empty()) continue;
            material.texture = supplied;
            ++given;
        }
    if (!supplied.empty())
        notes.push_back("texture \"" + supplied + "\" (--texture): on " + std::to_string(given) +
                        (given == 1 ? " material" : " materials") + " that brought none of their own");
    else if (!lacking.empty())
        notes.push_back("textures the file names but does not bring are drawn untextured; when the game "
                        "supplies them, give the image with --texture FILE");
    return true;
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

// Front faces clockwise, mesh by mesh, by the rule check judges them by.
void WindClockwise(xfile::ModelData& model, std::vector<std::string>& notes)
{
    const std::vector<PosedTriangle> triangles = PoseStanding(model);
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        std::vector<PosedTriangle> own;
        for (const PosedTriangle& t : triangles)
            if (t.mesh == int(m)) own.push_back(t);
        const WindingEstimate winding = EstimateWinding(own);
        if (!winding.known || winding.clockwise >= 0.5) continue;
        xfile::Mesh& mesh = model.meshes[m];
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
        notes.push_back("mesh \"" + mesh.name + "\": its front faces were wound counter-clockwise (" +
                        std::to_string(int(100 * (1 - winding.clockwise) + 0.5)) + " % of its area, " + winding.how +
                        "); turned round");
    }
}

// Every triangle again, the other way round, on copies of its vertices with
// the normals reversed: a flat figure then shows its back too.
void MakeTwoSided(xfile::ModelData& model)
{
    for (xfile::Mesh& mesh : model.meshes) {
        const size_t n = mesh.positions.size();
        const bool normals = mesh.normals.size() == n, uvs = mesh.uvs.size() == 2 * n,
                   colors = mesh.colors.size() == 4 * n, original = mesh.originalVertex.size() == n;
        for (size_t v = 0; v < n; ++v) {
            mesh.positions.push_back(mesh.positions[v]);
            if (normals) mesh.normals.push_back({-mesh.normals[v].x, -mesh.normals[v].y, -mesh.normals[v].z});
            if (uvs) mesh.uvs.insert(mesh.uvs.end(), {mesh.uvs[2 * v], mesh.uvs[2 * v + 1]});
            if (colors)
                for (int k = 0; k < 4; ++k) mesh.colors.push_back(mesh.colors[4 * v + size_t(k)]);
            // A copy of a file vertex: the writer weights it like the original.
            mesh.originalVertex.push_back(original ? mesh.originalVertex[v] : uint32_t(v));
        }
        uint32_t faces = 0;
        for (uint32_t f : mesh.triangleFace) faces = std::max(faces, f + 1);
        const size_t triangles = mesh.indices.size() / 3;
        for (size_t t = 0; t < triangles; ++t) {
            mesh.indices.push_back(mesh.indices[3 * t] + uint32_t(n));
            mesh.indices.push_back(mesh.indices[3 * t + 2] + uint32_t(n));
            mesh.indices.push_back(mesh.indices[3 * t + 1] + uint32_t(n));
            mesh.triangleMaterial.push_back(t < mesh.triangleMaterial.size() ? mesh.triangleMaterial[t] : 0);
            mesh.triangleFace.push_back(faces + uint32_t(t));
        }
    }
}

bool Import(const ImportOptions& options)
{
    SourceScene scene;
    std::string error;
    if (!ReadSourceScene(options.in, scene, error)) return Fail(error);
    std::vector<std::string>& notes = scene.notes;
    if (scene.sets.empty()) return Fail(options.in + ": the file has no animations; the demo needs a moving and a standing one");

    // The clips named on the command line, then the two the demo plays.
    std::vector<NamedClip> named;
    for (const std::string& value : options.clips) {
        NamedClip clip;
        if (!ParseNamedClip(value, scene, named, clip, error)) {
            Fail(error);
            ListSets(scene, stderr);
            return false;
        }
        named.push_back(clip);
    }
    ClipChoice moving, standing;
    if (options.moving.empty() != options.standing.empty() || (options.moving.empty() && scene.sets.size() > 1)) {
        Fail("give --moving and --standing as an animation set's index or name, a clip of one (SET:FROM-TO), "
             "or a clip named with --clip");
        ListSets(scene, stderr);
        return false;
    }
    if (options.moving.empty()) {
        moving.set = standing.set = 0;  // a single animation plays both roles
        moving.name = standing.name = scene.model.animationSets[0].name;
    } else {
        for (auto [spec, clip, role] : {std::make_tuple(options.moving, &moving, "--moving"),
                                        std::make_tuple(options.standing, &standing, "--standing")})
            if (!ParseClip(spec, scene, named, *clip, error)) {
                Fail(std::string(role) + " " + spec + ": " + error);
                ListSets(scene, stderr);
                return false;
            }
    }

    // Cut clips become sets of their own after the file's.
    xfile::ModelData model = scene.model;
    std::vector<bool> cut(model.animationSets.size(), false);
    auto SetOf = [&](const ClipChoice& clip) {
        if (!clip.cut) return clip.set;
        for (size_t i = scene.sets.size(); i < model.animationSets.size(); ++i)
            if (model.animationSets[i].name == clip.name) return int(i);
        model.animationSets.push_back(CutClip(scene.model.animationSets[size_t(clip.set)],
                                              scene.sets[size_t(clip.set)], clip));
        cut.push_back(true);
        return int(model.animationSets.size()) - 1;
    };
    for (const NamedClip& clip : named) SetOf(clip.clip);
    const int movingSet = SetOf(moving), standingSet = SetOf(standing);

    // Right-handed with the given up axis, to left-handed with Y up.
    Axes up;
    UpToY(options.up, up);
    ChangeAxes(model, Multiply(up, MirrorZ()), 1);
    OutputFolder folder(options.out, options.in, options.force);
    if (!PlanTextures(scene, model, options, folder, notes)) return false;
    if (!Reread(model, error)) return Fail(error);
    std::vector<int> order;
    if (!ArrangeSets(model, movingSet, standingSet, error, &order)) return Fail(error);

    // Front along -Z: as the evidence shows it, or as told in the source's
    // own axes (taken through the same change as the model, which must leave it level).
    std::string front = options.front;
    if (front == "auto") {
        const FrontEstimate estimate = EstimateFrontOfCharacter(model);
        front = estimate.facing == Facing::Unknown ? "-z" : FacingName(estimate.facing);
        notes.push_back(estimate.facing == Facing::Unknown
                            ? "front: cannot tell (" + estimate.how + "); taken as the source's +Z: see the preview, "
                              "and give --front when it faces elsewhere"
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
    const int basePoint = FindFrameNamed(model, "BasePoint");
    for (size_t i = 0; i < model.animationSets.size(); ++i)
        if (order[i] >= 0 && cut[size_t(order[i])]) CloseLoop(model.animationSets[i], basePoint, notes);
    if (!Reread(model, error)) return Fail(error);
    WindClockwise(model, notes);
    if (options.twoSided) {
        MakeTwoSided(model);
        notes.push_back("two-sided: every face drawn from both sides");
    } else if (IsFlatOneSided(PoseStanding(model))) {
        notes.push_back("one-sided: a flat figure, which vanishes when it turns its back; --two-sided draws its back too");
    }
    if (!Reread(model, error)) return Fail(error);

    // The standing pose at the height asked for, feet on the ground at the origin.
    Extent extent = ExtentOf(PoseStanding(model));
    if (extent.empty || !(extent.Size().y > 1e-4f * std::max(extent.Size().x, extent.Size().z)))
        return Fail(options.in + ": the standing pose is flat along the up axis, with no height to scale " +
                    "(made with another axis up? give --up)");
    const float scale = options.height / extent.Size().y;
    ChangeAxes(model, Axes(), scale);
    if (!Reread(model, error)) return Fail(error);
    extent = ExtentOf(PoseStanding(model));
    Translate(model, {-(extent.min.x + extent.max.x) / 2, -extent.min.y, -(extent.min.z + extent.max.z) / 2});
    notes.push_back("scaled by " + std::to_string(scale) + " to " + std::to_string(int(options.height)) +
                    " units tall, feet on y = 0 at the origin");

    std::vector<uint8_t> bytes;
    if (!xwriter::Write(model, xwriter::Encoding::Text, bytes, error)) return Fail(options.out + ": " + error);
    if (!folder.WriteAll(error) || !WriteWholeFile(options.out, bytes, error)) return Fail(error);
    for (const std::string& line : DescribeSets(scene)) std::printf("note  import: set %s\n", line.c_str());
    for (size_t i = 0; i < notes.size(); ++i)
        if (std::find(notes.begin(), notes.begin() + long(i), notes[i]) == notes.begin() + long(i))
            std::printf("note  import: %s\n", notes[i].c_str());
    for (const std::string& done : folder.Done()) std::printf("note  import: %s\n", done.c_str());
    std::printf("wrote %s\n", options.out.c_str());

    const std::string preview = PreviewBeside(options.out);
    double seconds = 0;
    std::fflush(stdout);
    if (WritePreview(options.out, preview, error, seconds))
        std::printf("note  preview: %s (drawn in %.2f s): look at it before running the demo\n", preview.c_str(),
                    seconds);
    else
        std::printf("note  preview: none (%s)\n", error.c_str());
    std::printf("checking it:\n");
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
