// install_test.cpp: the installed tree, used as a user and as another
// program's developer would use it. Each test process installs this build
// into a fresh folder of its own (`cmake --install --prefix`), so tests can
// run side by side.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string AppId = "net.characterdemo.CharacterDemo";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsFile(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

struct Command {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs a shell command line; its exit code and what it printed.
Command RunCommand(const std::string& commandLine, const std::string& outputFile)
{
    Command result;
    int status = std::system((commandLine + " >'" + outputFile + "' 2>&1").c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = ReadFile(outputFile);
    return result;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

class InstalledTree : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = std::string(TEST_TEMP) + "/install-XXXXXX";
        mkdir(TEST_TEMP, 0700);
        if (!mkdtemp(pattern.data())) return;
        work = pattern;
        prefix = work + "/prefix";
        installed = RunCommand(std::string(CMAKE_COMMAND) + " --install " + Quote(BUILD_DIR) + " --prefix " + Quote(prefix),
                        work + "/install.txt");
    }
    static void TearDownTestSuite()
    {
        // Kept when something failed, to look at.
        if (!work.empty() && !testing::UnitTest::GetInstance()->Failed())
            std::system(("rm -rf --one-file-system " + Quote(work)).c_str());
    }
    void SetUp() override
    {
        ASSERT_FALSE(work.empty()) << "cannot make a folder under " << TEST_TEMP;
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
    }

    // Runs a program headless (SDL's offscreen driver, no display) in `folder`
    // for two frames, capturing the first as `capture`; its exit code and output.
    Command RunHeadless(const std::string& folder, const std::string& commandLine, const std::string& capture)
    {
        std::string script = work + "/" + capture + ".script";
        std::ofstream(script) << "0 capture " << work << "/" << capture << "\n1 close\n";
        std::string runtime = work + "/runtime-" + capture;
        mkdir(runtime.c_str(), 0700);
        // The GL driver's own allocations look like leaks once SDL unloads it
        // at exit; the library's leaks are checked by the in-process tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
        return RunCommand("cd " + Quote(folder) + " && env -u DISPLAY -u GDK_SCALE SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR=" +
                       Quote(runtime) + " PLATFORM_TEST_LOCK_FOLDER=" + Quote(runtime) + " PLATFORM_NO_PACING=1 MESA_SHADER_CACHE_DISABLE=true ASAN_OPTIONS=" +
                       Quote(asanOptions) + " PLATFORM_TEST_SCRIPT=" + Quote(script) + " " + commandLine,
                   work + "/" + capture + ".txt");
    }

    // Pixels of a captured frame that differ from its top-left corner (the
    // background) by more than a little: what was drawn over the clear.
    int DrawnPixels(const std::string& capture, int& width, int& height, unsigned char corner[3])
    {
        int channels = 0;
        unsigned char* data = stbi_load((work + "/" + capture).c_str(), &width, &height, &channels, 3);
        if (!data) return -1;
        for (int c = 0; c < 3; ++c) corner[c] = data[c];
        int drawn = 0;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* p = data + 3 * i;
            if (std::abs(p[0] - corner[0]) > 6 || std::abs(p[1] - corner[1]) > 6 || std::abs(p[2] - corner[2]) > 6)
                ++drawn;
        }
        stbi_image_free(data);
        return drawn;
    }

    // An outside program's first frame shows the character over its own dark blue.
    void ExpectTheOutsideProgramDraws(const std::string& program, const std::string& name)
    {
        Command run = RunHeadless(work, Quote(program) + " " + Quote(prefix + "/share/character-demo/DxChara.x"),
                                  name + ".png");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, "");
        int width = 0, height = 0;
        unsigned char corner[3] = {};
        int drawn = DrawnPixels(name + ".png", width, height, corner);
        ASSERT_GE(drawn, 0) << "no frame captured";
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(corner[0], 0);
        EXPECT_EQ(corner[1], 0);
        EXPECT_EQ(corner[2], 64) << "its own background colour";
        EXPECT_GT(drawn, 2000) << "the character is drawn";
    }

    static std::string work, prefix;
    static Command installed;
};

std::string InstalledTree::work, InstalledTree::prefix;
Command InstalledTree::installed;

TEST_F(InstalledTree, HoldsTheDemoItsDataAndTheLibrary)
{
    const char* files[] = {
        "bin/character-demo",
        "share/character-demo/DxChara.x",
        "include/platform/Platform.h",
        "lib/libplatform.a",
        "lib/libplatform_xfile.a",
        "lib/cmake/Platform/PlatformConfig.cmake",
        "lib/cmake/Platform/PlatformConfigVersion.cmake",
        "lib/pkgconfig/platform.pc",
    };
    for (const char* file : files) EXPECT_TRUE(IsFile(prefix + "/" + file)) << file;
    EXPECT_TRUE(IsFile(prefix + "/share/applications/" + AppId + ".desktop"));
    EXPECT_TRUE(IsFile(prefix + "/share/metainfo/" + AppId + ".metainfo.xml"));
    for (int size : {32, 48, 64, 128, 256}) {
        std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/" + AppId + ".png";
        int width = 0, height = 0, channels = 0;
        ASSERT_TRUE(stbi_info(icon.c_str(), &width, &height, &channels)) << icon;
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        EXPECT_EQ(channels, 4) << "a transparent background";
    }
    EXPECT_FALSE(IsFile(prefix + "/bin/DxChara.x")) << "the model belongs in the data folder";
}

TEST_F(InstalledTree, DesktopEntryAndMetainfoPassTheirValidators)
{
    std::string entry = prefix + "/share/applications/" + AppId + ".desktop";
    Command desktop = RunCommand(std::string(DESKTOP_FILE_VALIDATE) + " " + Quote(entry), work + "/desktop-validate.txt");
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "") << "no warnings or hints either";
    // The whole tree: metainfo, the desktop entry it launches, the icons.
    Command appstream = RunCommand(std::string(APPSTREAMCLI) + " validate-tree --no-net " + Quote(prefix),
                            work + "/appstream-validate.txt");
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
    EXPECT_NE(appstream.output.find("Validation was successful"), std::string::npos) << appstream.output;
}

// What a menu does with the entry: start Exec= in the folder Path= names.
TEST_F(InstalledTree, TheDesktopEntrysCommandShowsTheCharacter)
{
    std::string entry = ReadFile(prefix + "/share/applications/" + AppId + ".desktop");
    auto key = [&](const std::string& name) {
        size_t at = entry.find("\n" + name + "=");
        if (at == std::string::npos) return std::string();
        at += name.size() + 2;
        return entry.substr(at, entry.find('\n', at) - at);
    };
    std::string exec = key("Exec"), path = key("Path");
    EXPECT_EQ(exec, prefix + "/bin/character-demo");
    EXPECT_EQ(path, prefix + "/share/character-demo");
    ASSERT_FALSE(exec.empty() || path.empty()) << entry;

    Command run = RunHeadless(path, exec, "menu.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "") << "the model was found";
    int width = 0, height = 0;
    unsigned char corner[3] = {};
    int drawn = DrawnPixels("menu.png", width, height, corner);
    ASSERT_GE(drawn, 0) << "no frame captured";
    EXPECT_EQ(corner[0], 128) << "the demo's grey";
    EXPECT_GT(drawn, 2000) << "the character is drawn";
}

TEST_F(InstalledTree, AnOutsideProgramBuildsWithFindPackageAndDraws)
{
    std::string build = work + "/outside-cmake";
    std::string flags = OUTSIDE_FLAGS;
    Command configure = RunCommand(std::string(CMAKE_COMMAND) + " -S " + Quote(OUTSIDE_SOURCE) + " -B " + Quote(build) +
                                " -DCMAKE_PREFIX_PATH=" + Quote(prefix) + " -DCMAKE_CXX_COMPILER=" + Quote(CXX_COMPILER) +
                                " -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=" + Quote(flags) +
                                " -DCMAKE_EXE_LINKER_FLAGS=" + Quote(flags),
                            work + "/outside-configure.txt");
    ASSERT_EQ(configure.exitCode, 0) << configure.output;
    Command compile = RunCommand(std::string(CMAKE_COMMAND) + " --build " + Quote(build), work + "/outside-build.txt");
    ASSERT_EQ(compile.exitCode, 0) << compile.output;
    ExpectTheOutsideProgramDraws(build + "/outside", "outside-cmake");
}

TEST_F(InstalledTree, AnOutsideProgramBuildsWithPkgConfigAndDraws)
{
    std::string program = work + "/outside-pkg-config";
    Command compile = RunCommand("PKG_CONFIG_PATH=" + Quote(prefix + "/lib/pkgconfig") + " && export PKG_CONFIG_PATH && " +
                              Quote(CXX_COMPILER) + " -std=c++17 " + OUTSIDE_FLAGS + " " +
                              Quote(std::string(OUTSIDE_SOURCE) + "/main.cpp") + " -o " + Quote(program) + " $(" +
                              PKG_CONFIG + " --cflags --libs platform)",
                          work + "/outside-pkg-config.txt");
    ASSERT_EQ(compile.exitCode, 0) << compile.output;
    ExpectTheOutsideProgramDraws(program, "outside-pkg-config");
}

}  // namespace
