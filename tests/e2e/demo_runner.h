// demo_runner.h: starts the real demo executable for end-to-end tests.
//
// Two ways: headless under SDL's offscreen driver, driven frame by frame by
// the library's test script (PLATFORM_TEST_SCRIPT), or in a real X server
// (Xvfb) with keys through XTest, capture with XGetImage and a window-manager
// close message, as a user's desktop would deliver them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// An RGBA image, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool empty() const { return rgba.empty(); }
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Image LoadPng(const std::string& path);
void SavePng(const Image& image, const std::string& path);

// A fresh folder for one run (under the test's temporary directory).
std::string MakeWorkDir(const std::string& name);
void CopyFile(const std::string& from, const std::string& to);

struct RunResult {
    int exitCode = -1000;  // -1000 when it did not exit by itself within the time limit
    std::string errorOutput;
};

// Runs the demo in `workDir` under the offscreen driver with the given
// script text (written to workDir/script.txt), pacing off. Waits for exit.
RunResult RunScripted(const std::string& workDir, const std::string& script, int timeoutSeconds = 120);

// The variables RunScripted adds: the offscreen driver, that script (written
// here), pacing off, the single-copy lock in workDir.
std::vector<std::string> ScriptedEnvironment(const std::string& workDir, const std::string& script);
// Starts the demo in `workDir` with our environment minus any display
// settings (DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER) plus `environment`;
// its stderr goes to workDir/stderr.txt. Its pid.
pid_t SpawnDemo(const std::string& workDir, const std::vector<std::string>& environment);
// SpawnDemo with stderr a pipe whose reader has gone (as in `demo | head -1`
// once head has ended).
pid_t SpawnDemoWithoutStderrReader(const std::string& workDir, const std::vector<std::string>& environment);
// SpawnDemo with SIGTERM, SIGINT and SIGHUP blocked from its first
// instruction on, so that one sent at once waits, pending, until the program
// takes it: a stop request that came before anything of the program ran.
pid_t SpawnDemoHoldingStopRequests(const std::string& workDir, const std::vector<std::string>& environment);
// SpawnDemo for another program (a copy of the demo under a name of its
// own) and, given a uid (the caller being root), as that user.
pid_t SpawnProgram(const std::string& program, const std::string& workDir, const std::vector<std::string>& environment,
                   int uid = -1);
// SpawnDemo, then waits for the exit.
RunResult RunDemo(const std::string& workDir, const std::vector<std::string>& environment, int timeoutSeconds = 120);

// A running Xvfb server of its own (display picked by the server), with one
// screen of the given size.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const char* screenSize = "1024x768");
    ~VirtualDisplay();
    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }

    // Starts the demo on this display in workDir, with its single-copy lock
    // in runtimeDir (workDir when empty) and extra environment settings
    // ("NAME=value"); returns its pid (or -1).
    pid_t StartDemo(const std::string& workDir, const std::string& runtimeDir = "",
                    const std::vector<std::string>& environment = {});
    // Sets the server's resource database (the root window's RESOURCE_MANAGER
    // property, as xrdb and desktops do), e.g. "Xft.dpi:\t192\n".
    void SetResources(const std::string& resources);
    // Moves the window to the top-left corner and gives it another size, as a
    // tiling window manager does whatever the window's size hints say.
    void Resize(unsigned long window, int width, int height);
    // The window's size now; false when there is no such window.
    bool Size(unsigned long window, int& width, int& height);
    // Waits until the process with this pid has a mapped window; 0 if none came.
    unsigned long WaitForWindow(pid_t pid, int timeoutMs = 20000);
    void Key(unsigned long window, const char* keysym, bool down);
    Image Capture(unsigned long window);
    void Close(unsigned long window);
    // Ends the server at once (after closing this side's connection), as
    // when the X server of a desktop crashes.
    void KillServer();

private:
    pid_t server_ = -1;
    void* display_ = nullptr;  // Display*
    std::string name_;
};

// Waits for a child to exit; its exit code, or -1000 after the time limit (then it is killed).
int WaitExit(pid_t pid, int timeoutMs);
std::string ReadFile(const std::string& path);

// Path of the demo executable and of the bundled character, from the build.
std::string DemoExecutable();
std::string BundledCharacter();
std::string FixturePath(const std::string& name);

}  // namespace e2e
