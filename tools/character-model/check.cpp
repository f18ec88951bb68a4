// check.cpp: one line per thing the demo relies on in its DxChara.x.
//
// Each line starts "ok", "FAIL" or "note", names the rule, and for a FAIL
// says what is wrong and what the demo will do about it. "note" lines are
// facts worth knowing that do not spoil the picture, and what the evidence
// cannot decide (which way is up or front), pointing at the preview.
#include "subcommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "orientation.h"
#include "output_files.h"
#include "preview.h"
#include "render/core/camera.h"
#include "files/folder_listing.h"
#include "render/core/texture_path.h"
#include "standing_shape.h"
#include "xfile/xfile_reader.h"

namespace character_model {

namespace {

// Prints each finding the moment it is made and remembers only whether one was a FAIL. The flag is
// set by the first Fail and never cleared, so later Ok lines cannot hide it, and RunCheck turns it
// into the exit status. A Note leaves the status alone: a model with notes but no FAIL still ends
// with 0.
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
        // The four-character mark keeps the rule names in one column, which is why Ok passes "ok"
        // with two spaces after it.
        std::printf("%s  %s: %s\n", mark, rule.c_str(), what.c_str());
    }
    bool failed_ = false;
};

std::string Number(double v)
{
    char buffer[32];
    // From 100 up no decimals, below that three significant digits: 123.4 prints as "123" and
    // 0.01234 as "0.0123". %.3g alone would turn 12345 into 1.23e+04.
    std::snprintf(buffer, sizeof buffer, std::fabs(v) >= 100 ? "%.0f" : "%.3g", v);
    return buffer;
}

// Whether any key of the set moves anything: a set 0 ticks long, without
// keys, or whose keys all hold one pose plays as a still picture.
std::string StillReason(const xfile::AnimationSet& set)
{
    // Counted over all four kinds of track, since a channel may hold its motion in matrices alone.
    // A set with channels but not one key counts as animating nothing.
    size_t keys = 0;
    bool changes = false;
    for (const xfile::Channel& c : set.channels) {
        keys += c.rotations.size() + c.scales.size() + c.positions.size() + c.matrices.size();
        // Every key is compared with the first of its own track, exactly and without a tolerance,
        // so the smallest difference counts as motion. Reading element 0 is fine here: the loop
        // body runs only when the track has a key.
        for (const auto& k : c.rotations)
            changes = changes || k.w != c.rotations[0].w || k.x != c.rotations[0].x || k.y != c.rotations[0].y ||
                      k.z != c.rotations[0].z;
        auto differs = [](const float* a, const float* b, int n) {
            for (int i = 0; i < n; ++i)
                if (a[i] != b[i]) return true;
            return false;
        };
        for (const auto& k : c.scales) changes = changes || differs(k.value, c.scales[0].value, 3);
        for (const auto& k : c.positions) changes = changes || differs(k.value, c.positions[0].value, 3);
        // The matrix is handed over as 16 floats in a row, starting at its first element.
        for (const auto& k : c.matrices) changes = changes || differs(&k.value.m[0][0], &c.matrices[0].value.m[0][0], 16);
    }
    // The order picks the reason given: a set without keys is reported as that, even when its
    // length is 0 too. The length is tested as "not above 0", so a NaN length ends here as well.
    if (set.channels.empty() || keys == 0) return "animates no frame";
    if (!(set.length > 0)) return "is 0 ticks long: it holds one pose";
    if (!changes) return "has keys that all hold one pose";
    // An empty string means the set does animate; CheckSet takes any other text as the end of its
    // "it ..." sentence.
    return "";
}

// Judges one set by its index. `role` goes into the rule's name, and `without` finishes the
// sentence "the demo ...", so it has to begin with a verb, as "shows it unanimated while it
// stands" does.
void CheckSet(Report& report, const xfile::ModelData& model, int index, const char* role, const char* without)
{
    const std::string rule = "set " + std::to_string(index) + " (" + role + ")";
    // The set is looked up only after this test. As size_t a negative index becomes a huge number,
    // so it is reported as missing too.
    if (size_t(index) >= model.animationSets.size()) {
        report.Fail(rule, "missing (the file has " + std::to_string(model.animationSets.size()) +
                              " sets); the demo " + without);
        return;
    }
    const xfile::AnimationSet& set = model.animationSets[size_t(index)];
    // Ticks divided by the ticks the demo advances per frame give frames, and those divided by
    // frames a second give seconds. A set of AnimationStep * DemoFramesPerSecond ticks therefore
    // lasts 1 s.
    const double seconds = set.length / AnimationStep / DemoFramesPerSecond;
    const std::string what = "\"" + set.name + "\", " + Number(set.length) + " ticks (" + Number(seconds) +
                             " s in the demo)";
    const std::string still = StillReason(set);
    if (!still.empty())
        report.Fail(rule, what + " does not animate: it " + still + "; the demo " + without);
    else
        report.Ok(rule, what);
}

// Every vertex a triangle uses weighted by bones that are there, its weights
// summing to 1. The demo scales a short sum up to 1 (a vertex whose bones are
// missing follows the others) and draws a vertex without any at the origin.
void CheckWeights(Report& report, const xfile::ModelData& model)
{
    // Weights are summed per vertex of the file, not per vertex of the mesh, because the bones
    // list file vertices while the triangles index mesh vertices. originalVertex leads from the
    // second to the first, and several mesh vertices may share one file vertex.
    size_t skinned = 0, failed = 0;
    for (const xfile::Mesh& mesh : model.meshes) {
        if (!mesh.Skinned()) continue;
        ++skinned;
        size_t fileVertices = 0;
        // The file's vertex count is taken as the highest number in use plus one: 0, 1, 1, 4 gives
        // 5 entries, and entry 3, which nothing refers to, stays unused and is skipped below.
        for (uint32_t v : mesh.originalVertex) fileVertices = std::max(fileVertices, size_t(v) + 1);
        std::vector<double> sums(fileVertices, 0.0);
        std::vector<bool> used(fileVertices, false);
        for (uint32_t i : mesh.indices)
            if (i < mesh.originalVertex.size()) used[mesh.originalVertex[i]] = true;
        for (const xfile::SkinBone& bone : mesh.bones) {
            // A bone whose frame is not in the model adds nothing, so the vertices it should move
            // come out with a short sum and are reported below.
            if (bone.frame < 0) continue;
            // Stops at the shorter of the two lists, so a bone with more vertices than weights, or
            // the reverse, is never read past its end.
            for (size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k)
                if (bone.vertices[k] < fileVertices) sums[bone.vertices[k]] += bone.weights[k];
        }
        size_t off = 0, none = 0, count = 0;
        long first = -1;
        for (size_t v = 0; v < fileVertices; ++v) {
            if (!used[v]) continue;
            ++count;
            // One hundredth either way is allowed for rounding in the file: a sum of 0.995 passes,
            // 0.98 is counted.
            if (std::fabs(sums[v] - 1) <= 0.01) continue;
            ++off;
            // Counts the vertices with no weight at all apart from the rest, because the demo
            // treats them differently. They are in `off` as well.
            none += sums[v] == 0;
            if (first < 0) first = long(v);
        }
        // Past this line at least one vertex is off, so `first` is not -1 and can index the sums
        // in the message.
        if (off == 0) continue;
        ++failed;
        report.Fail("skin weights \"" + mesh.name + "\"", std::to_string(off) + " of " + std::to_string(count) +
                              " vertices have weights that do not sum to 1 (the first: vertex " + std::to_string(first) +
                              ", " + Number(sums[size_t(first)]) + ")" +
                              (none ? "; the demo draws the " + std::to_string(none) +
                                          " without any at the origin, as spikes"
                                    : "; the demo scales them to 1, so their missing bones' part follows the others"));
    }
    // Without a skinned mesh the rule does not apply and nothing is printed for it.
    if (skinned && !failed)
        report.Ok("skin weights", "every vertex's weights sum to 1 (" + std::to_string(skinned) +
                                      (skinned == 1 ? " skinned mesh)" : " skinned meshes)"));
}

// Finds BasePoint by name, then asks for each skinned bone whether that frame is above it. Pinning
// a frame can only hold what hangs below it, so one bone elsewhere in the hierarchy is enough for
// a FAIL, and the message names every such bone.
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
            // Each name is listed once, though several meshes may use the bone. The search
            // includes the quotes, so "Arm" is not taken as already listed because "LeftArm" is.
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

// What the demo's camera sees of a box: false when any corner is outside.
bool InView(const Extent& e)
{
    // Has to match the demo's own camera, or the verdict means nothing: a field of view of 60
    // degrees (pi / 3), a 4:3 picture, and the demo's near and far distances, position and target.
    const glm::mat4 viewProjection =
        render::PerspectiveFovLH(3.14159265f / 3, 640.0f / 480.0f, DemoNear, DemoFar) *
        render::LookAtLH({DemoCamera.x, DemoCamera.y, DemoCamera.z},
                         {DemoCameraTarget.x, DemoCameraTarget.y, DemoCameraTarget.z});
    // The three bits of `corner` choose max or min for x, y and z: 5 is binary 101, so max x, min
    // y, max z. The eight corners are enough, because the visible volume is convex: when all of
    // them are in it, so is the whole box.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p(corner & 1 ? e.max.x : e.min.x, corner & 2 ? e.max.y : e.min.y,
                          corner & 4 ? e.max.z : e.min.z, 1);
        const glm::vec4 clip = viewProjection * p;
        // A corner behind the camera has a w of 0 or less and must be turned down first, since the
        // comparisons with w only make sense for a positive one.
        if (!(clip.w > 0) || std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w || std::fabs(clip.z) > clip.w)
            return false;
    }
    return true;
}

// The box turned a quarter turn `quarters` times about Y, as the demo turns the figure to run.
Extent Turned(const Extent& e, int quarters)
{
    Extent t = e;
    for (int q = 0; q < quarters; ++q) {
        // The copy is needed: x takes the old z range and z the old x range, and writing in place
        // would lose one of them.
        const Extent was = t;
        t.min.x = was.min.z, t.max.x = was.max.z;
        // One turn sends (x, z) to (z, -x), and the minus sign swaps the ends. A box with x from 1
        // to 2 and z from 3 to 4 becomes x from 3 to 4 and z from -2 to -1. Height is untouched.
        t.min.z = -was.max.x, t.max.z = -was.min.x;
    }
    return t;
}

// Takes two boxes from the model, one of the standing pose and one grown over the whole moving
// set, and judges size, place and view by them. Upright and front come from estimates on the model
// itself, winding and flatness from the standing triangles. The checks do not stop at a FAIL, so
// one run shows everything that is wrong.
void CheckShape(Report& report, const xfile::ModelData& model)
{
    const std::vector<PosedTriangle> triangles = PoseStanding(model);
    const Extent extent = ExtentOf(triangles);
    // The one early return: without triangles there is no box, and each check below would measure
    // nothing.
    if (extent.empty) {
        report.Fail("shape", "no triangles to draw; the demo shows an empty grey window");
        return;
    }
    const Vec3 size = extent.Size();
    const double height = size.y;

    const Upright upright = JudgeUpright(model);
    if (upright.verdict == Verdict::Good)
        report.Ok("upright", upright.how);
    else if (upright.verdict == Verdict::Bad)
        report.Fail("upright", upright.how + "; the demo shows it so");
    else
        report.Note("upright", "cannot tell: " + upright.how + "; look at the preview (check FILE --preview "
                               "OUT.png) and import with --up if it does not stand");

    // A quarter either way of the intended height is accepted, both limits included. For an
    // intended 100 units that is 75 to 125.
    if (height < 0.75 * IntendedHeight || height > 1.25 * IntendedHeight)
        report.Fail("height", Number(height) + " units tall, about " + Number(IntendedHeight) +
                                  " expected; the demo's camera shows it " +
                                  (height < 0.75 * IntendedHeight ? "small" : "too large"));
    else
        report.Ok("height", Number(height) + " units tall");

    // The moving set as the demo plays it: BasePoint pinned, so travel put
    // there runs in place; sampled over its whole length.
    Poser poser(model);
    const float length = poser.Length(MovingAnimation);
    // Starts as the standing box and only grows, so it holds the standing pose too. When the
    // moving set has no length the loop does not run and this stays the standing box.
    Extent running = extent;
    double lowest = extent.min.y;
    constexpr int Samples = 24;
    for (int i = 0; i <= Samples && length > 0; ++i) {
        // 25 poses, i from 0 to 24, so both the first and the last moment are looked at; i = 12 is
        // the middle of the set.
        const Extent e = ExtentOf(poser.At(MovingAnimation, length * float(i) / Samples, true));
        if (e.empty) continue;
        lowest = std::fmin(lowest, e.min.y);
        running.min = {std::fmin(running.min.x, e.min.x), std::fmin(running.min.y, e.min.y), std::fmin(running.min.z, e.min.z)};
        running.max = {std::fmax(running.max.x, e.max.x), std::fmax(running.max.y, e.max.y), std::fmax(running.max.z, e.max.z)};
    }

    // 3 % of the height, but at least 1 unit: a figure 200 tall may be 6 units off the ground, one
    // 20 tall may be 1 off rather than 0.6.
    const double tolerance = std::fmax(0.03 * height, 1.0);
    if (std::fabs(extent.min.y) > tolerance)
        report.Fail("on the ground", "its lowest point is at y = " + Number(extent.min.y) + "; the demo shows it " +
                                         (extent.min.y > 0 ? "floating above" : "sunk into") + " the ground");
    else
        report.Ok("on the ground", "feet at y = " + Number(extent.min.y));
    // Only a note, since a foot dipping under the ground for part of the run does not spoil the
    // picture as a wrong standing height does.
    if (lowest < -tolerance)
        report.Note("on the ground", "while it runs, parts of it reach y = " + Number(lowest) +
                                         ", below the ground the demo shows it on");

    // The middle of the box's footprint; height plays no part, because turning about Y leaves it
    // as it is.
    const double cx = (extent.min.x + extent.max.x) / 2, cz = (extent.min.z + extent.max.z) / 2;
    // For a figure 200 units tall the middle may be 30 units from the origin. The floor of 1 keeps
    // the limit from shrinking to nothing for a model lying flat.
    if (std::hypot(cx, cz) > 0.15 * std::fmax(height, 1.0))
        report.Fail("at the origin", "its middle is at x = " + Number(cx) + ", z = " + Number(cz) +
                                         "; the demo turns it about the origin, so it swings round when it turns");
    else
        report.Ok("at the origin", "its middle at x = " + Number(cx) + ", z = " + Number(cz));

    // Inside the demo's view where it starts, standing and running each way.
    bool inside = InView(extent);
    // The running box is tested in all four facings, the standing one only as it starts. Once one
    // fails, `inside` stays false.
    for (int quarters = 0; quarters < 4; ++quarters) inside = inside && InView(Turned(running, quarters));
    if (inside) {
        report.Ok("in view", "all of it inside the demo's view at the start, standing and running each way");
    } else {
        const double rx = (running.min.x + running.max.x) / 2, rz = (running.min.z + running.max.z) / 2;
        // The longest side of the box that holds the whole run.
        const double reach = std::fmax(std::fmax(running.max.x - running.min.x, running.max.z - running.min.z),
                                       running.max.y - running.min.y);
        std::string why;
        // Looks for travel first, because it would also push the figure out of the view and is the
        // cause worth naming. For a height of 100, a run box 250 across, or one centred 120 from
        // the origin, counts as travel; a run in place stays near the figure's own size.
        if (reach > 2 * std::fmax(height, 1.0) || std::hypot(rx, rz) > std::fmax(height, 1.0))
            why = "its moving set carries it " + Number(reach) + " units across, which BasePoint's pinning does not "
                  "hold (its travel is not on BasePoint)";
        else if (!InView(extent))
            why = "part of it is outside the view where it stands";
        else
            why = "part of it leaves the view while it runs";
        report.Fail("in view", why + "; the demo cuts it off");
    }

    const FrontEstimate front = EstimateFrontOfCharacter(model);
    if (front.facing == Facing::MinusZ)
        report.Ok("front", "along -Z (" + front.how + ")");
    else if (front.facing == Facing::Unknown)
        report.Note("front", "cannot tell: " + front.how + "; look at the preview (check FILE --preview OUT.png) "
                             "and import with --front if it does not face its run");
    else
        report.Fail("front", std::string("along ") + FacingName(front.facing) + " (" + front.how +
                                 "), not -Z; the demo shows it " +
                                 (front.facing == Facing::PlusZ ? "with its back to the camera, running backwards"
                                                                : "side on, running sideways"));

    // `clockwise` is the share of the triangles' area that is wound clockwise. At half or more the
    // model passes; at 0.2 the FAIL says 80 % is counter-clockwise. With nothing to judge by it is
    // reported as ok, since a FAIL would need evidence.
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
    if (IsFlatOneSided(triangles))
        report.Note("one-sided", "a flat figure drawn from the front only: turned away it is culled, side on it "
                                 "is edge on, and either way it vanishes (import with --two-sided draws its back)");
}

void CheckTextures(Report& report, const xfile::ModelData& model, const std::string& path)
{
    const std::string folder = FolderOf(path);
    std::vector<std::string> seen;
    for (const xfile::Mesh& mesh : model.meshes)
        for (const xfile::Material& material : mesh.materials) {
            // A material without a texture name is simply untextured, which is nothing to report.
            if (material.texture.empty()) continue;
            bool again = false;
            // One line per name, however many materials share it. Names are compared as written,
            // so two spellings of one file get a line each.
            for (const std::string& s : seen) again = again || s == material.texture;
            if (again) continue;
            seen.push_back(material.texture);
            const render::TextureLookup lookup = render::FindTexture(folder, material.texture, files::ListFolder);
            const std::string rule = "texture \"" + lookup.readable + "\"";
            // The order of the cases matters: a name that led to no place to look has nothing to
            // show in a "looked for at" message, and a name that leads back to the model file has
            // been found, so it would otherwise pass as ok.
            if (lookup.tried.empty())
                report.Fail(rule, "names no file; the demo draws it untextured");
            else if (!lookup.path.empty() && SameFile(lookup.path, path))
                report.Fail(rule, "names the model file itself; the demo draws it untextured");
            else if (lookup.path.empty())
                report.Fail(rule, "not found (looked for at " + lookup.tried + "); the demo draws it untextured");
            else
                report.Ok(rule, "found at " + lookup.path);
        }
    if (seen.empty()) report.Ok("textures", "none used");
}

}  // namespace

// Everything up to and including the last slash of either kind, so a file name can be put straight
// after it: "a/b/c.x" gives "a/b/", and "c.x" gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads the model, then runs every check on it, each printing its own lines through the one
// Report. The result is the exit status: 1 after any FAIL, a failed preview included, otherwise 0.
int RunCheck(const std::string& path, const std::string& preview)
{
    Report report;
    xfile::ModelData model;
    std::string error;
    // Nothing else can be judged without the model, so this is the only failure that ends the run
    // early.
    if (!xfile::ReadFile(path, model, error)) {
        report.Fail("read", error + "; the demo shows an empty grey window");
        return 1;
    }
    report.Ok("read", path);
    for (const std::string& warning : model.warnings) report.Note("read", warning);

    CheckSet(report, model, MovingAnimation, "moving", "shows it sliding along unanimated while it moves");
    CheckSet(report, model, StandingAnimation, "standing", "shows it unanimated while it stands");
    CheckBasePoint(report, model);
    CheckWeights(report, model);
    CheckShape(report, model);
    CheckTextures(report, model, path);

    // The file's own rate against the ticks the demo plays in a second. A file meant for 24000
    // ticks a second, played at 12000, gives 2, and the note prints the inverse: 0.5 times its
    // speed.
    const double speed = double(model.ticksPerSecond) / (AnimationStep * DemoFramesPerSecond);
    if (std::fabs(speed - 1) > 0.01)
        report.Note("speed", std::to_string(model.ticksPerSecond) + " ticks a second: the demo plays it at " +
                                 Number(1 / speed) + " times its speed (12000 plays it in real time)");
    if (!preview.empty()) {
        double seconds = 0;
        // Puts out the lines printed so far before the drawing starts, so they are not held back
        // in the buffer while it runs or lost if it goes wrong.
        std::fflush(stdout);
        if (WritePreview(path, preview, error, seconds))
            report.Note("preview", preview + " (drawn in " + Number(seconds) + " s)");
        else
            report.Fail("preview", error);
    }
    return report.Failed() ? 1 : 0;
}

}  // namespace character_model
