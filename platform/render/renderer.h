// renderer.h: the drawing side's hooks into the library's start and end.
// Not part of the public interface.
#pragma once

namespace render {

// After the GL context is current: compile shaders, set default camera and
// state. Drawable size in pixels (may exceed 640x480 on high-DPI screens).
bool Init(int drawableWidth, int drawableHeight);
// Before the GL context goes: free every GL object.
void Shutdown();
// Before a swap: bring the frame into the back buffer (a multisampled frame
// is resolved; a frame drawn into the back buffer is already there). The back
// buffer is then bound for reading, so captures read the finished picture.
void ResolveFrame();
// Samples per pixel frames are drawn with: 0 when they go straight into the back buffer.
int FrameSamples();

}  // namespace render
