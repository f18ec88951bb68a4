// frame_target.h: the framebuffer a frame is drawn into, and its way to the
// back buffer.
//
// With samples > 1 (a hardware renderer, see render/antialiasing.h) frames
// are drawn into a multisampled framebuffer object of colour and depth
// renderbuffers, and Resolve blits it into the back buffer before the swap.
// With no samples the frame is drawn into the back buffer itself and Resolve
// does nothing.
#pragma once

#include <epoxy/gl.h>

namespace render {

// Where in the back buffer the picture goes, in pixels from the bottom left.
struct PictureRectangle {
    int x, y, width, height;
};

struct FrameTarget {
    GLuint framebuffer = 0;  // 0: the back buffer
    GLuint color = 0;        // the multisampled renderbuffers, when there is a framebuffer
    GLuint depth = 0;
    int samples = 0;
    bool resolvedOnce = false;  // the first resolve is checked for errors
    PictureRectangle picture{};
};

// The picture's rectangle in a drawable of this size: the whole of it.
PictureRectangle PictureIn(int drawableWidth, int drawableHeight);

// Makes `target` for a drawable of this size. With samples > 1 it creates the
// multisampled framebuffer (samples clamped to what the driver allows); if
// the driver refuses it, says so once and draws into the back buffer. The
// target is left bound for drawing.
void CreateFrameTarget(int drawableWidth, int drawableHeight, int samples, FrameTarget& target);
// Binds the target for drawing and reading.
void BindFrameTarget(const FrameTarget& target);
// Copies a multisampled frame into the back buffer, averaging its samples.
// Afterwards the back buffer is bound for reading (glReadBuffer(GL_BACK) reads
// the finished picture) and the target stays bound for drawing. Should the
// driver refuse the first copy, it says so once and from then on draws into
// the back buffer (that frame is lost, the following ones are not).
void ResolveFrameTarget(FrameTarget& target);
// Frees the framebuffer and its renderbuffers.
void DestroyFrameTarget(FrameTarget& target);

}  // namespace render
