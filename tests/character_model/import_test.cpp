// character-model import on Debian's skinned, animated test models (glTF,
// FBX, Collada) and on the bundled character read back through Assimp: the
// result passes check, and the library draws it as the demo would, standing
// on the ground, 800 tall, inside the view, its front toward the camera, and
// its moving animation moves it.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pixel_support.h"
#include "standing_shape.h"
#include "tool_runner.h"
#include "xfile/xfile_reader.h"

namespace {

using pixeltest::Frame;
using pixeltest::IsBackground;
using pixeltest::Rgb;
using tooltest::RunTool;

// How a picture shows which way the model faces.
enum class FrontCue {
    None,        // a box, a cylinder, a bar: alike from the front and the back
    BackCulled,  // a flat figure: seen from behind it is culled away entirely
    ChestPanel,  // the bundled character: a yellow panel on its chest, none on its back
};

struct ImportCase {
    const char* name;
    std::string source;
    std::vector<std::string> options;
    FrontCue cue;
    bool textured = false;  // its red, green and blue texels show
};

const std::string Models = "/usr/share/assimp/models/";

const std::vector<ImportCase>& Cases()
{
    static const std::vector<ImportCase> cases = {
        {"simple_skin", Models + "glTF2/simple_skin/simple_skin.gltf", {}, FrontCue::BackCulled},
        // A long bar along its X axis with a chain of bones in it: stood on its end.
        {"animation_with_skeleton", Models + "FBX/animation_with_skeleton.fbx", {"--up", "+x"}, FrontCue::None},
        {"huesitos", Models + "FBX/huesitos.fbx", {}, FrontCue::None},
        {"box_nested_animation", Models + "Collada/box_nested_animation.dae", {}, FrontCue::None},
        // Ours (make_fixtures.py): a textured banner, the image inside the
        // file, or beside it under another case and a URI's %20 for a space.
        {"banner_embedded", CHARACTER_MODEL_FIXTURES "/banner_embedded.gltf", {}, FrontCue::BackCulled, true},
        {"banner_external", CHARACTER_MODEL_FIXTURES "/banner_external.gltf", {}, FrontCue::BackCulled, true},
        {"bundled", BUNDLED_CHARACTER, {"--moving", "Run", "--standing", "Stand"}, FrontCue::ChestPanel},
        // A game's player, its clips cut from one timeline (clips_test.cpp).
        {"player", CHARACTER_MODEL_FIXTURES "/player.b3d",
         {"--clip", "walk=0:21-40", "--moving", "walk", "--standing", "0:1-20"}, FrontCue::None},
        // Four-legged, made with Z up: told so, it is upright though longer than tall.
        {"quadruped", CHARACTER_MODEL_FIXTURES "/quadruped.gltf", {"--up", "+z", "--front", "+y"}, FrontCue::None},
        {"Testwuson", Models + "X/Testwuson.X", {"--moving", "Wuson_Run", "--standing", "Wuson_Walk"}, FrontCue::None},
        // Its skin names two bones it lacks: their weight goes to the others.
        {"anim_test", Models + "X/anim_test.x", {}, FrontCue::None},
        // Assimp's stick figure of a motion capture, wound the other way round.
        {"Boxing_Toes", Models + "BVH/Boxing_Toes.bvh", {}, FrontCue::None},
    };
    return cases;
}

// Imports a case into a folder of its own; the DxChara.x written, "" on failure.
std::string Import(const ImportCase& c)
{
    const std::string out = tooltest::MakeFolder("import-" + std::string(c.name)) + "/DxChara.x";
    std::vector<std::string> args = {"import", c.source, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const tooltest::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0 ? out : std::string();
}

TEST(CharacterModelImport, EachTestModelBecomesADxCharaThatCheckPasses)
{
    for (const ImportCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string out = Import(c);
        ASSERT_FALSE(out.empty());
        const tooltest::ToolRun check = RunTool({"check", out});
        EXPECT_EQ(check.status, 0) << check.output;
        xfile::ModelData model;
        std::string error;
        ASSERT_TRUE(xfile::ReadFile(out, model, error)) << error;
        EXPECT_GE(model.animationSets.size(), 5u);
        EXPECT_EQ(model.ticksPerSecond, 12000u);
        for (const xfile::Mesh& mesh : model.meshes) EXPECT_TRUE(mesh.Skinned()) << "skinned, as its source";
    }
}

// The notes that say what import changed for the faults these files bring.
TEST(CharacterModelImport, SaysWhatItRepairedAndCheckFindsNothingLeft)
{
    const struct {
        const char* name;
        const char* says;
        const char* checked;
    } cases[] = {
        {"anim_test", "2 bones naming no node (\"joint3\", \"joint4\") left out; the weights of 269 vertices of 485 "
                      "did not sum to 1, 268 scaled to 1, 1 with none now follow its frame",
         "ok    skin weights: every vertex's weights sum to 1"},
        {"Boxing_Toes", "its front faces were wound counter-clockwise (100 % of its area, against the vertex normals); "
                        "turned round",
         "ok    winding: front faces clockwise (100 %"},
        {"simple_skin", "one-sided: a flat figure, which vanishes when it turns its back; --two-sided draws its back too",
         "note  one-sided: a flat figure drawn from the front only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportCase& imported = *std::find_if(Cases().begin(), Cases().end(),
                                                   [&](const ImportCase& i) { return std::string(i.name) == c.name; });
        const std::string out = tooltest::MakeFolder("import-notes") + "/DxChara.x";
        std::vector<std::string> args = {"import", imported.source, out};
        args.insert(args.end(), imported.options.begin(), imported.options.end());
        const tooltest::ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.checked), std::string::npos) << run.output;
    }
}

// A quadruped made with Z up, imported as if Y were up, stands on its tail:
// its walk then climbs, which check calls out (shape alone said "upright").
TEST(CharacterModelImport, AQuadrupedOnItsTailFailsByItsTravel)
{
    const std::string out = tooltest::MakeFolder("import-tail") + "/DxChara.x";
    const tooltest::ToolRun run = RunTool({"import", CHARACTER_MODEL_FIXTURES "/quadruped.gltf", out});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("FAIL  upright: its moving set travels 600 units up but 0 along the ground"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("note  front: cannot tell"), std::string::npos) << run.output;
}

TEST(CharacterModelImport, TellsWhichAnimationsThereAreWhenNoneIsChosen)
{
    const std::string out = tooltest::MakeFolder("import-unchosen") + "/DxChara.x";
    const tooltest::ToolRun run = RunTool({"import", BUNDLED_CHARACTER, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("give --moving and --standing"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("4 \"Stand\""), std::string::npos) << run.output;
}

// --front says which way the model faces in its own file: the truth (glTF
// faces +Z) gives what the mesh told, a wrong answer turns it wrong, and
// check says so.
TEST(CharacterModelImport, TheFrontOptionTurnsTheModel)
{
    const struct {
        const char* front;
        int status;
        const char* says;
    } cases[] = {
        {"+z", 0, "ok    front: along -Z"},
        {"-z", 1, "FAIL  front: along +z"},
        {"+x", 1, "FAIL  front: along -x"},  // its true front, +Z, turned a quarter the other way
        {"-y", 1, "--front -y points up or down once --up +y is applied"},
        {"up", 2, "--front must be auto, -z, +z, -x, +x, -y or +y, not up"},
    };
    const std::string source = Cases().front().source;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front);
        const std::string out = tooltest::MakeFolder("import-front") + "/DxChara.x";
        const tooltest::ToolRun run = RunTool({"import", source, out, "--front", c.front});
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// The bundled character, out through Assimp (which makes it right-handed)
// and back through the importer: every pose of its run is the original's,
// scaled to 800 tall and centred, so axes, rotation keys, skinning and key
// times all survived.
TEST(CharacterModelImport, TheBundledCharacterComesBackPoseForPose)
{
    const ImportCase& bundled = *std::find_if(Cases().begin(), Cases().end(),
                                              [](const ImportCase& c) { return std::string(c.name) == "bundled"; });
    const std::string path = Import(bundled);
    ASSERT_FALSE(path.empty());
    xfile::ModelData original, imported;
    std::string error;
    ASSERT_TRUE(xfile::ReadFile(BUNDLED_CHARACTER, original, error)) << error;
    ASSERT_TRUE(xfile::ReadFile(path, imported, error)) << error;
    ASSERT_EQ(imported.animationSets[1].name, "Run");
    ASSERT_EQ(imported.animationSets[1].length, original.animationSets[1].length);

    const character_model::Extent stand = character_model::ExtentOf(character_model::PoseStanding(original));
    const float scale = 800 / stand.Size().y;
    const Vec3 shift = {-(stand.min.x + stand.max.x) / 2 * scale, -stand.min.y * scale,
                        -(stand.min.z + stand.max.z) / 2 * scale};
    for (float time : {0.0f, 1000.0f, 2600.0f, 4000.0f, 6200.0f}) {
        SCOPED_TRACE(time);
        const character_model::Extent a = character_model::ExtentOf(character_model::PoseAt(original, 1, time));
        const character_model::Extent b = character_model::ExtentOf(character_model::PoseAt(imported, 1, time));
        const float tolerance = 0.05f;  // units of an 800-unit figure
        EXPECT_NEAR(b.min.x, a.min.x * scale + shift.x, tolerance);
        EXPECT_NEAR(b.max.x, a.max.x * scale + shift.x, tolerance);
        EXPECT_NEAR(b.min.y, a.min.y * scale + shift.y, tolerance);
        EXPECT_NEAR(b.max.y, a.max.y * scale + shift.y, tolerance);
        EXPECT_NEAR(b.min.z, a.min.z * scale + shift.z, tolerance);
        EXPECT_NEAR(b.max.z, a.max.z * scale + shift.z, tolerance);
    }
}

class ImportedModelDrawn : public pixeltest::PixelTest {
protected:
    bool IsPanelYellow(Rgb c) { return c.r > 150 && c.g > 110 && c.b < 100 && c.r - c.b > 90; }

    // Draws the model as the demo's first frame would, turned by `facing` radians.
    Frame Draw(const std::string& label, int model, float facing)
    {
        return Render(label, [&] {
            SetModelRotation(model, {0, facing, 0});
            SetModelPosition(model, {0, 0, 0});
            DrawModel(model);
        });
    }
};

TEST_F(ImportedModelDrawn, StandsOnTheGroundInViewFacingTheCameraAndMoves)
{
    for (const ImportCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Import(c);
        ASSERT_FALSE(path.empty());
        xfile::ModelData data;
        std::string error;
        ASSERT_TRUE(xfile::ReadFile(path, data, error)) << error;
        const character_model::Extent extent = character_model::ExtentOf(character_model::PoseStanding(data));

        // Start-up as the demo does it: the standing set at time 0, BasePoint pinned there.
        const int model = LoadModel(path.c_str());
        ASSERT_GE(model, 0);
        const int standing = AttachAnimation(model, 4, AnimationSourceSelf, true);
        ASSERT_GE(standing, 0);
        ASSERT_EQ(SetAnimationTime(model, standing, 0), 0);
        const int basePoint = FindFrame(model, "BasePoint");
        ASSERT_GE(basePoint, 0);
        ASSERT_EQ(SetFrameUserMatrix(model, basePoint, GetFrameLocalMatrix(model, basePoint)), 0);

        const Frame front = Draw(std::string(c.name) + "-front", model, 0);
        const pixeltest::Blob figure = FindBlob(front, [](Rgb p) { return !IsBackground(p); });
        ASSERT_GT(figure.count, 300) << "drawn";
        EXPECT_GT(figure.left, 0);
        EXPECT_LT(figure.right, front.width - 1);
        EXPECT_GT(figure.top, 0);
        EXPECT_LT(figure.bottom, front.height - 1) << "inside the view";
        // Rows depend on height and depth only (the camera has no roll): the
        // feet on y = 0 and the top at 800, somewhere between the model's
        // nearest and farthest depth.
        const float slack = 2.5f;
        EXPECT_GE(figure.bottom, Project({0, 0, extent.max.z}).y - slack) << "on the ground";
        EXPECT_LE(figure.bottom, Project({0, 0, extent.min.z}).y + slack) << "on the ground";
        EXPECT_GE(figure.top, Project({0, 800, extent.max.z}).y - slack) << "800 tall";
        EXPECT_LE(figure.top, Project({0, 800, extent.min.z}).y + slack) << "800 tall";

        if (c.textured) {  // red and green texels on top, blue below red, the image the right way round
            const pixeltest::Blob red = FindBlob(front, [](Rgb p) { return p.r > 100 && p.g < 60 && p.b < 60; });
            const pixeltest::Blob green = FindBlob(front, [](Rgb p) { return p.g > 100 && p.r < 60 && p.b < 60; });
            const pixeltest::Blob blue = FindBlob(front, [](Rgb p) { return p.b > 100 && p.r < 60 && p.g < 60; });
            EXPECT_GT(red.count, 50);
            EXPECT_GT(green.count, 50);
            EXPECT_GT(blue.count, 50);
            EXPECT_LT(red.x, green.x);
            EXPECT_LT(red.y, blue.y);
        }

        const Frame back = Draw(std::string(c.name) + "-back", model, 3.14159265f);
        if (c.cue == FrontCue::BackCulled) {
            EXPECT_EQ(FindBlob(back, [](Rgb p) { return !IsBackground(p); }).count, 0)
                << "its front toward the camera: turned round, only its culled back would show";
        } else if (c.cue == FrontCue::ChestPanel) {
            EXPECT_GT(FindBlob(front, [&](Rgb p) { return IsPanelYellow(p); }).count, 40) << "its chest toward the camera";
            EXPECT_EQ(FindBlob(back, [&](Rgb p) { return IsPanelYellow(p); }).count, 0);
        }

        // The moving animation: a different picture a quarter, half or three quarters through.
        ASSERT_EQ(DetachAnimation(model, standing), 0);
        const int moving = AttachAnimation(model, 1, AnimationSourceSelf, true);
        ASSERT_GE(moving, 0);
        const float length = GetAnimationTotalTime(model, moving);
        EXPECT_GT(length, 0);
        SetAnimationTime(model, moving, 0);
        const Frame start = Draw(std::string(c.name) + "-moving-start", model, 0);
        size_t changed = 0;
        for (float share : {0.25f, 0.5f, 0.75f}) {
            SetAnimationTime(model, moving, length * share);
            const Frame later = Draw(std::string(c.name) + "-moving-" + std::to_string(int(share * 100)), model, 0);
            size_t differ = 0;
            for (size_t i = 0; i < start.rgba.size(); i += 4)
                differ += start.rgba[i] != later.rgba[i] || start.rgba[i + 1] != later.rgba[i + 1] ||
                          start.rgba[i + 2] != later.rgba[i + 2];
            changed = std::max(changed, differ);
        }
        EXPECT_GT(changed, 100u) << "skinned and animated, not still";
    }
}

// The preview beside every import: eight cells of the demo's own picture
// at half size, standing and then running each way. A flat, one-sided
// figure shows there as the demo would show it, gone when it turns;
// --two-sided brings its back.
struct Sheet {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels of cell `i` that are not the demo's grey.
    int Drawn(int i) const
    {
        int count = 0;
        for (int y = (i / 4) * 260; y < (i / 4) * 260 + 240; ++y)
            for (int x = (i % 4) * 320; x < (i % 4) * 320 + 320; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                count += std::abs(p[0] - 128) > 8 || std::abs(p[1] - 128) > 8 || std::abs(p[2] - 128) > 8;
            }
        return count;
    }
};

Sheet ReadSheet(const std::string& path)
{
    Sheet sheet;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &sheet.width, &sheet.height, &channels, 4);
    if (pixels) sheet.rgba.assign(pixels, pixels + size_t(sheet.width) * size_t(sheet.height) * 4);
    stbi_image_free(pixels);
    return sheet;
}

TEST(CharacterModelPreview, ShowsEachDirectionAndAFlatFigureVanishingAsItTurns)
{
    const std::string source = Models + "glTF2/simple_skin/simple_skin.gltf";
    for (bool twoSided : {false, true}) {
        SCOPED_TRACE(twoSided ? "two-sided" : "as it is");
        const std::string folder = tooltest::MakeFolder("preview");
        std::vector<std::string> args = {"import", source, folder + "/DxChara.x"};
        if (twoSided) args.push_back("--two-sided");
        const tooltest::ToolRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("note  preview: " + folder + "/DxChara-preview.png (drawn in "), std::string::npos)
            << run.output;
        const Sheet sheet = ReadSheet(folder + "/DxChara-preview.png");
        ASSERT_EQ(sheet.width, 1280);
        ASSERT_EQ(sheet.height, 520);
        for (int cell = 0; cell < 5; ++cell) EXPECT_GT(sheet.Drawn(cell), 100) << "cell " << cell;
        EXPECT_EQ(sheet.Drawn(5), 0) << "running right: edge on";
        EXPECT_EQ(sheet.Drawn(7), 0) << "running left: edge on";
        if (twoSided)
            EXPECT_GT(sheet.Drawn(6), 100) << "running away: its back shows";
        else
            EXPECT_EQ(sheet.Drawn(6), 0) << "running away: its back is culled";
        EXPECT_EQ(run.output.find("one-sided") == std::string::npos, twoSided) << run.output;
    }
}

TEST(CharacterModelPreview, CheckDrawsOneOnRequestAndSaysWhenItCannot)
{
    const std::string folder = tooltest::MakeFolder("preview-check");
    tooltest::ToolRun run = RunTool({"check", BUNDLED_CHARACTER, "--preview", folder + "/sheet.png"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("note  preview: " + folder + "/sheet.png (drawn in "), std::string::npos) << run.output;
    const Sheet sheet = ReadSheet(folder + "/sheet.png");
    ASSERT_EQ(sheet.width, 1280);
    for (int cell = 0; cell < 8; ++cell) EXPECT_GT(sheet.Drawn(cell), 300) << "cell " << cell;

    run = RunTool({"check", BUNDLED_CHARACTER, "--preview", folder + "/no such folder/sheet.png"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("FAIL  preview: " + folder + "/no such folder/sheet.png: cannot create a file"),
              std::string::npos)
        << run.output;
}

// A game that supplies the skin itself: --texture gives it to the materials
// that have none, copied beside the model like the file's own.
TEST(CharacterModelPreview, TheGamesOwnTextureShowsWhereTheFileHasNone)
{
    const std::string folder = tooltest::MakeFolder("preview-texture");
    const std::string skin = tooltest::MakeFolder("preview-texture-source") + "/skin.png";
    const unsigned char red4[4 * 4] = {220, 30, 30, 255, 220, 30, 30, 255, 220, 30, 30, 255, 220, 30, 30, 255};
    ASSERT_TRUE(stbi_write_png(skin.c_str(), 2, 2, 4, red4, 8));
    const tooltest::ToolRun run =
        RunTool({"import", CHARACTER_MODEL_FIXTURES "/player.b3d", folder + "/DxChara.x", "--texture", skin});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok    texture \"skin.png\": found at " + folder + "/skin.png"), std::string::npos)
        << run.output;
    const Sheet sheet = ReadSheet(folder + "/DxChara-preview.png");
    ASSERT_EQ(sheet.width, 1280);
    int red = 0;
    for (size_t i = 0; i < sheet.rgba.size(); i += 4)
        red += sheet.rgba[i] > sheet.rgba[i + 1] + 60 && sheet.rgba[i] > sheet.rgba[i + 2] + 60;
    EXPECT_GT(red, 500);
}

}  // namespace
