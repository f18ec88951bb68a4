// window_test_main.cpp: runs the window tests on SDL's offscreen driver, each
// test process with a private folder for the single-copy lock so that
// parallel test processes never meet on it; and the child roles that
// the lock and start-up tests start this program in.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "headless_gl.h"
#include "window/instance_lock.h"
#include "window_test_support.h"

extern char** environ;

void PushKey(SDL_Scancode key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    event.window.windowID = window ? SDL_GetWindowID(window) : 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

ChildProcess StartChild(const char* role, const std::vector<std::pair<std::string, const char*>>& environment)
{
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        std::string setting = *entry;
        std::string name = setting.substr(0, setting.find('='));
        bool replaced = name == ChildRoleVariable;
        for (const auto& change : environment) replaced = replaced || change.first == name;
        if (!replaced) settings.push_back(setting);
    }
    settings.push_back(std::string(ChildRoleVariable) + "=" + role);
    for (const auto& change : environment)
        if (change.second) settings.push_back(change.first + "=" + change.second);
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(&setting[0]);
    envp.push_back(nullptr);

    ChildProcess child;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) == 0) {
        child.pid = pid;
        child.output = pipeEnds[0];
    } else {
        close(pipeEnds[0]);
    }
    close(pipeEnds[1]);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

std::string ReadChildUntil(const ChildProcess& child, const char* marker)
{
    std::string text;
    // Only a guard against a child that hangs; a healthy one answers within seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {child.output, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0) continue;
        char buffer[512];
        ssize_t length = read(child.output, buffer, sizeof buffer);
        if (length <= 0) break;
        text.append(buffer, static_cast<size_t>(length));
    }
    return text;
}

std::string LockFile()
{
    std::string problems;
    std::vector<std::string> paths = window::LockFilePaths(problems);
    return paths.empty() ? "" : paths[0];
}

bool LockIsFree()
{
    int fd = open(LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A second open file: flock refuses it while any other holds the lock, this process included.
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

int WaitChild(ChildProcess& child)
{
    int status = 0;
    if (child.pid > 0 && waitpid(child.pid, &status, 0) != child.pid) status = -1;
    if (child.output >= 0) close(child.output);
    child = ChildProcess();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

namespace {

// Take the single-copy lock through InitPlatform and keep it until killed.
int HoldLock()
{
    if (InitPlatform() != 0) return 3;
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) pause();
}

// A program the platform's holder started: it must not inherit the lock.
int Idle()
{
    std::printf("idle\n");
    std::fflush(stdout);
    for (;;) pause();
}

// Start and end once; the diagnostics go to stderr for the parent to read.
int InitOnce()
{
    int result = InitPlatform();
    EndPlatform();
    std::printf("InitPlatform=%d\n", result);
    return result == 0 ? 0 : 1;
}

// Start and say what the GL driver rasterises with: the renderer, the
// rasteriser threads asked for and the llvmpipe threads running.
int ReportRasteriserThreads()
{
    if (InitPlatform() != 0) return 1;
    auto getString = reinterpret_cast<const unsigned char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"));
    const char* renderer = getString ? reinterpret_cast<const char*>(getString(0x1F01)) : nullptr;  // GL_RENDERER
    int running = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
            char name[32] = "";
            if (std::FILE* comm = std::fopen(path.c_str(), "r")) {
                if (std::fgets(name, sizeof name, comm) && std::strncmp(name, "llvmpipe-", 9) == 0) ++running;
                std::fclose(comm);
            }
        }
        closedir(tasks);
    }
    const char* asked = std::getenv("LP_NUM_THREADS");
    std::printf("renderer=%s\nasked=%s\nrunning=%d\n", renderer ? renderer : "", asked ? asked : "(unset)", running);
    EndPlatform();
    return 0;
}

std::string runtimeFolder;

void RemoveRuntimeFolder()
{
    if (runtimeFolder.empty()) return;
    unlink(LockFile().c_str());
    rmdir(runtimeFolder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* role = std::getenv(ChildRoleVariable)) {
        if (std::strcmp(role, "hold") == 0) return HoldLock();
        if (std::strcmp(role, "init") == 0) return InitOnce();
        if (std::strcmp(role, "idle") == 0) return Idle();
        if (std::strcmp(role, "threads") == 0) return ReportRasteriserThreads();
        std::fprintf(stderr, "unknown child role %s\n", role);
        return 2;
    }
    runtimeFolder = support::UseHeadlessDisplay("window_tests");
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) support::KeepGraphicsLibrariesLoaded();
    int result = RUN_ALL_TESTS();
    RemoveRuntimeFolder();
    return result;
}
