// window_system.h: what the window needs of the window system beyond SDL.
// Not part of the public interface.
//
// Every function a window system's backend owes, one backend file per window
// system, chosen in platform/CMakeLists.txt (PLATFORM_WINDOW_SYSTEM):
// window_system_x11.cpp; window_system_browser.cpp, a page's canvas;
// window_system_none.cpp, for a window system that needs none of it
// (Windows), doing nothing, and the one to copy for a new backend. Each is
// asked only after SDL's video started, but for the pair around that start.
#pragma once

namespace window {

// Around SDL's video start: what the window system would load there for
// text input, which the library never takes (it reads keys by scancode). On
// X11 the input method SDL opens parses the locale's compose table, half a
// megabyte for a UTF-8 locale, at every start (measured here: about 10 ms of
// the first frame, and more than a megabyte of memory while parsing). Unless
// the user names a compose file of their own (XCOMPOSEFILE), the start is
// given an empty one; AfterVideoStart puts the environment back as it was,
// so nothing the program starts later inherits the change. In a browser,
// what it wants of SDL there: keys from the canvas alone, not from the whole
// page, and no turns of its own for the browser (WaitForNextFrame gives it
// one a frame).
void BeforeVideoStart();
void AfterVideoStart();

// How dense the desktop wants things drawn, in dots per inch (96 is a scale
// of 1), where window coordinates are pixels and the desktop says so beside
// SDL's back: X11's Xft.dpi resource (on the display DISPLAY names). 0 when
// it says nothing, cannot be read, or the system scales window coordinates
// itself (Wayland, Windows with per-monitor DPI awareness).
double DesktopDpi();

// An orderly last word when the display server goes away. Xlib's own answer
// to a lost X server connection prints its own message and exits at once
// from inside whatever call noticed. The program cannot go on (every later
// call would fail the same way), but it can say so like every other problem:
// one "platform:" line, then exit code 1. Where the video driver reports a
// lost display through its own events, and on drivers without an X
// connection, this does nothing.
//
// Take over the report of a lost connection when the driver is
// `videoDriver` ("x11", ...).
void ReportLostDisplay(const char* videoDriver);
// Give the report back to the system's default (the platform ended).
void StopReportingLostDisplay();

// SDL window flags the window system needs beside the platform's own (the
// browser: resizable, which is how SDL follows the size the page's style
// gives the canvas).
unsigned WindowFlags();
// The window is open, or about to close: watch what SDL does not (the
// browser: the canvas losing the keyboard to the rest of the page, whose
// key releases the program would never hear, counts as losing the focus).
void WindowOpened();
void WindowClosing();

// Whether the window system paces the frames itself and the program must
// give it control between them (the browser: its animation frames); if so
// WaitForNextFrame, after each present, returns once the next may be drawn.
bool PacesFrames();
void WaitForNextFrame();

}  // namespace window
