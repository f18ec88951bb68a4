// window_system_browser.cpp: see window_system.h; the window is a page's
// canvas (#canvas), in a browser, through emscripten.
//
// The program's frame loop blocks, as on every other system, but a page must
// give control back to the browser to be drawn at all. So after each present
// the program waits for the browser's next animation frame: the call returns
// to the browser (the program's stack is saved and restored by emscripten's
// Asyncify) and resumes when the browser is about to paint again. That is
// the browser's own pacing: the display's rate, none while the page is
// hidden. A test page may set Module.platformFrameGate, a function
// returning a promise, to step the frames itself instead.
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "window/window_system.h"

namespace window {
namespace {

const char* const Canvas = "#canvas";

EM_ASYNC_JS(void, platform_wait_for_next_frame, (), {
    await new Promise(function(resolve) {
        var gate = Module['platformFrameGate'];
        if (gate)
            gate().then(resolve);
        else
            requestAnimationFrame(function() { resolve(); });
    });
});

EM_BOOL OnCanvasBlur(int, const EmscriptenFocusEvent*, void*)
{
    // As if the window lost the focus: the held keys are let go.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    return EM_FALSE;
}

}  // namespace

// The browser scales by its device pixel ratio itself (SDL draws the canvas
// at CSS size times that ratio), and a page has no display to lose.
double DesktopDpi() { return 0.0; }
void ReportLostDisplay(const char*) {}
void StopReportingLostDisplay() {}

void BeforeVideoStart()
{
    // Keys typed elsewhere on the page are not the program's, and arrows on
    // the canvas must not scroll the page (SDL stops their default).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, Canvas);
    // SDL would otherwise give the browser a turn of its own in every swap
    // and every delay (emscripten_sleep, under Asyncify): an extra trip
    // through the browser's event loop each frame, beside WaitForNextFrame,
    // and from inside SDL, where the stack cannot be saved.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
}

void AfterVideoStart() {}

unsigned WindowFlags() { return SDL_WINDOW_RESIZABLE; }

void WindowOpened() { emscripten_set_blur_callback(Canvas, nullptr, EM_FALSE, OnCanvasBlur); }
void WindowClosing() { emscripten_set_blur_callback(Canvas, nullptr, EM_FALSE, nullptr); }

bool PacesFrames() { return true; }
void WaitForNextFrame() { platform_wait_for_next_frame(); }

}  // namespace window
