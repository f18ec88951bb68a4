// check.cpp: one line per thing the demo relies on in its DxChara.x.
//
// Each line starts "ok", "FAIL" or "note", names the rule, and for a FAIL
// says what is wrong and what the demo will do about it. "note" lines are
// facts worth knowing that do not spoil the picture.
#include "subcommands.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "files/folder_listing.h"
#include "render/core/camera.h"
#include "render/core/texture_path.h"
#include "standing_shape.h"
#include "xfile/xfile_reader.h"

namespace character_model {

namespace {

class Report {
public:
    void Ok(const std::string& rule, const std::string& what) { Line("ok  ", rule, what); }
    void Fail(const std::string& rule, const std::string& what)
    {
        Line("FAIL", rule, what);
        failed_ = true;
    }
    void Note(const std::string& rule, const std::string& what) { Line("note", rule, what); }
    bool Failed() const { return failed_; }

private:
    void Line(const char* mark, const std::string& rule, const std::string& what)
    {
        std::printf("%s  %s: %s\n", mark, rule.c_str(), what.c_str());
    }
    bool failed_ = false;
};

std::string Number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, std::fabs(v) >= 100 ? "%.0f" : "%.3g", v);
    return buffer;
}

void CheckSet(Report& report, const xfile::ModelData& model, int index, const char* role, const char* without)
{
    const std::string rule = "set " + std::to_string(index) + " (" + role + ")";
    if (size_t(index) >= model.animationSets.size()) {
        report.Fail(rule, "missing (the file has " + std::to_string(model.animationSets.size()) +
                              " sets); the demo " + without);
        return;
    }
    const xfile::AnimationSet& set = model.animationSets[size_t(index)];
    const double seconds = set.length / AnimationStep / DemoFramesPerSecond;
    const std::string what = "\"" + set.name + "\", " + Number(set.length) + " ticks (" + Number(seconds) +
                             " s in the demo)";
    if (set.channels.empty())
        report.Fail(rule, what + " animates no frame; the demo " + without);
    else
        report.Ok(rule, what);
}

void CheckBasePoint(Report& report, const xfile::ModelData& model)
{
    const int base = FindFrameNamed(model, "BasePoint");
    if (base < 0) {
        report.Fail("BasePoint", "no frame named \"BasePoint\"; the demo pins nothing, so root motion in the "
                                 "animations carries the character away from where the demo puts it");
        return;
    }
    std::string outside;
    int bones = 0;
    for (const xfile::Mesh& mesh : model.meshes)
        for (const xfile::SkinBone& bone : mesh.bones) {
            if (bone.frame < 0) continue;
            ++bones;
            if (!IsAncestor(model, base, bone.frame) && outside.find("\"" + bone.frameName + "\"") == std::string::npos)
                outside += (outside.empty() ? "\"" : ", \"") + bone.frameName + "\"";
        }
    if (!outside.empty())
        report.Fail("BasePoint", "not above the skinned bones " + outside +
                                     "; pinning it does not hold them, so their root motion carries the character off");
    else if (bones == 0)
        report.Ok("BasePoint", "present (the model has no skinned bones)");
    else
        report.Ok("BasePoint", "present, above all " + std::to_string(bones) + " skinned bones");
}

void CheckShape(Report& report, const xfile::ModelData& model)
{
    const std::vector<PosedTriangle> triangles = PoseStanding(model);
    const Extent extent = ExtentOf(triangles);
    if (extent.empty) {
        report.Fail("shape", "no triangles to draw; the demo shows an empty grey window");
        return;
    }
    const Vec3 size = extent.Size();
    const double height = size.y;
    const double across = std::fmax(size.x, size.z);

    // Upright: tallest along Y.
    if (height < 0.8 * across)
        report.Fail("upright", "it is " + Number(height) + " tall but " + Number(size.z) + " deep and " +
                                   Number(size.x) + " wide: it lies down (made with Z up?); the demo shows it "
                                   "lying on the ground");
    else
        report.Ok("upright", "tallest along Y");

    if (height < 0.75 * IntendedHeight || height > 1.25 * IntendedHeight)
        report.Fail("height", Number(height) + " units tall, about " + Number(IntendedHeight) +
                                  " expected; the demo's camera shows it " +
                                  (height < 0.75 * IntendedHeight ? "small" : "too large"));
    else
        report.Ok("height", Number(height) + " units tall");

    const double tolerance = std::fmax(0.03 * height, 1.0);
    if (std::fabs(extent.min.y) > tolerance)
        report.Fail("on the ground", "its lowest point is at y = " + Number(extent.min.y) + "; the demo shows it " +
                                         (extent.min.y > 0 ? "floating above" : "sunk into") + " the ground");
    else
        report.Ok("on the ground", "feet at y = " + Number(extent.min.y));

    const double cx = (extent.min.x + extent.max.x) / 2, cz = (extent.min.z + extent.max.z) / 2;
    if (std::hypot(cx, cz) > 0.15 * std::fmax(height, 1.0))
        report.Fail("at the origin", "its middle is at x = " + Number(cx) + ", z = " + Number(cz) +
                                         "; the demo turns it about the origin, so it swings round when it turns");
    else
        report.Ok("at the origin", "its middle at x = " + Number(cx) + ", z = " + Number(cz));

    // Inside the demo's view where it starts.
    const glm::mat4 viewProjection =
        render::PerspectiveFovLH(3.14159265f / 3, 640.0f / 480.0f, DemoNear, DemoFar) *
        render::LookAtLH({DemoCamera.x, DemoCamera.y, DemoCamera.z},
                         {DemoCameraTarget.x, DemoCameraTarget.y, DemoCameraTarget.z});
    bool inside = true;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p(corner & 1 ? extent.max.x : extent.min.x, corner & 2 ? extent.max.y : extent.min.y,
                          corner & 4 ? extent.max.z : extent.min.z, 1);
        const glm::vec4 clip = viewProjection * p;
        if (!(clip.w > 0) || std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w || std::fabs(clip.z) > clip.w)
            inside = false;
    }
    if (inside)
        report.Ok("in view", "all of it inside the demo's view at the start");
    else
        report.Fail("in view", "part of it is outside the demo's view at the start; the demo cuts it off");

    const FrontEstimate front = EstimateFront(triangles);
    if (front.facing == Facing::MinusZ)
        report.Ok("front", "along -Z (" + front.how + ")");
    else if (front.facing == Facing::Unknown)
        report.Ok("front", "cannot tell: " + front.how + ", so any way is as good");
    else
        report.Fail("front", std::string("along ") + FacingName(front.facing) + " (" + front.how +
                                 "), not -Z; the demo shows it " +
                                 (front.facing == Facing::PlusZ ? "with its back to the camera, running backwards"
                                                                : "side on, running sideways"));

    const WindingEstimate winding = EstimateWinding(triangles);
    if (!winding.known)
        report.Ok("winding", "cannot tell (no normals, no enclosed volume)");
    else if (winding.clockwise >= 0.5)
        report.Ok("winding", "front faces clockwise (" + Number(100 * winding.clockwise) + " % of the area, " +
                                 winding.how + ")");
    else
        report.Fail("winding", "front faces counter-clockwise (" + Number(100 * (1 - winding.clockwise)) +
                                   " % of the area, " + winding.how +
                                   "); the demo culls them as back faces and shows the inside");
}

void CheckTextures(Report& report, const xfile::ModelData& model, const std::string& folder)
{
    std::vector<std::string> seen;
    for (const xfile::Mesh& mesh : model.meshes)
        for (const xfile::Material& material : mesh.materials) {
            if (material.texture.empty()) continue;
            bool again = false;
            for (const std::string& s : seen) again = again || s == material.texture;
            if (again) continue;
            seen.push_back(material.texture);
            const render::TextureLookup lookup = render::FindTexture(folder, material.texture, files::ListFolder);
            const std::string rule = "texture \"" + lookup.readable + "\"";
            if (lookup.tried.empty())
                report.Fail(rule, "names no file; the demo draws it untextured");
            else if (lookup.path.empty())
                report.Fail(rule, "not found (looked for at " + lookup.tried + "); the demo draws it untextured");
            else
                report.Ok(rule, "found at " + lookup.path);
        }
    if (seen.empty()) report.Ok("textures", "none used");
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int RunCheck(const std::string& path)
{
    Report report;
    xfile::ModelData model;
    std::string error;
    if (!xfile::ReadFile(path, model, error)) {
        report.Fail("read", error + "; the demo shows an empty grey window");
        return 1;
    }
    report.Ok("read", path);
    for (const std::string& warning : model.warnings) report.Note("read", warning);

    CheckSet(report, model, MovingAnimation, "moving", "shows it sliding along unanimated while it moves");
    CheckSet(report, model, StandingAnimation, "standing", "shows it unanimated while it stands");
    CheckBasePoint(report, model);
    CheckShape(report, model);
    CheckTextures(report, model, FolderOf(path));

    const double speed = double(model.ticksPerSecond) / (AnimationStep * DemoFramesPerSecond);
    if (std::fabs(speed - 1) > 0.01)
        report.Note("speed", std::to_string(model.ticksPerSecond) + " ticks a second: the demo plays it at " +
                                 Number(1 / speed) + " times its speed (12000 plays it in real time)");
    return report.Failed() ? 1 : 0;
}

}  // namespace character_model
