// character-model check on small figures that each break one rule the demo
// relies on: the report must name that rule (and, where the fault is
// alone, no other) and the exit status must say whether the demo shows the
// figure as intended.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "xfile/model_data.h"
#include "xwriter.h"

namespace {

using tooltest::RuleLines;
using tooltest::RunTool;

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// An axis-aligned box, 4 vertices a side with the side's normal, each
// triangle wound so that cross(p1 - p0, p2 - p0) points out (clockwise seen
// from outside, as the demo wants).
void AddBox(xfile::Mesh& mesh, Vec3 lo, Vec3 hi)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t first = uint32_t(mesh.positions.size());
            for (int corner = 0; corner < 4; ++corner) {
                float p[3];
                p[axis] = side ? (&hi.x)[axis] : (&lo.x)[axis];
                p[u] = (corner == 1 || corner == 2) ? (&hi.x)[u] : (&lo.x)[u];
                p[v] = corner >= 2 ? (&hi.x)[v] : (&lo.x)[v];
                mesh.positions.push_back({p[0], p[1], p[2]});
                mesh.normals.push_back({n[0], n[1], n[2]});
                mesh.uvs.push_back(corner == 1 || corner == 2 ? 1.0f : 0.0f);
                mesh.uvs.push_back(corner >= 2 ? 1.0f : 0.0f);
            }
            // (u, v) corners go round counter-clockwise about +axis, so the
            // cross product of the first edges points along +axis.
            const uint32_t order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
            for (uint32_t k : order[side]) mesh.indices.push_back(first + k);
        }
}

// The intact figure: 800 tall, feet on y = 0 at the origin, a foot reaching
// out 100 units to the front (-Z) and none behind, skinned to one bone under
// BasePoint, five animation sets at the demo's 12000 ticks a second, a
// texture beside it.
xfile::ModelData Figure()
{
    xfile::ModelData model;
    model.frames.push_back({"BasePoint", -1, Identity()});
    model.frames.push_back({"Body", 0, Identity()});

    xfile::Mesh mesh;
    mesh.name = "Figure";
    mesh.frame = 0;
    AddBox(mesh, {-100, 60, -60}, {100, 800, 60});  // body
    AddBox(mesh, {-80, 0, -160}, {80, 60, 60});     // feet, toes to the front
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) mesh.originalVertex.push_back(i);
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t) {
        mesh.triangleMaterial.push_back(0);
        mesh.triangleFace.push_back(uint32_t(t));
    }
    xfile::Material material;
    material.texture = "figure.png";
    mesh.materials.push_back(material);
    xfile::SkinBone bone;
    bone.frameName = "Body";
    bone.frame = 1;
    bone.offset = Identity();
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        bone.vertices.push_back(i);
        bone.weights.push_back(1);
    }
    mesh.bones.push_back(bone);
    model.meshes.push_back(mesh);

    for (const char* name : {"Walk", "Run", "Jump", "Wave", "Stand"}) {
        xfile::AnimationSet set;
        set.name = name;
        xfile::Channel sway;
        sway.frame = 1;
        sway.rotations.push_back({0, 1, 0, 0, 0});
        sway.rotations.push_back({2400, std::cos(0.05f), 0, std::sin(0.05f), 0});
        set.channels.push_back(sway);
        set.length = 2400;
        model.animationSets.push_back(set);
    }
    model.ticksPerSecond = 12000;
    model.ticksPerSecondGiven = true;
    return model;
}

// Every vertex and normal of the figure moved by f (its one bone has an
// identity offset, so this moves the figure as drawn).
void MapPoints(xfile::ModelData& model, const std::function<Vec3(Vec3)>& f, bool normalsToo)
{
    for (xfile::Mesh& mesh : model.meshes) {
        for (Vec3& p : mesh.positions) p = f(p);
        if (normalsToo)
            for (Vec3& n : mesh.normals) n = f(n);
    }
}

// The moving set's travel on `frame`: from where it stands to `to` over the set.
void Travel(xfile::ModelData& m, int frame, Vec3 to)
{
    xfile::Channel channel;
    channel.frame = frame;
    const Matrix& rest = m.frames[size_t(frame)].local;
    const Vec3 at = {rest.m[3][0], rest.m[3][1], rest.m[3][2]};
    channel.positions.push_back({0, {at.x, at.y, at.z}});
    channel.positions.push_back({2400, {at.x + to.x, at.y + to.y, at.z + to.z}});
    m.animationSets[1].channels.push_back(channel);
}

struct CheckCase {
    const char* name;
    std::function<void(xfile::ModelData&)> breakIt;
    const char* rule;   // the rule the report must fail ("" for none)
    const char* says;   // a piece of what it must say about it
    bool alone;         // no other rule may fail
    const char* mark = "FAIL";  // or "note": said, but the demo shows it as intended
    const char* file = "";      // the file's own name, when the case needs to know it
};

const CheckCase Cases[] = {
    {"intact", [](xfile::ModelData&) {}, "", "", true},
    {"no set 4", [](xfile::ModelData& m) { m.animationSets.resize(4); }, "set 4 (standing)", "missing", true},
    {"a moving set that animates nothing", [](xfile::ModelData& m) { m.animationSets[1].channels.clear(); },
     "set 1 (moving)", "animates no frame", true},
    {"no BasePoint", [](xfile::ModelData& m) { m.frames[0].name = "Root"; }, "BasePoint", "no frame named", true},
    {"BasePoint beside the skeleton, not above it", [](xfile::ModelData& m) { m.frames[1].parent = -1; },
     "BasePoint", "not above the skinned bones \"Body\"", true},
    {"lying on its back",  // made with Z up: its head along +Z, its front up
     [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{p.x, -p.z, p.y}; }, true); }, "upright",
     "lies down", false},
    {"facing +Z", [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{-p.x, p.y, -p.z}; }, true); },
     "front", "along +z", true},
    {"counter-clockwise fronts",
     [](xfile::ModelData& m) {
         for (size_t t = 0; t < m.meshes[0].indices.size(); t += 3)
             std::swap(m.meshes[0].indices[t + 1], m.meshes[0].indices[t + 2]);
     },
     "winding", "counter-clockwise", true},
    {"missing texture", [](xfile::ModelData& m) { m.meshes[0].materials[0].texture = "gone.png"; },
     "texture \"gone.png\"", "not found", true},
    {"texture named the Windows way",  // found by its base name, ignoring case
     [](xfile::ModelData& m) { m.meshes[0].materials[0].texture = "C:\\Art\\Textures\\FIGURE.PNG"; }, "", "", true},
    {"ten times too small", [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{p.x / 10, p.y / 10, p.z / 10}; }, false); },
     "height", "80 units tall", true},
    {"floating", [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{p.x, p.y + 300, p.z}; }, false); },
     "on the ground", "floating", true},
    {"off to the side", [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{p.x + 500, p.y, p.z}; }, false); },
     "at the origin", "x = 500", true},
    {"playing fast (4800 ticks a second): a note, not a fault", [](xfile::ModelData& m) { m.ticksPerSecond = 4800; },
     "", "", true},
    {"sunk into the ground", [](xfile::ModelData& m) { MapPoints(m, [](Vec3 p) { return Vec3{p.x, p.y - 300, p.z}; }, false); },
     "on the ground", "sunk into", true},
    {"a moving set 0 ticks long",
     [](xfile::ModelData& m) {
         m.animationSets[1].channels[0].rotations.resize(1);
         m.animationSets[1].length = 0;
     },
     "set 1 (moving)", "does not animate: it is 0 ticks long", true},
    {"a standing set whose keys all hold one pose",
     [](xfile::ModelData& m) { m.animationSets[4].channels[0].rotations[1] = {2400, 1, 0, 0, 0}; },
     "set 4 (standing)", "does not animate: it has keys that all hold one pose", true},
    {"a bone naming no frame holds half of every weight",
     [](xfile::ModelData& m) {
         xfile::SkinBone gone = m.meshes[0].bones[0];
         gone.frameName = "Knee";
         for (float& w : gone.weights) w = 0.5f;
         m.meshes[0].bones[0].weights = gone.weights;
         m.meshes[0].bones.push_back(gone);
     },
     "skin weights \"Figure\"", "48 of 48 vertices have weights that do not sum to 1 (the first: vertex 0, 0.5)",
     true},
    {"a texture that is the model file itself",
     [](xfile::ModelData& m) { m.meshes[0].materials[0].texture = "self.x"; }, "texture \"self.x\"",
     "names the model file itself", true, "FAIL", "self.x"},
    {"travel left below BasePoint, which pinning does not hold",
     [](xfile::ModelData& m) { Travel(m, 1, {0, 0, -3000}); }, "in view", "its moving set carries it", true},
    {"a run that rises: made with another axis up",
     [](xfile::ModelData& m) { Travel(m, 0, {0, 3000, 0}); }, "upright", "travels 3000 units up", false},
    {"a four-legged figure, longer than tall, running along its length toward -Z",
     [](xfile::ModelData& m) {
         MapPoints(m, [](Vec3 p) { return Vec3{p.x, p.y, p.z * 6 + 300}; }, false);  // 1320 long, 800 tall
         Travel(m, 0, {0, 0, -1500});
     },
     "", "", true},
    {"alike from the front and the back: a note pointing at the preview",
     [](xfile::ModelData& m) {
         MapPoints(m, [](Vec3 p) { return p.y < 61 ? Vec3{p.x, p.y, p.z < 0 ? -110.0f : 110.0f} : p; }, false);
     },
     "front", "cannot tell", true, "note"},
};

TEST(CharacterModelCheck, NamesEachBrokenRuleAndFailsOnlyThen)
{
    const std::string folder = tooltest::MakeFolder("check");
    const unsigned char pixels[4 * 4] = {200, 60, 60, 255, 60, 200, 60, 255, 60, 60, 200, 255, 200, 200, 60, 255};
    ASSERT_TRUE(stbi_write_png((folder + "/figure.png").c_str(), 2, 2, 4, pixels, 8));
    int n = 0;
    for (const CheckCase& c : Cases) {
        SCOPED_TRACE(c.name);
        xfile::ModelData model = Figure();
        c.breakIt(model);
        const std::string path = folder + "/" + (*c.file ? std::string(c.file) : "figure" + std::to_string(n++) + ".x");
        std::string error;
        ASSERT_TRUE(xwriter::WriteFile(model, xwriter::Encoding::Text, path, error)) << error;

        const tooltest::ToolRun run = RunTool({"check", path});
        const std::vector<tooltest::RuleLine> lines = RuleLines(run.output);
        ASSERT_GE(lines.size(), 12u) << run.output;
        const bool fails = *c.rule && std::string(c.mark) == "FAIL";
        EXPECT_EQ(run.status, fails ? 1 : 0) << run.output;
        bool named = false;
        for (const tooltest::RuleLine& line : lines) {
            if (line.rule == c.rule && line.mark == c.mark) {
                named = true;
                EXPECT_NE(line.says.find(c.says), std::string::npos) << run.output;
            } else if (c.alone) {
                EXPECT_NE(line.mark, "FAIL") << run.output;
            }
        }
        if (*c.rule) {
            EXPECT_TRUE(named) << "no " << c.mark << " line for " << c.rule << ":\n" << run.output;
        }
    }
}

TEST(CharacterModelCheck, SaysWhereATextureWasFoundAndWhenAFileCannotBeRead)
{
    const std::string folder = tooltest::MakeFolder("check-found");
    const unsigned char pixel[4] = {255, 255, 255, 255};
    ASSERT_TRUE(stbi_write_png((folder + "/Figure.PNG").c_str(), 1, 1, 4, pixel, 4));
    std::string error;
    ASSERT_TRUE(xwriter::WriteFile(Figure(), xwriter::Encoding::Text, folder + "/figure.x", error)) << error;
    tooltest::ToolRun run = RunTool({"check", folder + "/figure.x"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok    front: along -Z (where the feet point)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ok    texture \"figure.png\": found at " + folder + "/Figure.PNG"), std::string::npos)
        << run.output;

    std::FILE* bad = std::fopen((folder + "/bad.x").c_str(), "wb");
    ASSERT_TRUE(bad);
    std::fputs("xof 0303txt 0032\nFrame {", bad);
    std::fclose(bad);
    run = RunTool({"check", folder + "/bad.x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("FAIL  read: " + folder + "/bad.x: ", 0), 0u) << run.output;
}

}  // namespace

namespace {

TEST(CharacterModelInfo, ShowsTheTreeTheMeshesAndTheSetsInFileOrder)
{
    const tooltest::ToolRun run = RunTool({"info", BUNDLED_CHARACTER});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* expected : {
             "frames: 18\n  \"BasePoint\"\n    \"Hips\"\n      \"Spine\"\n",
             "0 \"Body\" on frame \"BasePoint\": 4075 vertices, 8032 faces (8032 triangles), 17 bones, 10 materials",
             "animation sets: 5, 12000 ticks a second\n",
             "  1 \"Run\": 18 frames animated, keys 0-8000 (41 key times), 8000 ticks, 0.667 s at its own rate, "
             "0.667 s in the demo  <- moving\n",
             "  4 \"Stand\": 18 frames animated, keys 0-48000 (241 key times), 48000 ticks, 4.000 s at its own rate, "
             "4.000 s in the demo  <- standing\n",
         })
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\nin:\n" << run.output;
}

}  // namespace
