// demo_runner.cpp: see demo_runner.h.
#include "demo_runner.h"

// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// The name is rebuilt from the process id on each call, so calls within one test process agree
// without stored state, while test processes running side by side get separate roots. With TMPDIR
// unset or empty and pid 4321 it is /tmp/demo-e2e-4321.
std::string TempRootPath()
{
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/demo-e2e-" + std::to_string(getpid());
}

std::string TempRoot()
{
    // The result of mkdir is ignored because from the second call on the folder already exists and
    // the call fails with EEXIST.
    std::string root = TempRootPath();
    mkdir(root.c_str(), 0700);
    return root;
}

// Each run leaves its model copy, captures and logs behind; they are only
// worth keeping when something failed.
class RemoveTempRootIfAllPassed : public testing::Environment {
public:
    void TearDown() override
    {
        std::string root = TempRootPath();
        struct stat info;
        // No folder means that no test asked for a work folder, so there is nothing to keep or
        // remove.
        if (stat(root.c_str(), &info) != 0) return;
        if (!testing::UnitTest::GetInstance()->Passed()) {
            std::printf("the runs' folders are kept in %s\n", root.c_str());
            return;
        }
        std::string command = "rm -rf '" + root + "'";
        if (std::system(command.c_str()) != 0) std::printf("cannot remove %s\n", root.c_str());
    }
};
// The initializer runs before main, which registers the environment ahead of RUN_ALL_TESTS. gtest
// owns the object and deletes it; the pointer is there to give the call a place at namespace
// scope.
testing::Environment* const removeTempRoot = testing::AddGlobalTestEnvironment(new RemoveTempRootIfAllPassed);

// Environment for a child: ours, minus display settings, plus `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // A variable `extra` sets replaces ours (getenv would find ours first).
        bool replaced = false;
        // The compared prefix includes the '=': "DISPLAY=:5" gives "DISPLAY=", which does not
        // match "DISPLAY_X=1". Entries of `extra` must therefore contain a '='. Without one, npos
        // + 1 wraps to 0 and the empty prefix matches every variable, dropping the whole inherited
        // environment.
        for (const std::string& x : extra) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
        if (replaced) continue;
        // The tests set these themselves where they need them, through `extra`, which is appended
        // after this filter. Left in, the developer's own desktop or PLATFORM_ settings would
        // change what the child does.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("PLATFORM_", 0) == 0 ||
            entry.rfind("GDK_SCALE=", 0) == 0)
            continue;
        // Taken out here so that the block after the loop can add its own values without a
        // duplicate in front of them. In the plain build only ASAN_OPTIONS comes back, unchanged.
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("LSAN_OPTIONS=", 0) == 0 ||
            entry.rfind("LD_PRELOAD=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
#ifdef E2E_PRELOAD
    // The sanitizer build: the GL driver preloaded stays mapped to the end,
    // so leak checking stays on with only the driver's own leaks suppressed.
    env.push_back(std::string("LD_PRELOAD=") + E2E_PRELOAD);
    // The leak setting goes last because a later option overrides an earlier one: "detect_leaks=0"
    // becomes "detect_leaks=0:detect_leaks=1", which leaves leak checking on.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=1");
    env.push_back(std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + E2E_LEAK_SUPPRESSIONS);
#else
    if (asan) env.push_back(std::string("ASAN_OPTIONS=") + asan);
#endif
    env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    for (const std::string& e : extra) env.push_back(e);
    return env;
}

// Returns the child's pid, or -1 when fork fails. The parent does not learn here whether the
// program started: a failed step in the child shows up later as exit code 120 to 123 from
// WaitExit. An empty `errFile` asks for a stderr without a reader, and a negative `uid` keeps the
// current user.
pid_t Spawn(const std::string& workDir, const std::vector<std::string>& extraEnv, const std::string& errFile,
            std::string exe = DemoExecutable(), int uid = -1, bool holdStopRequests = false)
{
    std::vector<std::string> env = ChildEnvironment(extraEnv);
    // Blocked here, around the fork, so that the child has them blocked from
    // its first instruction: a signal sent the moment fork returns waits.
    sigset_t stops, ours;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
    if (holdStopRequests) sigprocmask(SIG_BLOCK, &stops, &ours);
    pid_t pid = fork();
    // The parent takes its old mask back, also when fork failed. The child skips this, and since
    // execve keeps both the blocked mask and pending signals, the new program starts with the
    // three still held.
    if (holdStopRequests && pid != 0) sigprocmask(SIG_SETMASK, &ours, nullptr);
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(120);
        int err = -1;
        if (!errFile.empty()) {
            // Opened before the change of user below, so the caller's rights decide whether the
            // log can be created and the other user needs none on it.
            err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {  // a pipe whose reader is gone
            int ends[2];
            if (pipe(ends) != 0) _exit(123);
            // With the only read end closed, a write to stderr raises SIGPIPE, or fails with EPIPE
            // where that signal is ignored.
            close(ends[0]);
            err = ends[1];
        }
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // The same number serves as user and group id.
        if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                         setuid(static_cast<uid_t>(uid)) != 0))
            _exit(122);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {exe.data(), nullptr};
        execve(exe.c_str(), argv, envp.data());
        // Reached only when execve failed. _exit rather than exit, so that the forked copy of the
        // test process does not run its exit handlers or flush its buffered output a second time.
        _exit(121);
    }
    return pid;
}

}  // namespace

Image LoadPng(const std::string& path)
{
    Image image;
    int channels = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds; `channels` receives the
    // file's own count and is not used. A file that cannot be read or decoded gives an image whose
    // empty() is true.
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return Image{};
    // The cast comes first so that the product is computed in size_t and not in int. A 640x480
    // picture takes 640 * 480 * 4 = 1228800 bytes.
    image.rgba.assign(data, data + size_t(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
}

void SavePng(const Image& image, const std::string& path)
{
    stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4);
}

std::string MakeWorkDir(const std::string& name)
{
    std::string dir = TempRoot() + "/" + name;
    // A name used before in this process gets its old contents cleared. rm -f accepts a missing
    // folder, so a failure here means that something really stayed behind. The path stands in
    // single quotes, so `name` must not contain one.
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot clear " << dir;
    mkdir(dir.c_str(), 0700);
    return dir;
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    // Inserting an empty buffer sets failbit on `out`, so an empty source fails the check below
    // just as a missing one does. ASSERT_TRUE returns from this function only; the calling test
    // goes on.
    out << in.rdbuf();
    ASSERT_TRUE(in && out) << "copy " << from << " -> " << to;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls every 5 ms and also collects the child, so call it once per pid. A child ended by a signal
// gives 128 plus its number, as in a shell: SIGTERM (15) gives 143. If waitpid fails, for instance
// because the child was already collected, the result is -1001.
int WaitExit(pid_t pid, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -1001;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // A blocking wait is fine after SIGKILL, which the child cannot hold off; it keeps a
            // zombie from staying behind.
            waitpid(pid, &status, 0);
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> ScriptedEnvironment(const std::string& workDir, const std::string& script)
{
    std::string scriptFile = workDir + "/script.txt";
    // The temporary stream is destroyed at the end of this statement, so the script is flushed and
    // closed before a demo can be started to read it.
    std::ofstream(scriptFile) << script;
    return {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=" + workDir, "PLATFORM_TEST_LOCK_FOLDER=" + workDir,
            "PLATFORM_NO_PACING=1", "PLATFORM_TEST_SCRIPT=" + scriptFile};
}

pid_t SpawnDemo(const std::string& workDir, const std::vector<std::string>& environment)
{
    return Spawn(workDir, environment, workDir + "/stderr.txt");
}

pid_t SpawnDemoWithoutStderrReader(const std::string& workDir, const std::vector<std::string>& environment)
{
    return Spawn(workDir, environment, "");
}

pid_t SpawnDemoHoldingStopRequests(const std::string& workDir, const std::vector<std::string>& environment)
{
    return Spawn(workDir, environment, workDir + "/stderr.txt", DemoExecutable(), -1, true);
}

pid_t SpawnProgram(const std::string& program, const std::string& workDir, const std::vector<std::string>& environment,
                   int uid)
{
    return Spawn(workDir, environment, workDir + "/stderr.txt", program, uid);
}

RunResult RunDemo(const std::string& workDir, const std::vector<std::string>& environment, int timeoutSeconds)
{
    pid_t pid = SpawnDemo(workDir, environment);
    RunResult result;
    result.exitCode = WaitExit(pid, timeoutSeconds * 1000);
    // Read only after WaitExit, when the child has written all it will write.
    result.errorOutput = ReadFile(workDir + "/stderr.txt");
    return result;
}

RunResult RunScripted(const std::string& workDir, const std::string& script, int timeoutSeconds)
{
    return RunDemo(workDir, ScriptedEnvironment(workDir, script), timeoutSeconds);
}

// ---- Xvfb -------------------------------------------------------------

namespace {

// Starts Xvfb on a display it picks; its pid and display name, or -1.
//
// The server writes its number and then, in a second write, a newline: the
// pipe stays open until that newline is read. Closed after the first write,
// it makes the second fail, and the server ends at once ("Cannot write
// display number"), its number free for the next test's server to take.
pid_t StartServer(const std::string& screen, std::string& name)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // The write end is left open across exec on purpose: Xvfb inherits it and is told its
        // number.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", (char*)nullptr);
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read below would never see end of
    // file when the server dies without writing.
    close(fds[1]);
    std::string number;
    for (char c;;) {
        // Reads byte by byte up to the newline, end of file or an error. "57" and a newline give
        // the number 57 and the name ":57".
        ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (server < 0) return -1;
    // Nothing read usually means that Xvfb is not installed (the child exits with 127) or ended
    // early. It is killed and collected here, so the caller has no process to clean up after a -1.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        return -1;
    }
    name = ":" + number;
    return server;
}

// The pid of the process at the other end of an X connection.
pid_t ServerOf(Display* display)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // The kernel records these credentials for a local socket, so they tell which process is
    // behind a display name, which the name itself cannot.
    if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return -1;
    return peer.pid;
}

}  // namespace

VirtualDisplay::VirtualDisplay(const char* screenSize)
{
    const std::string screen = std::string(screenSize) + "x24";
    // Windows come and go while we walk the tree (a program's start-up makes
    // short-lived ones): an error about a vanished window is not fatal here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A busy machine may make the first connection wait, or the server fail
    // to start: try again, with a new server if need be. A display name is
    // only ours while our server lives, so the connection is checked to
    // reach our server's process: once it has ended, the same name may
    // already be another test's server, which that test will end under us.
    for (int attempt = 0; attempt < 5 && !display_; ++attempt) {
        // The pause grows with each new attempt: none before the first, then 100, 200, 300 and 400
        // ms.
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        server_ = StartServer(screen, name_);
        if (server_ <= 0) continue;
        for (int tries = 0; tries < 20 && !display_; ++tries) {
            Display* d = XOpenDisplay(name_.c_str());
            if (d && ServerOf(d) == server_) {
                display_ = d;
                break;
            }
            if (d) XCloseDisplay(d);
            // This waitpid also collects the ended server, so server_ is set to -1 to keep the
            // code below and the destructor from signalling a pid that may belong to another
            // process by then.
            if (waitpid(server_, nullptr, WNOHANG) == server_) {  // ended: the name is not ours
                server_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The server still runs but never accepted a connection; it is ended and collected before
        // the next attempt starts another.
        if (!display_ && server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        if (!display_) server_ = -1;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // Close first, then stop the server: Xlib treats a broken connection as fatal and would end
    // the test process. After KillServer both fields are reset and nothing happens here.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

pid_t VirtualDisplay::StartDemo(const std::string& workDir, const std::string& runtimeDir,
                                const std::vector<std::string>& environment)
{
    const std::string lockFolder = runtimeDir.empty() ? workDir : runtimeDir;
    std::vector<std::string> env = {"DISPLAY=" + name_, "XDG_RUNTIME_DIR=" + lockFolder,
                                    "PLATFORM_TEST_LOCK_FOLDER=" + lockFolder};
    env.insert(env.end(), environment.begin(), environment.end());
    return Spawn(workDir, env, workDir + "/stderr.txt");
}

void VirtualDisplay::SetResources(const std::string& resources)
{
    Display* d = static_cast<Display*>(display_);
    // Replaces the whole database rather than adding to it. Xlib reads this property when a
    // program connects, so set it before StartDemo if the demo is to start with it.
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    // XSync waits until the server has handled the request, so a program started next finds the
    // property in place.
    XSync(d, False);
}

void VirtualDisplay::Resize(unsigned long window, int width, int height)
{
    Display* d = static_cast<Display*>(display_);
    // At the top-left corner: a window partly off the screen cannot be captured.
    XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // On return the server has processed the request; the demo hears of the new size through an
    // event and redraws in its own time.
    XSync(d, False);
}

bool VirtualDisplay::Size(unsigned long window, int& width, int& height)
{
    Display* d = static_cast<Display*>(display_);
    Window root;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    // For a vanished window the error handler set in the constructor swallows the error and this
    // returns 0, leaving `width` and `height` untouched.
    if (!XGetGeometry(d, window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

namespace {

// Searches the tree depth first from `w` and returns the first window that carries the pid and is
// viewable, meaning that it and its ancestors are mapped. A match not yet mapped does not count;
// the search goes on below it and a later poll can find it.
unsigned long FindWindowOfPid(Display* d, Window w, Atom pidAtom, pid_t pid)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands over 32-bit property items as an array of long, whatever the size of long,
        // hence the cast to unsigned long and not to a 32-bit type.
        bool match = count == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) found = FindWindowOfPid(d, children[i], pidAtom, pid);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

unsigned long VirtualDisplay::WaitForWindow(pid_t pid, int timeoutMs)
{
    Display* d = static_cast<Display*>(display_);
    // False creates the atom if no client has used it yet, so the value is valid even before the
    // demo sets the property.
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        unsigned long w = FindWindowOfPid(d, DefaultRootWindow(d), pidAtom, pid);
        if (w) {
            // This class starts no window manager that would give a new window the keyboard focus,
            // so it is done here.
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            XSync(d, False);
            return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

void VirtualDisplay::Key(unsigned long window, const char* keysym, bool down)
{
    Display* d = static_cast<Display*>(display_);
    // XTest keys go to whatever window has the focus, not to a named one, so the focus is set
    // again before each key. A key pressed with `down` true stays held in the server until a call
    // with false.
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
}

Image VirtualDisplay::Capture(unsigned long window)
{
    Display* d = static_cast<Display*>(display_);
    XWindowAttributes attributes;
    Image image;
    if (!XGetWindowAttributes(d, window, &attributes)) return image;
    // XGetImage fails for a window that is unmapped or partly off the screen; the result is then
    // an empty image, not an exception or a failed test.
    XImage* x = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!x) return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int xx = 0; xx < image.width; ++xx) {
            // The screen has 24-bit colour, with red in the high byte: 0x3366CC becomes 51, 102,
            // 204. X supplies no alpha, so it is set to opaque. The pixel at (2, 1) of a 640 wide
            // window starts at byte (640 + 2) * 4 = 2568.
            unsigned long p = XGetPixel(x, xx, y);
            unsigned char* out = &image.rgba[(size_t(y) * image.width + xx) * 4];
            out[0] = (p >> 16) & 0xFF;
            out[1] = (p >> 8) & 0xFF;
            out[2] = p & 0xFF;
            out[3] = 255;
        }
    XDestroyImage(x);
    return image;
}

void VirtualDisplay::Close(unsigned long window)
{
    // What a window manager sends when the user clicks the close button.
    Display* d = static_cast<Display*>(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request, so the program ends by its own path; wait for that with WaitExit.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

void VirtualDisplay::KillServer()
{
    // This side disconnects before the kill, since the loss of the server would otherwise end the
    // test process through Xlib's fatal error handler. Afterwards ok() is false and the calls that
    // use display_ must not be made; name_ keeps its value.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
    if (server_ > 0) {
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    server_ = -1;
}

std::string DemoExecutable() { return DEMO_EXECUTABLE; }
std::string BundledCharacter() { return BUNDLED_CHARACTER; }
std::string FixturePath(const std::string& name) { return std::string(E2E_FIXTURES) + "/" + name; }

}  // namespace e2e
