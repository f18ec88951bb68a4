// End-to-end tests of the demo under the offscreen driver, driven frame by
// frame by the library's test script.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <string>
#include <vector>

#include "demo_runner.h"
#include "picture.h"

namespace e2e {
namespace {

bool Exists(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

int CountLines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(ScriptedRun, MissingModelGivesAGreyWindowAndOneDiagnostic)
{
    std::string dir = MakeWorkDir("missing-model");
    RunResult run = RunScripted(dir, "3 capture frame3.png\n5 close\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(CountLines(run.errorOutput), 1) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("DxChara.x"), std::string::npos) << run.errorOutput;
    Image frame = LoadPng(dir + "/frame3.png");
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_TRUE(AllBackground(frame)) << "expected exactly (128, 128, 128) everywhere";
}

// stderr a pipe whose reader has gone: the diagnostic of the missing model
// fails to be written, and the run goes on to its clean end.
TEST(ScriptedRun, AStderrNoOneReadsDoesNotEndTheRun)
{
    std::string dir = MakeWorkDir("stderr-unread");
    pid_t demo = SpawnDemoWithoutStderrReader(dir, ScriptedEnvironment(dir, "3 capture frame3.png\n5 close\n"));
    EXPECT_EQ(WaitExit(demo, 120000), 0) << "128 + 13: ended by SIGPIPE";
    EXPECT_TRUE(Exists(dir + "/frame3.png"));
}

// A named pipe where the model should be (nothing ever writes to it): the
// demo neither waits on it nor fails; it says so once and shows grey.
TEST(ScriptedRun, ANamedPipeForAModelIsNotWaitedOn)
{
    std::string dir = MakeWorkDir("pipe-model");
    ASSERT_EQ(mkfifo((dir + "/DxChara.x").c_str(), 0600), 0);
    RunResult run = RunScripted(dir, "3 capture frame3.png\n5 close\n", 30);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errorOutput, "platform: LoadModel: DxChara.x: not a regular file\n");
    Image frame = LoadPng(dir + "/frame3.png");
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(AllBackground(frame));
}

TEST(ScriptedRun, ClosingBeforeTheFirstFrameDrawsNothing)
{
    std::string dir = MakeWorkDir("close-at-once");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    RunResult run = RunScripted(dir, "0 close\n0 capture frame0.png\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_FALSE(Exists(dir + "/frame0.png")) << "a frame was presented";
}

// Models that lack what the program relies on still run to a clean exit.
TEST(ScriptedRun, ModelsWithoutBasePointOrStandingAnimationStillRun)
{
    for (const char* fixture : {"no_basepoint.x", "no_standing_animation.x"}) {
        SCOPED_TRACE(fixture);
        std::string dir = MakeWorkDir(std::string("fixture-") + fixture);
        CopyFile(FixturePath(fixture), dir + "/DxChara.x");
        RunResult run = RunScripted(dir,
                                    "2 capture standing.png\n"
                                    "3 keydown Left\n"
                                    "12 capture moving.png\n"
                                    "13 keyup Left\n"
                                    "20 capture stopped.png\n"
                                    "22 close\n");
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
        Image standing = LoadPng(dir + "/standing.png"), moving = LoadPng(dir + "/moving.png");
        ASSERT_FALSE(standing.empty());
        ASSERT_FALSE(moving.empty());
        Figure before = FindFigure(standing), after = FindFigure(moving);
        EXPECT_GT(before.pixels, 1000) << "the model is drawn";
        EXPECT_LT(after.centerX, before.centerX - 20) << "Left moves it to the left of the view";
    }
}

// The terminal that started the demo closes: SIGHUP ends the run like
// SIGTERM, through the orderly end (exit code 0, nothing said).
TEST(ScriptedRun, HangUpEndsTheRunInOrder)
{
    std::string dir = MakeWorkDir("hang-up");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    pid_t demo = SpawnDemo(dir, ScriptedEnvironment(dir, "2 capture running.png\n100000000 close\n"));
    ASSERT_GT(demo, 0);
    for (int tries = 0; tries < 600 && !Exists(dir + "/running.png"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Exists(dir + "/running.png")) << ReadFile(dir + "/stderr.txt");
    ASSERT_EQ(kill(demo, SIGHUP), 0);
    EXPECT_EQ(WaitExit(demo, 20000), 0);
    EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
}

// The test script's own files follow the library's file rules: only
// regular files are read or written, a named pipe no one reads is never
// waited on, and every file that cannot be written says so, while the run
// goes on to its clean end.
TEST(ScriptedRun, TheScriptsFilesFollowTheLibrarysFileRules)
{
    const std::string dir = MakeWorkDir("script-files");
    CopyFile(BundledCharacter(), dir + "/DxChara.x");
    ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.txt").c_str(), 0600), 0);
    // Runs the demo with no more than 512 bytes a file (a disk that fills up),
    // the signal that limit raises ignored, as it is by programs that write.
    const std::string small = dir + "/small-files.sh";
    std::ofstream(small) << "#!/bin/sh\nulimit -f 1\ntrap '' XFSZ\nexec '" << DemoExecutable() << "'\n";
    chmod(small.c_str(), 0755);
    const struct {
        const char* what;
        std::string action;  // at frame 1
        std::string line;    // after "platform: test script: cannot write "
        bool smallFiles;
    } cases[] = {
        {"a capture to a named pipe no one reads", "capture " + dir + "/pipe.png",
         "capture " + dir + "/pipe.png: not a regular file", false},
        {"a stamp to a named pipe no one reads", "stamp " + dir + "/pipe.txt",
         "stamp " + dir + "/pipe.txt: not a regular file", false},
        {"a capture to a device that is always full", "capture /dev/full", "capture /dev/full: not a regular file",
         false},
        {"a capture in a folder that is not there", "capture " + dir + "/gone/frame.png",
         "capture " + dir + "/gone/frame.png: cannot open the file (No such file or directory)", false},
        {"a capture larger than may be written", "capture " + dir + "/frame.png",
         "capture " + dir + "/frame.png: File too large", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = ScriptedEnvironment(dir, "1 " + c.action + "\n3 close\n");
        pid_t demo = c.smallFiles ? SpawnProgram(small, dir, env) : SpawnDemo(dir, env);
        EXPECT_EQ(WaitExit(demo, 60000), 0) << "-1000: it waited";
        EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "platform: test script: cannot write " + c.line + "\n");
    }

    // The script itself a named pipe: not waited on, and the start refused,
    // so that a broken test fails loudly.
    ASSERT_EQ(mkfifo((dir + "/script.fifo").c_str(), 0600), 0);
    std::vector<std::string> env = ScriptedEnvironment(dir, "");
    for (std::string& e : env)
        if (e.rfind("PLATFORM_TEST_SCRIPT=", 0) == 0) e = "PLATFORM_TEST_SCRIPT=" + dir + "/script.fifo";
    RunResult run = RunDemo(dir, env, 60);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.errorOutput, "platform: test script " + dir + "/script.fifo: not a regular file\n");
}

// A stop request that comes before the program has run a line of its own
// (here held back from its first instruction, as a parent may leave it):
// start-up and the model load go on, the first ProcessMessages ends the run.
TEST(ScriptedRun, AStopRequestBeforeAnythingRanEndsTheRunInOrder)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::string dir = MakeWorkDir("stop-at-once-" + std::to_string(signal));
        CopyFile(BundledCharacter(), dir + "/DxChara.x");
        pid_t demo = SpawnDemoHoldingStopRequests(dir, ScriptedEnvironment(dir, "100000000 close\n"));
        ASSERT_GT(demo, 0);
        ASSERT_EQ(kill(demo, signal), 0);
        EXPECT_EQ(WaitExit(demo, 60000), 0) << "-1000: the request was never taken";
        EXPECT_EQ(ReadFile(dir + "/stderr.txt"), "");
    }
}

}  // namespace
}  // namespace e2e
