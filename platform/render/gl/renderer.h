// renderer.h: the drawing side's hooks into the library's start and end.
// Not part of the public interface.
#pragma once

#include "render/core/letterbox.h"

namespace render {

// After the GL context is current: compile shaders, set default camera and
// state. Drawable size in pixels (may exceed 640x480 on high-DPI screens).
bool Init(int drawableWidth, int drawableHeight);
// The window's drawable has a new size (the window manager resized it): the
// 640x480 picture is fitted into it again (render/core/letterbox.h).
void SetDrawableSize(int drawableWidth, int drawableHeight);
// The largest drawable sides the driver draws into (render/core/letterbox.h);
// once the GL context is current, before Init too.
DrawLimits DrawableLimits();
// Before the GL context goes: free every GL object.
void Shutdown();
// Before a swap: bring the frame into the back buffer (a multisampled frame
// is resolved; a frame drawn into the back buffer is already there). The back
// buffer is then bound for reading, so captures read the finished picture.
void ResolveFrame();

}  // namespace render
