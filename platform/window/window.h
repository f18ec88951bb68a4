// window.h: window facts for the other parts of the library.
// Not part of the public interface.
#pragma once

namespace window {

constexpr int Width = 640;   // logical size of the drawing area
constexpr int Height = 480;

// True between a successful InitPlatform and EndPlatform.
bool IsOpen();

// The drawing area's size in pixels: 640x480, more on a high-DPI screen, the
// screen's size in full screen. Kept up to date from the window's events, so
// it costs nothing to ask every frame. False (and 0x0) when not open.
bool DrawableSize(int& width, int& height);

}  // namespace window
