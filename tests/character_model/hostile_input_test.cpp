// character-model import on files made to break Assimp: a node chain so deep
// that its recursion overflows the stack, one that is deep but survives, and
// a hierarchy whose nodes share their children, which Assimp unfolds into
// more nodes than memory holds. Each ends in one line and exit status 1,
// and no file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_runner.h"

namespace {

// glTF nodes, each the child of the one before (twice, when `shared`).
std::string NodeChain(int depth, bool shared)
{
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        nodes += i ? "," : "";
        nodes += "{\"name\":\"n" + std::to_string(i) + "\"";
        if (i + 1 < depth)
            nodes += ",\"children\":[" + std::to_string(i + 1) + (shared ? "," + std::to_string(i + 1) : "") + "]";
        nodes += "}";
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]}";
}

std::string NestedCollada(int depth)
{
    std::string text = "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                       "version=\"1.4.1\"><library_visual_scenes><visual_scene id=\"s\">";
    for (int i = 0; i < depth; ++i) text += "<node id=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i) text += "</node>";
    return text + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
}

TEST(CharacterModelHostileInput, EndsInOneLineWithoutACrashOrARunaway)
{
    const struct {
        const char* name;
        std::string contents;
        const char* says;
    } cases[] = {
        {"chain.gltf", NodeChain(20000, false), "Assimp reading"},  // its recursion overflows
        {"chain.dae", NestedCollada(100000), "Assimp reading"},
        {"deep.gltf", NodeChain(2000, false), "its node tree is more than 120 levels deep"},
        {"shared.gltf", NodeChain(40, true), "memory"},
    };
    const std::string folder = tooltest::MakeFolder("hostile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder + "/" + c.name;
        std::ofstream(in) << c.contents;
        const tooltest::ToolRun run = tooltest::RunTool({"import", in, folder + "/DxChara.x"});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output.rfind("character-model import: ", 0), 0u) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line:\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder + "/DxChara.x"));
    }
}

}  // namespace
