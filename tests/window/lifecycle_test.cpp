// lifecycle_test.cpp: starting and ending the platform, refused calls, start-up
// failures, and the single-copy lock.
#include <gmock/gmock.h>
#include <malloc.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "window/instance_lock.h"
#include "window_test_support.h"

namespace {

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Sets (or, given nullptr, unsets) an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(Lifecycle, OpensA640x480WindowAndEndsOnce)
{
    ASSERT_EQ(InitPlatform(), 0);
    SDL_Window* shown = SDL_GL_GetCurrentWindow();
    ASSERT_NE(shown, nullptr);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(shown, &width, &height);
    EXPECT_EQ(width, 640);  // the offscreen display has no high-DPI scaling
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(shown), "Character Demo");
    EXPECT_FALSE(SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN);
    int depth = 0, major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(depth, 24);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(PresentFrame(), 0);

    EXPECT_EQ(EndPlatform(), 0);
    EXPECT_EQ(EndPlatform(), 0);  // a second end does nothing
    EXPECT_EQ(SDL_WasInit(0), 0u);

    // ...and it can start again, so everything, the lock included, was released.
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(EndPlatform(), 0);
}

TEST(Lifecycle, CallsBeforeInitialisationAreRefused)
{
    EXPECT_EQ(EndPlatform(), 0);
    for (int closedRun = 0; closedRun < 2; ++closedRun) {
        CaptureStderr();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(ProcessMessages(), -1);
            EXPECT_EQ(PresentFrame(), -1);
            EXPECT_EQ(ReadInput(InputKeyboardAndPad1), 0);
        }
        std::string log = GetCapturedStderr();
        // Said once per operation, however often the program asks.
        EXPECT_EQ(log,
                  "platform: ProcessMessages: the platform is not initialised\n"
                  "platform: PresentFrame: the platform is not initialised\n"
                  "platform: ReadInput: the platform is not initialised\n");
        // After another run the refusals are news again.
        ASSERT_EQ(InitPlatform(), 0);
        EndPlatform();
    }
}

TEST_F(OpenPlatform, SecondInitialisationIsRefusedAndTheFirstGoesOn)
{
    CaptureStderr();
    EXPECT_EQ(InitPlatform(), -1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("InitPlatform: refused, the platform is already initialised"));
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(PresentFrame(), 0);
}

// Bytes the program holds from malloc, in all its arenas (mallocs the GL
// driver and its rasteriser threads make included), used or not yet
// touched: unlike the resident size, not moved by free memory the arenas
// keep or give back.
long HeapInUseKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// A swap need not submit what was drawn: on the offscreen driver it does not,
// and the software rasteriser then queues frame after unexecuted frame, so
// memory grows with every frame presented. Frames full of triangles, as fast
// as they go: what the process holds after the first few hundred stays put.
TEST(Presentation, MemoryStaysFlatFrameAfterFrame)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer memory grows with its quarantine of freed blocks, not with frames";
#endif
    ScopedVariable noPacing("PLATFORM_NO_PACING", "1");
    ASSERT_EQ(InitPlatform(), 0);
    int model = LoadModel(BUNDLED_CHARACTER);
    ASSERT_GE(model, 0);
    ASSERT_EQ(SetCameraPositionAndTarget({0, 1200, -2000}, {0, 400, 0}), 0);
    // The first frames grow the driver's caches (on a small, busy machine
    // for several hundred). Then, every 50 frames, the heap's growth: a leak
    // grows it in every such stretch; a cache, or on a loaded machine the
    // rasteriser holding more frames' data for a while, grows it in some
    // stretches and never in all (seen under load: 7 of 12). So the
    // quietest stretches tell them apart: a leak of 20 KB a frame (1 MB a
    // stretch) fails; the unflushed frames this test was written for grew
    // the heap by about half a megabyte each.
    constexpr int Settle = 300, Stretch = 50, Stretches = 12;
    std::vector<long> growth;
    long previous = 0;
    for (int frame = 0; frame <= Settle + Stretch * Stretches; ++frame) {
        if (frame >= Settle && (frame - Settle) % Stretch == 0) {
            long now = HeapInUseKilobytes();
            if (frame > Settle) growth.push_back(now - previous);
            previous = now;
        }
        ASSERT_EQ(ClearDrawTarget(), 0);
        ASSERT_EQ(DrawModel(model), 0);
        ASSERT_EQ(PresentFrame(), 0);
    }
    EndPlatform();
    std::string shown;
    for (long g : growth) shown += " " + std::to_string(g);
    std::vector<long> sorted = growth;
    std::sort(sorted.begin(), sorted.end());
    const long quietest = sorted[1];  // the second smallest: one stretch may free what others took
    std::printf("heap growth per %d frames after the first %d, KB:%s\n", Stretch, Settle, shown.c_str());
    EXPECT_LT(quietest, 512) << "KB in the quietest stretches of " << Stretch << " frames, each stretch:" << shown;
}

// The video start is given an empty compose table (window/window_system.h)
// and the environment is put back: a program's children see the user's.
TEST(Lifecycle, LeavesTheComposeFileSettingAsItFoundIt)
{
    for (const char* users : {static_cast<const char*>(nullptr), "/home/someone/.XCompose"}) {
        SCOPED_TRACE(users ? users : "(unset)");
        ScopedVariable compose("XCOMPOSEFILE", users);
        ASSERT_EQ(InitPlatform(), 0);
        const char* after = std::getenv("XCOMPOSEFILE");
        EXPECT_EQ(after ? std::string(after) : "(unset)", users ? users : "(unset)");
        EndPlatform();
    }
}

TEST(WindowMode, ChosenBeforeInitialisationRefusedAfter)
{
    EXPECT_EQ(ChangeWindowMode(false), 0);
    ASSERT_EQ(InitPlatform(), 0);
    SDL_Window* shown = SDL_GL_GetCurrentWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(shown, &width, &height);
    EXPECT_EQ(width, desktop.w);
    EXPECT_EQ(height, desktop.h);

    CaptureStderr();
    EXPECT_EQ(ChangeWindowMode(true), -1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("ChangeWindowMode: refused"));
    EndPlatform();

    // The refused call changed nothing; a call between runs counts again.
    EXPECT_EQ(ChangeWindowMode(true), 0);
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN);
    EndPlatform();
}

// Without SDL_VIDEODRIVER naming it (unset or empty), SDL's offscreen driver
// is never a fallback: no display means no start, not an invisible run.
TEST(StartFailure, NoDisplayGivesMinusOneAndSaysWhyThenReleasesEverything)
{
    struct Case {
        const char* what;
        const char* driver;  // SDL_VIDEODRIVER, nullptr: unset
        const char* display;  // DISPLAY, nullptr: unset
    };
    const Case cases[] = {
        {"x11 asked for, no server at DISPLAY", "x11", "unix:/nonexistent-display-for-a-test"},
        {"no driver asked for, no server at DISPLAY", nullptr, "unix:/nonexistent-display-for-a-test"},
        {"no driver asked for, DISPLAY unset", nullptr, nullptr},
        // `SDL_VIDEODRIVER= demo`, a common slip, asks for nothing either.
        {"SDL_VIDEODRIVER set but empty, DISPLAY unset", "", nullptr},
        {"SDL_VIDEODRIVER set but empty, no server at DISPLAY", "", "unix:/nonexistent-display-for-a-test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable driver("SDL_VIDEODRIVER", c.driver);
        ScopedVariable display("DISPLAY", c.display);
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        CaptureStderr();
        EXPECT_EQ(InitPlatform(), -1);
        std::string log = GetCapturedStderr();
        EXPECT_THAT(log, HasSubstr("InitPlatform: cannot start SDL video"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(SDL_WasInit(0), 0u);
        EXPECT_TRUE(LockIsFree());
        EXPECT_EQ(EndPlatform(), 0);
        EXPECT_EQ(SDL_WasInit(0), 0u);
    }
    // Nothing was left behind: the lock and SDL are free for the next start.
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(EndPlatform(), 0);
}

TEST(StartFailure, OpenGLOlderThan33IsRefused)
{
    // Mesa reads this once per process, so the attempt runs in a child. The
    // child's GL driver is gone by its exit, so a leak check there could
    // only report the driver's leaks without their names.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string noLeakCheck = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    ChildProcess child =
        StartChild("init", {{"MESA_GL_VERSION_OVERRIDE", "3.0"}, {"ASAN_OPTIONS", noLeakCheck.c_str()}});
    ASSERT_GT(child.pid, 0);
    std::string log = ReadChildUntil(child, "InitPlatform=");
    EXPECT_EQ(WaitChild(child), 1) << log;
    EXPECT_THAT(log, HasSubstr("InitPlatform=-1"));
    EXPECT_THAT(log, testing::ContainsRegex("InitPlatform: .*OpenGL 3.3 core"));
}

TEST(SingleCopy, SecondCopyRefusedUntilTheFirstIsKilled)
{
    ChildProcess first = StartChild("hold");
    ASSERT_GT(first.pid, 0);
    ASSERT_THAT(ReadChildUntil(first, "holding\n"), HasSubstr("holding"));

    CaptureStderr();
    EXPECT_EQ(InitPlatform(), -1);
    std::string log = GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("InitPlatform: another copy of this program is already running for this user"));
    EXPECT_THAT(log, HasSubstr("pid " + std::to_string(first.pid)));
    EXPECT_THAT(log, HasSubstr(LockFile()));
    EXPECT_EQ(SDL_WasInit(0), 0u);  // refused before SDL started

    // kill -9 runs no clean-up at all: the kernel alone frees the lock.
    ASSERT_EQ(kill(first.pid, SIGKILL), 0);
    EXPECT_EQ(WaitChild(first), 128 + SIGKILL);
    ASSERT_EQ(InitPlatform(), 0);

    // Now this process holds it, and a new copy is the one refused.
    ChildProcess second = StartChild("hold");
    ASSERT_GT(second.pid, 0);
    std::string secondLog = ReadChildUntil(second, "\n");
    EXPECT_EQ(WaitChild(second), 3) << secondLog;
    EXPECT_THAT(secondLog, HasSubstr("another copy"));

    // A program the holder starts does not keep the lock after the holder ends.
    ChildProcess started = StartChild("idle");
    ASSERT_GT(started.pid, 0);
    ASSERT_THAT(ReadChildUntil(started, "idle\n"), HasSubstr("idle"));
    EXPECT_FALSE(LockIsFree());
    EndPlatform();
    EXPECT_TRUE(LockIsFree());
    kill(started.pid, SIGKILL);
    WaitChild(started);
}

// A program that only makes pictures (a model tool's preview) runs unseen
// beside a visible copy, and reads back what it drew; the choice lasts one run.
TEST(SingleCopy, AnUnseenRunTakesNoLockAndReadsItsPictureBack)
{
    std::vector<unsigned char> picture(640 * 480 * 4);
    CaptureStderr();
    EXPECT_EQ(ReadFramePixels(picture.data(), int(picture.size())), -1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("ReadFramePixels: the platform is not initialised"));

    ChildProcess holder = StartChild("hold");
    ASSERT_GT(holder.pid, 0);
    ASSERT_THAT(ReadChildUntil(holder, "holding\n"), HasSubstr("holding"));
    ASSERT_EQ(ChangeToOffscreen(), 0);
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(ChangeToOffscreen(), -1);  // too late for this run
    EXPECT_EQ(SetBackgroundColor(10, 200, 30), 0);
    EXPECT_EQ(ClearDrawTarget(), 0);
    ASSERT_EQ(ReadFramePixels(picture.data(), int(picture.size())), 0);
    for (size_t at : {size_t(0), picture.size() / 2, picture.size() - 4}) {
        EXPECT_EQ(picture[at], 10);
        EXPECT_EQ(picture[at + 1], 200);
        EXPECT_EQ(picture[at + 2], 30);
        EXPECT_EQ(picture[at + 3], 255);
    }
    CaptureStderr();
    EXPECT_EQ(ReadFramePixels(picture.data(), 640 * 480), -1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("cannot hold the 640x480 picture"));
    EndPlatform();

    // The next run is an ordinary one again: the holder refuses it.
    CaptureStderr();
    EXPECT_EQ(InitPlatform(), -1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("another copy of this program is already running"));
    kill(holder.pid, SIGKILL);
    WaitChild(holder);
}

// The lock's place is the user's: the runtime folder logind keeps for the
// uid and the cache folder in the home the user database names, whatever
// the environment says of them (a terminal, a cron job, sudo -E, ssh).
TEST(SingleCopy, LockFilesAreTheUsersWhateverTheEnvironmentSays)
{
    ScopedVariable noTestFolder("PLATFORM_TEST_LOCK_FOLDER", nullptr);
    std::string problems;
    const std::vector<std::string> paths = window::LockFilePaths(problems);
    const passwd* user = getpwuid(getuid());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::vector<std::string> expected;
    struct stat runtime;
    const std::string runtimeFolder = "/run/user/" + std::to_string(getuid());
    if (stat(runtimeFolder.c_str(), &runtime) == 0 && runtime.st_uid == getuid() && (runtime.st_mode & 022) == 0)
        expected.push_back(runtimeFolder + "/window_tests.lock");
    if (user && user->pw_dir && access(user->pw_dir, W_OK) == 0)
        expected.push_back(std::string(user->pw_dir) + "/.cache/window_tests@" + host + ".lock");
    EXPECT_EQ(paths, expected) << problems;

    const std::string elsewhere = std::getenv("XDG_RUNTIME_DIR");  // this test's own folder
    const std::vector<std::pair<const char*, const char*>> environments = {
        {"XDG_RUNTIME_DIR", nullptr}, {"XDG_RUNTIME_DIR", elsewhere.c_str()}, {"XDG_RUNTIME_DIR", "/proc"},
        {"HOME", nullptr},            {"HOME", "/tmp"},                        {"HOME", elsewhere.c_str()},
        {"XDG_CACHE_HOME", "/nonexistent"}, {"XDG_CACHE_HOME", elsewhere.c_str()},
    };
    for (const auto& variable : environments) {
        SCOPED_TRACE(std::string(variable.first) + "=" + (variable.second ? variable.second : "(unset)"));
        ScopedVariable changed(variable.first, variable.second);
        EXPECT_EQ(window::LockFilePaths(problems), paths);
    }
}

// Tests run copies side by side, each with a folder of its own for the lock;
// that folder too is used only when no one else can write in it.
TEST(SingleCopy, ATestsLockFolderIsUsedOnlyWhenOnlyTheUserCanWriteInIt)
{
    const std::string own = std::getenv("PLATFORM_TEST_LOCK_FOLDER");
    std::string problems;
    EXPECT_EQ(window::LockFilePaths(problems), std::vector<std::string>{own + "/window_tests.lock"}) << problems;
    const std::string aFile = own + "/window_tests.lock";
    std::string shared = own + "/shared";
    mkdir(shared.c_str(), 0700);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const struct {
        std::string folder;
        const char* problem;
    } unusable[] = {
        {"relative/folder", "'relative/folder' is not an absolute path"},
        {"", "'' is not an absolute path"},
        {"/nonexistent-folder-of-a-test", "/nonexistent-folder-of-a-test: No such file or directory"},
        {aFile, " is not a folder"},
        {"/tmp", "others can write in /tmp"},
        {shared, "others can write in "},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.folder);
        ScopedVariable folder("PLATFORM_TEST_LOCK_FOLDER", c.folder.c_str());
        EXPECT_TRUE(window::LockFilePaths(problems).empty());
        EXPECT_THAT(problems, HasSubstr(c.problem));
    }
}

// With nowhere to hold the lock the program still starts (refusing would
// leave the user without it for want of a folder), and says so once.
TEST(SingleCopy, WithNoPlaceForTheLockTheStartGoesOnAndSaysSo)
{
    ScopedVariable shared("PLATFORM_TEST_LOCK_FOLDER", "/tmp");
    CaptureStderr();
    ASSERT_EQ(InitPlatform(), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "platform: InitPlatform: no private folder can hold the single-copy lock file (others can write in "
              "/tmp); running without the single-copy check\n");
    EndPlatform();
}

// Without a runtime folder the lock once fell back to a fixed name in /tmp,
// which any other user could take first (a file, or a link as here).
TEST(SingleCopy, ALockNamePlantedInTmpDoesNotStopTheStart)
{
    std::string planted = "/tmp/window_tests-" + std::to_string(getuid()) + ".lock";
    bool madeHere = symlink("/nonexistent-target-of-a-planted-lock", planted.c_str()) == 0;
    {
        ScopedVariable noRuntime("XDG_RUNTIME_DIR", "");
        CaptureStderr();
        EXPECT_EQ(InitPlatform(), 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EndPlatform();
    }
    if (madeHere) unlink(planted.c_str());
}

}  // namespace
