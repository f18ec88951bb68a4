// character-model import on a game's player (fixtures/player.b3d): one
// timeline holding stand (frames 1-20) and walk (21-40), which Assimp's
// validation refuses (its keys run past the 30 frames the file claims), no
// texture of its own. It imports as games load it, its sets listed with
// their key frames; clips cut from the timeline start at 0, loop without a
// jump, and take the names given them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "standing_shape.h"
#include "tool_runner.h"
#include "xfile/xfile_reader.h"

namespace {

using tooltest::RunTool;

const std::string Player = CHARACTER_MODEL_FIXTURES "/player.b3d";

bool Says(const tooltest::ToolRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

// The largest distance between the same vertex in two poses.
double Apart(const std::vector<character_model::PosedTriangle>& a, const std::vector<character_model::PosedTriangle>& b)
{
    double most = 0;
    for (size_t t = 0; t < a.size() && t < b.size(); ++t)
        for (int k = 0; k < 3; ++k)
            most = std::fmax(most, std::hypot(a[t].p[k].x - b[t].p[k].x, a[t].p[k].y - b[t].p[k].y,
                                              a[t].p[k].z - b[t].p[k].z));
    return most;
}

TEST(CharacterModelClips, AOneTimelinePlayerImportsAsGamesLoadItAndListsItsFrames)
{
    const std::string out = tooltest::MakeFolder("clips-whole") + "/DxChara.x";
    const tooltest::ToolRun run = RunTool({"import", Player, out});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Says(run, "note  import: set 0 \"\": keys 0-40 (41 key times), 20 a second, 2 s")) << run.output;
    EXPECT_TRUE(Says(run, "repaired what Assimp's validation refused: 10 keys past its animation's duration")) << run.output;
    // Boxes alike front and back: the walk's travel alone tells its front.
    EXPECT_TRUE(Says(run, "ok    front: along -Z (the way its moving set travels")) << run.output;
}

TEST(CharacterModelClips, ClipsCutFromTheTimelineStartAtZeroAndLoopWithoutAJump)
{
    const std::string out = tooltest::MakeFolder("clips-cut") + "/DxChara.x";
    const tooltest::ToolRun run =
        RunTool({"import", Player, out, "--clip", "walk=0:21-40", "--moving", "walk", "--standing", "0:1-20"});
    ASSERT_EQ(run.status, 0) << run.output;
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(xfile::ReadFile(out, model, error)) << error;
    const xfile::AnimationSet& walk = model.animationSets[1];
    EXPECT_EQ(walk.name, "walk");
    EXPECT_EQ(model.animationSets[4].name, "animation_1_20");
    // 19 frames of 600 ticks (20 a second, played at 12000), and the one
    // that closes the loop.
    EXPECT_EQ(walk.length, 20 * 600);
    for (const xfile::Channel& channel : walk.channels)
        for (const auto& key : channel.rotations) EXPECT_GE(key.time, 0u);

    character_model::Poser poser(model);
    for (int set : {1, 4}) {
        SCOPED_TRACE(set);
        const float length = poser.Length(set);
        const auto start = poser.At(set, 0, true), end = poser.At(set, length, true);
        const auto middle = poser.At(set, length / 4, true);  // a leg at its furthest
        EXPECT_LT(Apart(start, end), 0.5) << "the seam: its end is its start";
        EXPECT_LT(Apart(end, poser.At(set, length - 300, true)), 40) << "no jump on the way to the seam";
        if (set == 1) {
            EXPECT_GT(Apart(start, middle), 100) << "the legs swing";
        }
    }
}

TEST(CharacterModelClips, AClipThatIsNoPartOfTheFileIsRefusedWithTheListing)
{
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--moving", "168-187", "--standing", "0:1-20"}, "--moving 168-187: set 0 \"\" has keys from 0 to 40"},
        {{"--moving", "0:30-20", "--standing", "0"}, "30-20 is not a part of that"},
        {{"--moving", "3:1-2", "--standing", "0"}, "\"3\" is not a set of this file"},
        {{"--moving", "run", "--standing", "0"}, "\"run\" is neither a set of this file"},
        {{"--moving", "0:a-b", "--standing", "0"}, "expected FROM-TO in the set's key times"},
        {{"--clip", "1walk=0:21-40", "--moving", "0", "--standing", "0"}, "--clip takes NAME=SET:FROM-TO"},
        {{"--clip", "walk=0", "--moving", "walk", "--standing", "0"}, "names a whole set; give SET:FROM-TO"},
        {{"--clip", "w=0:1-2", "--clip", "w=0:3-4", "--moving", "w", "--standing", "0"}, "--clip w is given twice"},
        {{"--moving", "0"}, "give --moving and --standing"},
    };
    const std::string out = tooltest::MakeFolder("clips-refused") + "/DxChara.x";
    for (const auto& c : cases) {
        std::vector<std::string> args = {"import", Player, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.says);
        const tooltest::ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(Says(run, c.says)) << run.output;
        EXPECT_TRUE(Says(run, "  0 \"\": keys 0-40 (41 key times)")) << "the listing to choose from:\n" << run.output;
    }
}

}  // namespace
