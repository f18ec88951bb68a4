// convert and import never lose or change a file they were not asked to
// write: OUT is replaced only by a complete file (a full disk, a kill in the
// middle, OUT the input itself), and nothing beside OUT (textures, a link
// there) or the input is overwritten unless --force says so, the input
// never. A full disk is a real one for the tool: its file size limit
// (ulimit -f), with SIGXFSZ ignored so writes fail as on ENOSPC, or left to
// kill it mid-write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What is in the folder, file by file (links as "-> target").
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string line = entry.path().filename().string();
        if (fs::is_symlink(entry.symlink_status())) line += " -> " + fs::read_symlink(entry.path()).string();
        names.push_back(line);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string Bundled = BUNDLED_CHARACTER;
const std::string Banner = CHARACTER_MODEL_FIXTURES "/banner_external.gltf";  // its texture: "Banner Skin.PNG"
const std::string Skin = CHARACTER_MODEL_FIXTURES "/banner skin.png";
// Far below any of the files here (ulimit -f counts 1024-byte blocks).
const std::string FullDisk = "ulimit -f 8; trap '' XFSZ";
const std::string KilledMidWrite = "ulimit -f 8";
constexpr int Killed = 128 + SIGXFSZ;  // the shell's status for a program a signal ended

struct Case {
    const char* name;
    // Makes what is there before the run in `folder`; returns the tool's arguments.
    std::function<std::vector<std::string>(const std::string& folder)> setUp;
    std::string shell;  // limits for the run
    int status;
    const char* says;
    // Files (relative to the folder) that must hold after the run what they held before.
    std::vector<std::string> untouched;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"convert a file into itself",
         [](const std::string& f) {
             fs::copy_file(Bundled, f + "/DxChara.x");
             return std::vector<std::string>{"convert", f + "/DxChara.x", f + "/DxChara.x", "--format", "binary-zip"};
         },
         "", 0, "", {}},
        {"convert onto a file on a full disk",
         [](const std::string& f) {
             Put(f + "/out.x", "the user's own file\n");
             return std::vector<std::string>{"convert", Bundled, f + "/out.x", "--format", "text"};
         },
         FullDisk, 1, "out.x: could not be written (File too large); the file there is left as it was", {"out.x"}},
        {"convert killed in the middle of its write",
         [](const std::string& f) {
             Put(f + "/out.x", "the user's own file\n");
             return std::vector<std::string>{"convert", Bundled, f + "/out.x", "--format", "text"};
         },
         KilledMidWrite, Killed, "", {"out.x"}},
        {"import onto a file on a full disk",
         [](const std::string& f) {
             Put(f + "/DxChara.x", "the user's own file\n");
             return std::vector<std::string>{"import", Bundled, f + "/DxChara.x", "--moving", "Run", "--standing",
                                             "Stand"};
         },
         FullDisk, 1, "could not be written (File too large)", {"DxChara.x"}},
        {"import into the input itself",
         [](const std::string& f) {
             fs::copy_file(Banner, f + "/banner.gltf");
             return std::vector<std::string>{"import", f + "/banner.gltf", f + "/banner.gltf"};
         },
         "", 2, "is the input itself; write the .X to another file", {"banner.gltf"}},
        {"import where another image has the texture's name",
         [](const std::string& f) {
             Put(f + "/banner skin.png", "someone's picture");
             return std::vector<std::string>{"import", Banner, f + "/DxChara.x"};
         },
         "", 1, "banner skin.png is already there with other contents; it is left alone (--force replaces it)",
         {"banner skin.png"}},
        {"import where a link has the texture's name",
         [](const std::string& f) {
             fs::create_directory(f + "/outside");
             Put(f + "/outside/precious.png", "not to be written through a link");
             fs::create_symlink("outside/precious.png", f + "/banner skin.png");
             return std::vector<std::string>{"import", Banner, f + "/DxChara.x"};
         },
         "", 1, "banner skin.png is already there as a symbolic link", {"outside/precious.png"}},
        {"--force replaces the link, not what it points at",
         [](const std::string& f) {
             fs::create_directory(f + "/outside");
             Put(f + "/outside/precious.png", "not to be written through a link");
             fs::create_symlink("outside/precious.png", f + "/banner skin.png");
             return std::vector<std::string>{"import", Banner, f + "/DxChara.x", "--force"};
         },
         "", 0, "", {"outside/precious.png"}},
        {"import beside the input, its image named like the input",
         [](const std::string& f) {
             fs::copy_file(CHARACTER_MODEL_FIXTURES "/banner.glb", f + "/banner.glb");
             return std::vector<std::string>{"import", f + "/banner.glb", f + "/DxChara.x"};
         },
         "", 0, "wrote " /* the image, under another name */, {"banner.glb"}},
    };
    return cases;
}

TEST(CharacterModelOutput, NoFaultLosesOrChangesAFileItWasNotAskedToWrite)
{
    int n = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string folder = tooltest::MakeFolder("output-" + std::to_string(n++));
        const std::vector<std::string> args = c.setUp(folder);
        std::vector<std::string> before;
        for (const std::string& file : c.untouched) before.push_back(Bytes(folder + "/" + file));
        const std::vector<std::string> listed = Listing(folder);

        const tooltest::ToolRun run = RunTool(args, c.shell);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        for (size_t i = 0; i < c.untouched.size(); ++i)
            EXPECT_EQ(Bytes(folder + "/" + c.untouched[i]), before[i]) << c.untouched[i] << " changed";
        if (run.status == 0) continue;
        // A refused or failed run leaves the folder as it found it (a kill
        // may leave its temporary file, never a part of OUT).
        std::vector<std::string> after = Listing(folder);
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [&](const std::string& name) {
                                       return c.status == Killed && name.find(".part-") != std::string::npos;
                                   }),
                    after.end());
        EXPECT_EQ(after, listed);
    }
}

// What the successful runs above wrote: the converted file, the image under
// a name of its own, the link replaced by the texture.
TEST(CharacterModelOutput, WhatItWritesIsWholeAndWhereItBelongs)
{
    const std::string folder = tooltest::MakeFolder("output-written");
    fs::copy_file(Bundled, folder + "/DxChara.x");
    ASSERT_EQ(RunTool({"convert", folder + "/DxChara.x", folder + "/DxChara.x", "--format", "binary-zip"}).status, 0);
    EXPECT_EQ(Bytes(folder + "/DxChara.x").substr(0, 16), "xof 0303bzip0032");
    ASSERT_EQ(RunTool({"convert", folder + "/DxChara.x", folder + "/DxChara.x", "--format", "text"}).status, 0);
    EXPECT_EQ(Bytes(folder + "/DxChara.x"), Bytes(Bundled)) << "converted there and back, in place";

    const std::string glb = tooltest::MakeFolder("output-glb");
    fs::copy_file(CHARACTER_MODEL_FIXTURES "/banner.glb", glb + "/banner.glb");
    const tooltest::ToolRun run = RunTool({"import", glb + "/banner.glb", glb + "/DxChara.x"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Listing(glb), (std::vector<std::string>{"DxChara-preview.png", "DxChara.x", "banner.glb", "banner.png"}));
    EXPECT_EQ(Bytes(glb + "/banner.png"), Bytes(Skin)) << "the image inside, as the image file it is";

    const std::string linked = tooltest::MakeFolder("output-link");
    fs::create_directory(linked + "/outside");
    Put(linked + "/outside/precious.png", "not to be written through a link");
    fs::create_symlink("outside/precious.png", linked + "/banner skin.png");
    ASSERT_EQ(RunTool({"import", Banner, linked + "/DxChara.x", "--force"}).status, 0);
    EXPECT_FALSE(fs::is_symlink(linked + "/banner skin.png"));
    EXPECT_EQ(Bytes(linked + "/banner skin.png"), Bytes(Skin));
    EXPECT_EQ(Bytes(linked + "/outside/precious.png"), "not to be written through a link");
}

}  // namespace
