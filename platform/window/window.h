// window.h: window facts for the other parts of the library.
// Not part of the public interface.
#pragma once

namespace window {

constexpr int Width = 640;   // logical size of the drawing area
constexpr int Height = 480;

// True between a successful InitPlatform and EndPlatform.
bool IsOpen();

}  // namespace window
