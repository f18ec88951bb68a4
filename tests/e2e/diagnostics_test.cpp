// The README's table of diagnostics against what the demo really prints.
//
// Each row of the table has one entry in `Rows`: the row's first cell, word
// for word, and the situation that makes the demo print it. Every line the
// cell shows (each `code span`) must be a whole line of that run's stderr,
// after the library's "platform: " prefix, where "..." in the cell stands for
// any text and N for any number. A number must be the one printed, unless
// the row names it as an example (a line of a fixture the cell only
// illustrates, the display a test's server got). A row whose meaning says
// "exit code N" must end the run with N, the others with 0. The table and
// `Rows` must list the same rows, so a row added to one needs the other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

// ---- The situations --------------------------------------------------------

const char* const TwoFrames = "2 close\n";

RunResult WithModel(const std::string& dir, const char* fixture)
{
    CopyFile(FixturePath(fixture), dir + "/DxChara.x");
    return RunScripted(dir, TwoFrames);
}

RunResult NoModel(const std::string& dir) { return RunScripted(dir, TwoFrames); }

RunResult BrokenTextAndBinary(const std::string& dir)
{
    RunResult text = WithModel(dir, "broken_text.x");
    RunResult binary = WithModel(dir, "broken_binary.x");
    return {text.exitCode == binary.exitCode ? text.exitCode : -2000, text.errorOutput + binary.errorOutput};
}

RunResult UnknownFrame(const std::string& dir) { return WithModel(dir, "unknown_frame.x"); }
RunResult TwoAnimationSets(const std::string& dir) { return WithModel(dir, "no_standing_animation.x"); }
RunResult NoBasePoint(const std::string& dir) { return WithModel(dir, "no_basepoint.x"); }
RunResult MissingTexture(const std::string& dir) { return WithModel(dir, "missing_texture.x"); }

// A texture of 65536 x 2 pixels: wider than any driver takes.
RunResult WideTexture(const std::string& dir)
{
    CopyFile(FixturePath("wide.png"), dir + "/wide.png");
    return WithModel(dir, "wide_texture.x");
}

// A first copy runs (and has drawn a frame) while a second starts with the
// same folder for the single-copy lock.
RunResult SecondCopy(const std::string& dir)
{
    std::string first = dir + "/first", second = dir + "/second";
    mkdir(first.c_str(), 0700);
    mkdir(second.c_str(), 0700);
    std::vector<std::string> firstEnv = ScriptedEnvironment(first, "1 stamp running.txt\n");
    std::vector<std::string> secondEnv = ScriptedEnvironment(second, TwoFrames);
    for (auto* env : {&firstEnv, &secondEnv})
        for (std::string& e : *env)
            if (e.rfind("PLATFORM_TEST_LOCK_FOLDER=", 0) == 0) e = "PLATFORM_TEST_LOCK_FOLDER=" + dir;
    pid_t holder = SpawnDemo(first, firstEnv);
    for (int i = 0; i < 6000 && ReadFile(first + "/running.txt").empty(); ++i) usleep(10000);
    RunResult result = RunDemo(second, secondEnv);
    kill(holder, SIGTERM);
    EXPECT_EQ(WaitExit(holder, 30000), 0) << "the first copy ends cleanly on SIGTERM";
    return result;
}

// Nothing to show a window on: no DISPLAY, no Wayland, no driver asked for,
// SDL_VIDEODRIVER unset or set but empty (a shell slip).
RunResult NoDisplay(const std::string& dir)
{
    RunResult unset = RunDemo(dir, {"XDG_RUNTIME_DIR=" + dir, "PLATFORM_TEST_LOCK_FOLDER=" + dir}, 10);
    RunResult empty = RunDemo(dir, {"SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=" + dir, "PLATFORM_TEST_LOCK_FOLDER=" + dir}, 10);
    return {unset.exitCode == empty.exitCode ? unset.exitCode : -2000, unset.errorOutput + empty.errorOutput};
}

// Mesa told to offer nothing above OpenGL 3.0, as an old driver would.
RunResult OldOpenGL(const std::string& dir)
{
    std::vector<std::string> env = ScriptedEnvironment(dir, TwoFrames);
    env.push_back("MESA_GL_VERSION_OVERRIDE=3.0");
    return RunDemo(dir, env);
}

// A named pipe where the model should be, which nothing ever writes to.
RunResult PipeForAModel(const std::string& dir)
{
    mkfifo((dir + "/DxChara.x").c_str(), 0600);
    return RunScripted(dir, TwoFrames, 30);
}

RunResult NotFiniteMatrix(const std::string& dir) { return WithModel(dir, "not_finite_matrix.x"); }
RunResult NotFiniteNormals(const std::string& dir) { return WithModel(dir, "not_finite_normals.x"); }
RunResult OverflowingPose(const std::string& dir) { return WithModel(dir, "overflowing_pose.x"); }

// No folder that could hold the lock: /proc passes every look from outside
// (for root even the permissions), yet holds no files.
RunResult NoPrivateFolder(const std::string& dir)
{
    std::vector<std::string> env = ScriptedEnvironment(dir, TwoFrames);
    for (std::string& e : env)
        if (e.rfind("PLATFORM_TEST_LOCK_FOLDER=", 0) == 0) e = "PLATFORM_TEST_LOCK_FOLDER=/proc";
    return RunDemo(dir, env);
}

// The test script captures a frame to a device, and a test's script is a
// named pipe: the library's file rules hold for the test channel too.
RunResult CaptureToADevice(const std::string& dir) { return RunScripted(dir, "1 capture /dev/full\n3 close\n"); }
RunResult ScriptThatIsAPipe(const std::string& dir)
{
    mkfifo((dir + "/script.fifo").c_str(), 0600);
    std::vector<std::string> env = ScriptedEnvironment(dir, "");
    for (std::string& e : env)
        if (e.rfind("PLATFORM_TEST_SCRIPT=", 0) == 0) e = "PLATFORM_TEST_SCRIPT=" + dir + "/script.fifo";
    return RunDemo(dir, env, 30);
}

// The window is forced larger than the driver (llvmpipe under Xvfb) draws,
// though not so large that the driver itself cannot draw it (see
// window_size_test.cpp).
RunResult WindowPastTheDriver(const std::string& dir)
{
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    VirtualDisplay display;
    EXPECT_TRUE(display.ok()) << "Xvfb did not start";
    pid_t demo = display.StartDemo(dir);
    unsigned long window = display.WaitForWindow(demo);
    EXPECT_NE(window, 0u);
    WaitForFirstFigure(display, window);  // in the frame loop
    display.Resize(window, 16400, 16400);
    // Until it has said so (a loaded machine takes its time).
    for (int tries = 0; tries < 1200 && ReadFile(dir + "/stderr.txt").find("asked back") == std::string::npos; ++tries)
        usleep(50000);
    display.Resize(window, 640, 480);  // frames of 16384 x 16384 cost the machine a lot
    display.Close(window);
    RunResult result;
    result.exitCode = WaitExit(demo, 60000);
    result.errorOutput = ReadFile(dir + "/stderr.txt");
    return result;
}

// The X server the demo runs on ends under it.
RunResult LostXServer(const std::string& dir)
{
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    VirtualDisplay display;
    EXPECT_TRUE(display.ok()) << "Xvfb did not start";
    pid_t demo = display.StartDemo(dir);
    EXPECT_NE(display.WaitForWindow(demo), 0u);
    usleep(300000);  // into the frame loop
    display.KillServer();
    RunResult result;
    result.exitCode = WaitExit(demo, 20000);
    result.errorOutput = ReadFile(dir + "/stderr.txt");
    return result;
}

struct Row {
    const char* readme;  // the row's first cell, as the README has it
    RunResult (*produce)(const std::string& workDir);
    const char* examples = "";  // the cell's numbers that stand for any number, space-separated
};

const Row Rows[] = {
    {"`LoadModel: DxChara.x: cannot open the file (No such file or directory)`", NoModel},
    {"`LoadModel: DxChara.x: line 12: expected ...` / `LoadModel: DxChara.x: byte 345: ...`", BrokenTextAndBinary, "12 345"},
    {"`LoadModel: DxChara.x: not a regular file`", PipeForAModel},
    {"`LoadModel: DxChara.x: line 12: expected a finite number, found '1.#QNAN0'`", NotFiniteMatrix, "12"},
    {"`LoadModel: DxChara.x: numbers that are not finite read as 0: 3 in normals (the first at line 40)`", NotFiniteNormals, "40"},
    {"`LoadModel: DxChara.x: animation set 'Run': no frame named 'Knee'; that animation is left out`", UnknownFrame},
    {"`AttachAnimation: model 0 (DxChara.x): no animation set 4 in DxChara.x (it has 2)`", TwoAnimationSets},
    {"`FindFrame: model 0 (DxChara.x): no frame named \"BasePoint\"`", NoBasePoint},
    {"`DrawModel: model 0: texture \"skin.png\" (looked for at ...): ...; drawing it untextured`", MissingTexture},
    {"`DrawModel: model 0: texture \"wide.png\" (looked for at ...): the image is 65536 x 2, more than the 16384 x 16384 the graphics driver takes; drawn at 16384 x 1`", WideTexture},
    {"`DrawModel: model 0 (DxChara.x): the pose is not finite from frame 'Knee' on at the attached animations' times; not drawn while it stays so`", OverflowingPose},
    {"`ProcessMessages: the window's 16400 x 16400 pixels are more than the graphics driver draws (16384 x 16384 at most); it is asked back to 16384 x 16384, and frames are not shown until it is no larger`", WindowPastTheDriver},
    {"`InitPlatform: another copy of this program is already running for this user (pid N holds ...)`", SecondCopy},
    {"`InitPlatform: no private folder can hold the single-copy lock file (...); running without the single-copy check`", NoPrivateFolder},
    {"`InitPlatform: cannot start SDL video and input (no display?): ...`", NoDisplay},
    {"`InitPlatform: the graphics driver gives no OpenGL 3.3 core context (update the driver): ...`", OldOpenGL},
    {"`test script: cannot write capture /dev/full: not a regular file`", CaptureToADevice},
    {"`test script ...: not a regular file`", ScriptThatIsAPipe},
    {"`the connection to the X server of display :0 was lost (the server ended or the connection broke); the program ends with exit code 1`", LostXServer, "0"},
};

// ---- The README's table ----------------------------------------------------

struct TableRow {
    std::string line;     // first cell
    std::string meaning;  // second cell
};

std::vector<TableRow> ReadmeTable()
{
    std::ifstream in(README_PATH);
    std::vector<TableRow> rows;
    bool inSection = false;
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("## ", 0) == 0) inSection = text == "## Diagnostics";
        if (!inSection || text.rfind("| `", 0) != 0) continue;
        size_t end = text.find(" | ", 2);
        if (end == std::string::npos) continue;
        std::string meaning = text.substr(end + 3);
        if (!meaning.empty() && meaning.back() == '|') meaning.pop_back();
        rows.push_back({text.substr(2, end - 2), meaning});
    }
    return rows;
}

// The code spans of a cell: the lines it shows.
std::vector<std::string> Spans(const std::string& cell)
{
    std::vector<std::string> spans;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return spans;
}

// A whole-line pattern for a span: "..." any text, a lone N or a number
// among `examples` any number, other digits themselves.
std::regex LinePattern(const std::string& span, const std::string& examples)
{
    const std::string anyOf = " " + std::string(examples) + " ";
    std::string pattern = "platform: ";
    for (size_t i = 0; i < span.size();) {
        char c = span[i];
        bool lone = (i == 0 || !std::isalnum(static_cast<unsigned char>(span[i - 1]))) &&
                    (i + 1 == span.size() || !std::isalnum(static_cast<unsigned char>(span[i + 1])));
        if (span.compare(i, 3, "...") == 0) {
            pattern += ".*";
            i += 3;
        } else if (c == 'N' && lone) {
            pattern += "[0-9]+";
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) &&
                   (i == 0 || !std::isdigit(static_cast<unsigned char>(span[i - 1])))) {
            size_t end = i;
            while (end < span.size() && std::isdigit(static_cast<unsigned char>(span[end]))) ++end;
            const std::string number = span.substr(i, end - i);
            pattern += anyOf.find(" " + number + " ") != std::string::npos ? "[0-9]+" : number;
            i = end;
        } else {
            if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
            pattern += c;
            ++i;
        }
    }
    return std::regex(pattern);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DiagnosticsTable, ListsExactlyTheRowsThisTestProduces)
{
    std::vector<TableRow> table = ReadmeTable();
    ASSERT_FALSE(table.empty()) << "no diagnostics table in " << README_PATH;
    std::vector<std::string> readme, produced;
    for (const TableRow& row : table) readme.push_back(row.line);
    for (const Row& row : Rows) produced.push_back(row.readme);
    EXPECT_EQ(readme, produced) << "a row of the README's table and its entry in Rows must be added together";
}

class DiagnosticsRow : public testing::TestWithParam<size_t> {};

TEST_P(DiagnosticsRow, IsWhatTheDemoPrints)
{
    const Row& row = Rows[GetParam()];
    SCOPED_TRACE(row.readme);
    std::string meaning;
    for (const TableRow& t : ReadmeTable())
        if (t.line == row.readme) meaning = t.meaning;

    RunResult run = row.produce(MakeWorkDir("diagnostics-row-" + std::to_string(GetParam())));
    size_t exitCode = meaning.find("exit code ");
    int expectedExit = exitCode == std::string::npos ? 0 : std::atoi(meaning.c_str() + exitCode + 10);
    EXPECT_EQ(run.exitCode, expectedExit) << run.errorOutput;
    std::vector<std::string> lines = Lines(run.errorOutput);
    for (const std::string& span : Spans(row.readme)) {
        std::regex pattern = LinePattern(span, row.examples);
        bool found = false;
        for (const std::string& line : lines) found = found || std::regex_match(line, pattern);
        EXPECT_TRUE(found) << "no line of the run reads like `" << span << "`; it printed:\n" << run.errorOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(Readme, DiagnosticsRow, testing::Range<size_t>(0, std::size(Rows)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return "row" + std::to_string(info.param + 1);
                         });

}  // namespace
}  // namespace e2e
