// window_sdl.cpp: the window, its messages and presentation, on SDL2.
//
// InitPlatform takes, in order: the single-copy lock, SDL's video, the
// software rasteriser's threads (render/core/rasteriser_threads.h), a 640x480
// window with its GL context (window/gl_context.h: OpenGL 3.3 core, in a
// browser WebGL 2), the pacing decision, input, and the renderer. The game
// pad subsystems start after the first frame is shown, so the first picture
// does not wait for them. The window's framebuffer is never
// multisampled: the renderer decides on anti-aliasing once it knows what it
// runs on (render/core/antialiasing.h). The window opens hidden, scaled for a
// high-density desktop (window/desktop_scale.h), and is shown once its
// context works. An unseen run (ChangeToOffscreen, for programs that make
// pictures) takes neither the lock nor the signals, pads or pacing, and its
// window is SDL's offscreen one, never shown. Any failure undoes what was
// taken, in reverse, and says why in one line. EndPlatform releases it all
// once, models and renderer first, while the context they belong to still
// exists.
//
// Whatever size the window manager gives the window later, the renderer fits
// the 640x480 picture into it (render/core/letterbox.h).
//
// SIGTERM, SIGINT and SIGHUP (the terminal that started the program closed)
// end the run like the close button, from the library's first call on, and
// so do what other systems send instead (window/stop_requests.h). A failed
// start is also shown where a user without a terminal sees it
// (PlatformShowStartupFailure). A lost X server ends the
// program with one line (window/window_system.h).
//
// The end-to-end test script (testscript/test_script.h) hooks into
// ProcessMessages and PresentFrame; without PLATFORM_TEST_SCRIPT it does
// nothing.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Platform.h"
#include "diagnostics/log.h"
#include "diagnostics/report_once.h"
#include "models/model_system.h"
#include "render/core/letterbox.h"
#include "render/core/rasteriser_threads.h"
#include "render/gl/gl_api.h"
#include "render/gl/renderer.h"
#include "testscript/test_script.h"
#include "window/desktop_scale.h"
#include "window/gl_context.h"
#include "window/input_events.h"
#include "window/instance_lock.h"
#include "window/pacing.h"
#include "window/stop_requests.h"
#include "window/window_system.h"

namespace {

const char* const Title = "Character Demo";
// While minimised, messages are looked at this often. SDL_WaitEventTimeout
// would poll every millisecond here (the offscreen driver, or any driver once
// a pad is attached: measured 1.8 % of a core); 20 looks a second cost about
// 0.15 % (bench/bench_present.cpp, OneSecondMinimised) and still see a
// restore, a close or a signal at once to the eye.
constexpr int MinimisedPollMilliseconds = 50;
enum class Pacing {
    Free,          // PLATFORM_NO_PACING=1: as fast as the machine goes
    Vsync,         // the swap waits for the display
    Timer,         // the deadline timer
    WindowSystem,  // the window system's own frames (a browser's, which the program must wait for)
};

struct WindowState {
    bool open = false;
    bool windowed = true;
    bool offscreen = false;  // ChangeToOffscreen: unseen, for pictures
    bool closed = false;     // the run was asked to end
    bool minimised = false;  // wait instead of spinning
    bool padsStarted = false;  // after the first frame (window::StartPads)
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int drawableWidth = 0;
    int drawableHeight = 0;
    // More pixels than the driver draws (render/core/letterbox.h): frames are
    // not shown until the window is back within its limits.
    bool beyondDriver = false;
    bool beyondDriverReported = false;  // said once a run
    render::DrawLimits driverLimits;    // asked once the context exists

    Pacing pacing = Pacing::Free;
    window::DeadlineTimer timer;
    window::VsyncCheck vsyncCheck;
};

WindowState state;
window::InstanceLock singleCopy;

// A program that calls on after a refusal (every frame, say) hears of it
// once per operation until the platform next opens or closes.
const char ChangeWindowModeName[] = "ChangeWindowMode";
const char ChangeToOffscreenName[] = "ChangeToOffscreen";
const char ProcessMessagesName[] = "ProcessMessages";
const char PresentFrameName[] = "PresentFrame";

void ForgetWindowRefusals()
{
    for (const char* operation : {ChangeWindowModeName, ChangeToOffscreenName, ProcessMessagesName, PresentFrameName})
        diagnostics::ForgetOperationRefusals(operation);
}

int64_t Now()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepUntil(int64_t deadline)
{
    using namespace std::chrono;
    std::this_thread::sleep_until(steady_clock::time_point(duration_cast<steady_clock::duration>(nanoseconds(deadline))));
}

bool PacingTurnedOff()
{
    const char* value = std::getenv("PLATFORM_NO_PACING");
    return value && std::strcmp(value, "1") == 0;
}

int DisplayRefreshHz()
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(state.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void UseTimer(int refreshHz)
{
    // Above 60 Hz a swap interval of 1 costs at most one short refresh after
    // the deadline and avoids tearing; at 60 Hz or below it would cap or
    // halve the rate.
    SDL_GL_SetSwapInterval(refreshHz > window::FramesPerSecond ? 1 : 0);
    state.pacing = Pacing::Timer;
    state.timer.Reset();
}

// Vsync where the display's rate allows it, the deadline timer otherwise.
// Whether the swap really waits is seen from the first frames presented
// (window::VsyncCheck), which fall back to the timer if it does not.
void ChoosePacing()
{
    if (window::PacesFrames()) {
        state.pacing = Pacing::WindowSystem;
        return;
    }
    if (PacingTurnedOff()) {
        SDL_GL_SetSwapInterval(0);
        state.pacing = Pacing::Free;
        return;
    }
    int refresh = DisplayRefreshHz();
    int interval = window::SwapIntervalFor(refresh);
    if (interval > 0 && SDL_GL_SetSwapInterval(interval) == 0) {
        state.pacing = Pacing::Vsync;
        state.vsyncCheck.Reset();
        return;
    }
    UseTimer(refresh);
}

void UpdateDrawableSize()
{
    SDL_GL_GetDrawableSize(state.window, &state.drawableWidth, &state.drawableHeight);
}

// The window's size, in its own coordinates, whose drawable has these pixels.
void WindowSizeFor(int pixelsWide, int pixelsHigh, int& width, int& height)
{
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(state.window, &windowWidth, &windowHeight);
    auto scaled = [](int pixels, int window, int drawable) {
        return drawable > 0 && window > 0 ? static_cast<int>(static_cast<int64_t>(pixels) * window / drawable) : pixels;
    };
    width = scaled(pixelsWide, windowWidth, state.drawableWidth);
    height = scaled(pixelsHigh, windowHeight, state.drawableHeight);
}

// A window forced larger than the driver draws (past a window manager, or
// by one that ignores the maximum size) is asked back to the driver's limits;
// until it is, its frames are drawn but never shown: presenting so many
// pixels crashes some drivers (llvmpipe at 32767 x 32767, where its buffers
// reach 4 GiB; it crashes drawing a frame at that size too, so a resize that
// lands between ProcessMessages and the next frame's first drawing can still
// bring it down: nothing a program can stop another from doing to its window).
void KeepWithinTheDriver()
{
    const render::DrawLimits limits = state.driverLimits;
    state.beyondDriver = render::BeyondDrawLimits(state.drawableWidth, state.drawableHeight, limits);
    if (!state.beyondDriver) return;
    const int width = std::min(state.drawableWidth, limits.width), height = std::min(state.drawableHeight, limits.height);
    if (!state.beyondDriverReported)
        PlatformLog("ProcessMessages: the window's %d x %d pixels are more than the graphics driver draws (%d x %d at "
                    "most); it is asked back to %d x %d, and frames are not shown until it is no larger",
                    state.drawableWidth, state.drawableHeight, limits.width, limits.height, width, height);
    state.beyondDriverReported = true;
    int windowWidth = 0, windowHeight = 0;
    WindowSizeFor(width, height, windowWidth, windowHeight);
    SDL_SetWindowSize(state.window, windowWidth, windowHeight);
}

// Whether the frame just drawn is larger than the driver presents. The
// drawing sized it by what the window system says the window is now, which
// may be more than the last ProcessMessages heard of: a window forced larger
// in between (on X11 the driver asks the server for the window's size as it
// draws, and the resize's event comes before that answer, so it has been
// read by now: pumping events, no wait and no round trip, finds it).
// ProcessMessages says so and asks the window back at the next frame.
bool DrawnPastTheDriver()
{
    SDL_PumpEvents();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(state.window, &width, &height);
    return render::BeyondDrawLimits(width, height, state.driverLimits);
}

bool VideoDriverIs(const char* name)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

// The factor by which the window's sides exceed 640x480. Only where window
// coordinates are pixels (X11, and the offscreen driver, which follows the
// same hints so tests can force a scale); elsewhere the system scales a
// high-DPI-aware window itself and its drawable just has more pixels.
double ChooseWindowScale()
{
    bool x11 = VideoDriverIs("x11");
    if (state.offscreen || !state.windowed || !(x11 || VideoDriverIs("offscreen"))) return 1.0;
    window::ScaleHints hints;
    hints.gdkScale = std::getenv("GDK_SCALE");
    hints.desktopDpi = x11 ? window::DesktopDpi() : 0.0;
    // The offscreen driver's "display" is made up: no limit from it.
    SDL_Rect usable{0, 0, 0, 0};
    if (x11 && SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    return window::WindowScale(hints, usable.w, usable.h);
}

void HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) state.closed = true;
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            state.closed = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            state.minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            state.minimised = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateDrawableSize();
            render::SetDrawableSize(state.drawableWidth, state.drawableHeight);
            KeepWithinTheDriver();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            ChoosePacing();
            break;
        default:
            break;
        }
    }
    window::HandleInputEvent(event);
}

void DrainEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    if (window::StopRequestPending()) state.closed = true;
}

// The context's kind (gl_context.h) and the pixels the window asks for: 8
// bits a channel, a depth buffer, double buffered and never multisampled
// (the renderer multisamples a framebuffer of its own where that pays).
void SetGLAttributes()
{
    SDL_GL_ResetAttributes();
    window::RequestContext();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

void DestroyWindow()
{
    if (state.context) SDL_GL_DeleteContext(state.context);
    if (state.window) SDL_DestroyWindow(state.window);
    state.context = nullptr;
    state.window = nullptr;
}

// The rasteriser threads a software GL driver was last asked for
// (render/core/rasteriser_threads.h), kept so that a later start, at another size,
// tells the library's own value in the environment from a user's.
bool choseThreads = false;
char chosenThreads[16] = "";

// Before the window exists: its GL set-up starts the driver, which reads the
// variable once. A user's own value is left as it is.
void ChooseRasteriserThreads(int width, int height)
{
    const char* current = SDL_getenv(render::RasteriserThreadsVariable);
    if (current && !(choseThreads && std::strcmp(current, chosenThreads) == 0)) return;
    long long pixels = static_cast<long long>(width) * height;
    SDL_DisplayMode desktop;
    if (!state.windowed && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        pixels = static_cast<long long>(desktop.w) * desktop.h;
    std::snprintf(chosenThreads, sizeof chosenThreads, "%d", render::RasteriserThreadsFor(pixels, SDL_GetCPUCount()));
    SDL_setenv(render::RasteriserThreadsVariable, chosenThreads, 1);
    choseThreads = true;
}

// The window (hidden until its context works) and its current context.
bool CreateWindowAndContext()
{
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | window::WindowFlags();
    if (!state.windowed && !state.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const double scale = ChooseWindowScale();
    const int width = static_cast<int>(std::lround(render::PictureWidth * scale));
    const int height = static_cast<int>(std::lround(render::PictureHeight * scale));
    SetGLAttributes();
    ChooseRasteriserThreads(width, height);
    state.window = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!state.window) {
        PlatformLog("InitPlatform: cannot open the window: %s", SDL_GetError());
        return false;
    }
    state.context = SDL_GL_CreateContext(state.window);
    if (state.context) return true;
    PlatformLog("InitPlatform: %s: %s", window::NoContext, SDL_GetError());
    DestroyWindow();
    return false;
}

// SDL falls back to its offscreen driver when no display answers: the program
// would run on unseen, burning a core and holding the single-copy lock. So
// unless SDL_VIDEODRIVER asks for one, only drivers that show a window are
// tried, and no display is an error (SDL then names the drivers it tried).
// Set but empty (`SDL_VIDEODRIVER= program`, a shell slip) asks for none:
// SDL would let the empty variable win over a hint of normal priority.
void ExcludeInvisibleVideoDrivers()
{
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested && *requested) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a list of an earlier start, in this process, would win
        return;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        // evdev is the dummy driver reading input devices: no window either.
        if (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
            SDL_strcasecmp(name, "evdev") == 0)
            continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
}

// SDL's offscreen driver draws with OpenGL through EGL, which Windows lacks:
// there an unseen run draws into a window of the desktop that is never shown.
// A page has no GL but its canvas's, so there it draws on the canvas.
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
constexpr bool OffscreenDriverDrawsGL = false;
#else
constexpr bool OffscreenDriverDrawsGL = true;
#endif

// Undo a failed InitPlatform from whatever point it reached.
int FailInit()
{
    PlatformShowStartupFailure(Title);
    window::CloseInput();
    window::RemoveStopRequests();
    window::WindowClosing();
    DestroyWindow();
    window::StopReportingLostDisplay();
    if (SDL_WasInit(0)) SDL_Quit();
    testscript::Unload();
    singleCopy.Release();
    return -1;
}

// A choice for the next run, refused (once a run) while the window is open.
bool RefusedWhileOpen(const char* operation)
{
    if (!state.open) return false;
    diagnostics::ReportRefusal({operation}, "%s: refused, the window is already open (call it before InitPlatform)",
                               operation);
    return true;
}

}  // namespace

int ChangeWindowMode(bool windowed)
{
    window::ListenForStopRequests();
    if (RefusedWhileOpen(ChangeWindowModeName)) return -1;
    state.windowed = windowed;
    return 0;
}

int ChangeToOffscreen()
{
    if (RefusedWhileOpen(ChangeToOffscreenName)) return -1;
    state.offscreen = true;
    return 0;
}

int InitPlatform()
{
    if (state.open) {
        PlatformLog("InitPlatform: refused, the platform is already initialised");
        return -1;
    }
    // An unseen run makes pictures and shows nothing, so any number may run
    // beside each other and beside a visible one; and it keeps the system's
    // Ctrl+C, having no frame loop to end in order.
    if (state.offscreen)
        window::RemoveStopRequests();
    else
        window::ListenForStopRequests();
    if (!state.offscreen && !singleCopy.Acquire("InitPlatform")) return FailInit();
    if (!testscript::Load()) return FailInit();

    // Pads are read even while another window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // On Windows: take the monitor's scale in window coordinates, as
    // ALLOW_HIGHDPI does on Wayland and macOS, instead of being stretched
    // blurry by the system.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
    // A program making pictures keeps the system's Ctrl+C: it has no frame loop to end in order.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, state.offscreen ? "1" : "0", SDL_HINT_OVERRIDE);
    // The program's own main() is its entry point on every system (MinGW's
    // start-up calls it in a GUI program too), so SDL's main wrapper, which
    // would make every program include an SDL header, is not used.
    SDL_SetMainReady();
    if (state.offscreen && OffscreenDriverDrawsGL)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        ExcludeInvisibleVideoDrivers();
    window::BeforeVideoStart();
    const bool videoStarted = SDL_Init(SDL_INIT_VIDEO) == 0;
    window::AfterVideoStart();
    if (!videoStarted) {
        PlatformLog("InitPlatform: cannot start SDL video and input (no display?): %s", SDL_GetError());
        return FailInit();
    }
    window::ReportLostDisplay(SDL_GetCurrentVideoDriver());
    if (!CreateWindowAndContext() || !window::CheckContext()) return FailInit();
    state.driverLimits = render::DrawableLimits();
    UpdateDrawableSize();
    if (!state.offscreen) {
        // A window manager keeps the window within what the driver draws.
        // Set while the window is hidden: SDL applies a maximum by resizing
        // the window to the size it knows, which a shown window may have left.
        const render::DrawLimits limits = state.driverLimits;
        int maxWidth = 0, maxHeight = 0;
        WindowSizeFor(limits.width, limits.height, maxWidth, maxHeight);
        if (maxWidth > 0 && maxHeight > 0) SDL_SetWindowMaximumSize(state.window, maxWidth, maxHeight);
        window::InstallStopRequests(state.window);
        SDL_ShowWindow(state.window);
        window::WindowOpened();
    }
    UpdateDrawableSize();

    state.closed = false;
    state.minimised = false;
    // An unseen run reads no pads; a seen one starts them after its first frame.
    state.padsStarted = state.offscreen;
    if (state.offscreen && window::PacesFrames()) {
        // Unpaced, a page would never be given back to the browser, which
        // then neither draws nor runs anything else of it.
        state.pacing = Pacing::WindowSystem;
    } else if (state.offscreen) {
        SDL_GL_SetSwapInterval(0);
        state.pacing = Pacing::Free;
    } else {
        ChoosePacing();
    }
    window::OpenInput();
    if (!render::Init(state.drawableWidth, state.drawableHeight)) {
        PlatformLog("InitPlatform: the renderer could not start");
        return FailInit();
    }
    state.beyondDriverReported = false;
    KeepWithinTheDriver();
    state.open = true;
    ForgetWindowRefusals();
    return 0;
}

int ProcessMessages()
{
    if (!state.open) {
        diagnostics::ReportRefusal({ProcessMessagesName}, "ProcessMessages: the platform is not initialised");
        return -1;
    }
    testscript::BeforeProcessMessages();
    DrainEvents();
    // Minimised: nothing to show, so sleep until something happens.
    while (state.minimised && !state.closed) {
        SDL_Delay(MinimisedPollMilliseconds);
        DrainEvents();
    }
    return state.closed ? -1 : 0;
}

int PresentFrame()
{
    if (!state.open) {
        diagnostics::ReportRefusal({PresentFrameName}, "PresentFrame: the platform is not initialised");
        return -1;
    }
    if (!state.beyondDriver) render::ResolveFrame();
    if (state.beyondDriver || DrawnPastTheDriver()) {
        // Nothing is shown, but the loop keeps about its pace and its frame count.
        if (state.pacing != Pacing::Free) SDL_Delay(1000 / 60);
        testscript::AfterPresent();
        return 0;
    }
    testscript::BeforePresent(state.drawableWidth, state.drawableHeight);
    if (state.pacing == Pacing::Timer) SleepUntil(state.timer.NextDeadline(Now()));
    SDL_GL_SwapWindow(state.window);
    // Some swaps only queue the frame (SDL's offscreen driver: without this the
    // software rasteriser piles up frames without bound); a display's swap
    // would have drawn it by now, so make sure it is drawn here too. A
    // browser draws the frame once the program gives it control, below: a
    // flush there would only cost a trip to its GPU process (a fifth of the
    // frame's script time).
    if (state.pacing != Pacing::WindowSystem) glFlush();
    testscript::AfterPresent();
    if (state.pacing == Pacing::WindowSystem) window::WaitForNextFrame();
    if (!state.padsStarted) {
        state.padsStarted = true;
        window::StartPads();
    }
    if (state.pacing == Pacing::Vsync && !state.vsyncCheck.StillWaits(Now())) UseTimer(DisplayRefreshHz());
    return 0;
}

int EndPlatform()
{
    if (!state.open) return 0;
    state.open = false;
    models::ReleaseAll();
    render::Shutdown();
    window::CloseInput();
    testscript::Unload();
    window::RemoveStopRequests();
    window::WindowClosing();
    DestroyWindow();
    window::StopReportingLostDisplay();
    SDL_Quit();
    singleCopy.Release();
    state.offscreen = false;  // it was for that run
    ForgetWindowRefusals();
    return 0;
}
