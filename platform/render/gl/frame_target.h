// frame_target.h: the framebuffer a frame is drawn into, and its way to the
// back buffer.
//
// With samples > 1 (a hardware renderer, see render/core/antialiasing.h) frames
// are drawn into a multisampled framebuffer object of colour and depth
// renderbuffers, and Resolve blits it into the back buffer before the swap.
// With no samples the frame is drawn into the back buffer itself and Resolve
// does nothing.
//
// Either way the 640x480 picture goes into its rectangle of the drawable
// (render/core/letterbox.h), never larger than the driver draws: the
// multisampled framebuffer is as large as that rectangle and is resolved
// into it, the bars around it cleared to the background colour; in the back
// buffer the viewport is that rectangle.
#pragma once

#include "render/gl/gl_api.h"

#include "render/core/letterbox.h"

namespace render {

struct FrameTarget {
    GLuint framebuffer = 0;  // 0: the back buffer
    GLuint color = 0;        // the multisampled renderbuffers, when there is a framebuffer
    GLuint depth = 0;
    int samples = 0;
    bool resolvedOnce = false;  // the first resolve is checked for errors
    int drawableWidth = 0, drawableHeight = 0;
    PixelRect picture{};  // where the picture goes in the back buffer
};

// The largest drawable sides the current context's driver draws into: its
// viewport limit, and its renderbuffer limit (a multisampled frame is one).
DrawLimits DriverDrawLimits();
// The picture's rectangle in a drawable of this size, within those limits.
PixelRect PictureIn(int drawableWidth, int drawableHeight, DrawLimits limits);
// The viewport to draw the picture with: the whole multisampled framebuffer,
// or the picture's rectangle of the back buffer.
PixelRect ViewportOf(const FrameTarget& target);

// Makes `target` for a drawable of this size. With samples > 1 it creates the
// multisampled framebuffer (samples clamped to what the driver allows); if
// the driver refuses it, says so once and draws into the back buffer. The
// target is left bound for drawing.
void CreateFrameTarget(int drawableWidth, int drawableHeight, int samples, FrameTarget& target);
// Binds the target for drawing and reading.
void BindFrameTarget(const FrameTarget& target);
// Copies a multisampled frame into the back buffer, averaging its samples,
// after clearing the bars around the picture (when there are any) with the
// current clear colour.
// Afterwards the back buffer is bound for reading (glReadBuffer(GL_BACK) reads
// the finished picture) and the target stays bound for drawing. Should the
// driver refuse the first copy, it says so once and from then on draws into
// the back buffer (that frame is lost, the following ones are not).
void ResolveFrameTarget(FrameTarget& target);
// Frees the framebuffer and its renderbuffers.
void DestroyFrameTarget(FrameTarget& target);

}  // namespace render
