// install_test.cpp: the installed tree, used as a user and as another
// program's developer would use it, for prefixes of every kind: a plain
// one, one with a space and letters beyond ASCII (a user's "My Games"), one
// with the letters a shell or a desktop entry treat specially. Each test
// process installs this build with the README's own command (`make install
// PREFIX=...`) into a fresh folder of its own, so tests can run side by side.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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

// A shell word for any text: single quotes, a quote inside written '\''.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Prefix {
    const char* what;
    const char* folder;     // under the test's folder
    bool pkgConfigCarries;  // pkg-config can give paths with these letters at all
};

const Prefix Prefixes[] = {
    {"plain", "prefix", true},
    {"a space and letters beyond ASCII", "My Games/Spiele für Zoë", true},
    // pkg-config drops a path holding quotes from its output altogether.
    {"quotes, a dollar and backticks", "Zoë's \"$HOME\" `games`", false},
};

void PrintTo(const Prefix& prefix, std::ostream* out) { *out << prefix.what; }

// One installed tree per prefix, made the first time a test asks for it.
struct Tree {
    std::string work, prefix;
    Command installed;
};

class InstalledTree : public testing::TestWithParam<Prefix> {
protected:
    static void TearDownTestSuite()
    {
        // Kept when something failed, to look at.
        if (testing::UnitTest::GetInstance()->Failed()) return;
        for (auto& tree : trees)
            if (!tree.second.work.empty()) std::system(("rm -rf --one-file-system " + Quote(tree.second.work)).c_str());
    }
    void SetUp() override
    {
        Tree& tree = trees[GetParam().folder];
        if (tree.work.empty()) {
            std::string pattern = std::string(TEST_TEMP) + "/install-XXXXXX";
            mkdir(TEST_TEMP, 0700);
            ASSERT_TRUE(mkdtemp(pattern.data())) << "cannot make a folder under " << TEST_TEMP;
            tree.work = pattern;
            tree.prefix = tree.work + "/" + GetParam().folder;
            // The README's command; its build and deps are this build's already.
            tree.installed = RunCommand("make -C " + Quote(SOURCE_DIR) + " -o deps -o build install BUILD_DIR=" +
                                            Quote(BUILD_DIR) + " PREFIX=" + Quote(tree.prefix),
                                        tree.work + "/install.txt");
        }
        work = tree.work;
        prefix = tree.prefix;
        ASSERT_EQ(tree.installed.exitCode, 0) << tree.installed.output;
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

    std::string work, prefix;
    static std::map<std::string, Tree> trees;
};

std::map<std::string, Tree> InstalledTree::trees;

// A desktop entry's value as the specification reads it: \s, \n, \t, \r
// and \\ stand for a space, a newline, a tab, a return and a backslash.
std::string EntryValue(const std::string& value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        char next = value[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

// Exec='s arguments: split at blanks, an argument in double quotes taken
// whole, with \", \`, \$ and \\ in it standing for the letter; %% a %.
std::vector<std::string> ExecArguments(const std::string& exec)
{
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            argument += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            argument += exec[++i];
        } else if (c == ' ' && !quoted) {
            if (any || !argument.empty()) arguments.push_back(argument);
            argument.clear();
            any = false;
        } else {
            argument += c;
        }
    }
    if (any || !argument.empty()) arguments.push_back(argument);
    return arguments;
}

TEST_P(InstalledTree, HoldsTheDemoItsDataAndTheLibrary)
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

TEST_P(InstalledTree, DesktopEntryAndMetainfoPassTheirValidators)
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

// The entry's Exec= and Path= read back as this prefix's program and data
// folder, and a real launcher (GLib's, as GNOME's and most menus use) starts
// the character from it.
TEST_P(InstalledTree, TheDesktopEntryStartsTheCharacterFromItsMenu)
{
    const std::string entryFile = prefix + "/share/applications/" + AppId + ".desktop";
    std::string entry = ReadFile(entryFile);
    auto key = [&](const std::string& name) {
        size_t at = entry.find("\n" + name + "=");
        if (at == std::string::npos) return std::string();
        at += name.size() + 2;
        return EntryValue(entry.substr(at, entry.find('\n', at) - at));
    };
    EXPECT_EQ(ExecArguments(key("Exec")), std::vector<std::string>{prefix + "/bin/character-demo"}) << entry;
    EXPECT_EQ(key("Path"), prefix + "/share/character-demo");

    // The launched program writes its first frame (and nothing else) where
    // this test looks; the launcher's own environment reaches it.
    const std::string capture = work + "/menu.png", script = work + "/menu.script", runtime = work + "/runtime-menu";
    std::ofstream(script) << "0 capture " << capture << "\n1 close\n";
    mkdir(runtime.c_str(), 0700);
    Command launch = RunCommand("env -u DISPLAY -u GDK_SCALE SDL_VIDEODRIVER=offscreen PLATFORM_TEST_LOCK_FOLDER=" +
                                    Quote(runtime) + " PLATFORM_NO_PACING=1 MESA_SHADER_CACHE_DISABLE=true " +
                                    "ASAN_OPTIONS=detect_leaks=0 PLATFORM_TEST_SCRIPT=" + Quote(script) + " " +
                                    GIO + " launch " + Quote(entryFile),
                                work + "/menu.txt");
    ASSERT_EQ(launch.exitCode, 0) << launch.output;
    for (int i = 0; i < 1200 && !IsFile(capture); ++i) usleep(50000);
    usleep(200000);  // the file complete
    int width = 0, height = 0;
    unsigned char corner[3] = {};
    int drawn = DrawnPixels("menu.png", width, height, corner);
    ASSERT_GE(drawn, 0) << "no frame captured: " << ReadFile(work + "/menu.txt");
    EXPECT_EQ(corner[0], 128) << "the demo's grey";
    EXPECT_GT(drawn, 2000) << "the character is drawn: the model was found in Path=";
    EXPECT_EQ(ReadFile(work + "/menu.txt"), "") << "nothing said";
}

TEST_P(InstalledTree, AnOutsideProgramBuildsWithFindPackageAndDraws)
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

// pkg-config gives a path with a space or other letters escaped for a shell
// that reads its output again, as make does: here eval.
TEST_P(InstalledTree, AnOutsideProgramBuildsWithPkgConfigAndDraws)
{
    if (!GetParam().pkgConfigCarries) GTEST_SKIP() << "pkg-config cannot give such a path";
    std::string program = work + "/outside-pkg-config";
    Command compile = RunCommand("PKG_CONFIG_PATH=" + Quote(prefix + "/lib/pkgconfig") + " && export PKG_CONFIG_PATH && " +
                              "eval \"" + Quote(CXX_COMPILER) + " -std=c++17 " + OUTSIDE_FLAGS + " " +
                              Quote(std::string(OUTSIDE_SOURCE) + "/main.cpp") + " -o " + Quote(program) + " $(" +
                              PKG_CONFIG + " --cflags --libs platform)\"",
                          work + "/outside-pkg-config.txt");
    ASSERT_EQ(compile.exitCode, 0) << compile.output;
    ExpectTheOutsideProgramDraws(program, "outside-pkg-config");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstalledTree, testing::ValuesIn(Prefixes),
                         [](const testing::TestParamInfo<Prefix>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
