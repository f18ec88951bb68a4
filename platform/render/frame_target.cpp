// frame_target.cpp: see frame_target.h.
#include "render/frame_target.h"

#include "diagnostics/log.h"

namespace render {

// Provides the framebuffer a frame is drawn into and copies the finished picture to the window.
// With anti-aliasing that is a multisampled framebuffer; without it the name stays 0, which in GL
// is the window itself, so drawing goes straight there and resolving does nothing.
// CreateFrameTarget comes first and leaves the target bound, and ResolveFrameTarget follows the
// drawing of each frame. All but the rectangle helper need a current GL context.
PictureRectangle PictureIn(int drawableWidth, int drawableHeight) { return {0, 0, drawableWidth, drawableHeight}; }

void CreateFrameTarget(int drawableWidth, int drawableHeight, int samples, FrameTarget& target)
{
    // Releases what an earlier call created, so the target can be made again at another size. It
    // must hold valid or zero names on entry.
    DestroyFrameTarget(target);
    target.picture = PictureIn(drawableWidth, drawableHeight);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for more samples than the driver supports would be a GL error, so the request is
    // lowered to its maximum.
    if (samples > maxSamples) samples = maxSamples;
    if (samples <= 1) {
        BindFrameTarget(target);
        return;
    }

    const PictureRectangle& p = target.picture;
    glGenRenderbuffers(1, &target.color);
    glBindRenderbuffer(GL_RENDERBUFFER, target.color);
    // RGBA8, the window's own format (8 bits a channel, alpha included): GL
    // 3.3 resolves a multisampled frame only into a buffer of the same format.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, p.width, p.height);
    // Depth needs the same sample count as colour, or the framebuffer is incomplete.
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, p.width, p.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        PlatformLog("InitPlatform: the %dx multisampled framebuffer is refused (status 0x%x); drawing without "
                    "anti-aliasing", samples, status);
        // Destroying resets the whole target, so the picture has to be set again before falling
        // back to the window.
        DestroyFrameTarget(target);
        target.picture = PictureIn(drawableWidth, drawableHeight);
        BindFrameTarget(target);
        return;
    }
    target.samples = samples;
}

void BindFrameTarget(const FrameTarget& target) { glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer); }

void ResolveFrameTarget(FrameTarget& target)
{
    if (!target.framebuffer) return;
    const PictureRectangle& p = target.picture;
    // Errors left by earlier GL calls are emptied first, so that the check after the first resolve
    // sees only its own.
    if (!target.resolvedOnce)
        while (glGetError() != GL_NO_ERROR) {
        }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A multisample resolve copies pixel for pixel: source and destination are the same rectangle.
    glBlitFramebuffer(0, 0, p.width, p.height, p.x, p.y, p.x + p.width, p.y + p.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Binds the multisampled framebuffer again, so the next frame is not drawn into the window by
    // mistake.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    // Only the first resolve is checked; later frames return here.
    if (target.resolvedOnce) return;
    target.resolvedOnce = true;
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        // GL 3.3 resolves only between identical colour formats; a window
        // whose format differs from the framebuffer's RGBA8 ends up here.
        PlatformLog("PresentFrame: the window refuses the multisampled frame (GL error 0x%x); drawing without "
                    "anti-aliasing from now on", error);
        // Copied because DestroyFrameTarget clears the target it is stored in.
        const PictureRectangle picture = target.picture;
        DestroyFrameTarget(target);
        target.picture = picture;
        BindFrameTarget(target);
    }
}

void DestroyFrameTarget(FrameTarget& target)
{
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.color) glDeleteRenderbuffers(1, &target.color);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    // Clearing the names makes a second call delete nothing and turns later binds into binds of
    // the window.
    target = FrameTarget();
}

}  // namespace render
