// frame_target.cpp: see frame_target.h.
#include "render/gl/frame_target.h"

#include "diagnostics/log.h"

namespace render {

DrawLimits DriverDrawLimits()
{
    GLint viewport[2] = {0, 0}, renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    auto smaller = [](GLint a, GLint b) { return a > 0 && (b <= 0 || a < b) ? a : b; };
    return DrawLimits{smaller(viewport[0], renderbuffer), smaller(viewport[1], renderbuffer)};
}

PixelRect PictureIn(int drawableWidth, int drawableHeight, DrawLimits limits)
{
    return FitPictureWithin(drawableWidth, drawableHeight, PictureWidth, PictureHeight, limits);
}

PixelRect ViewportOf(const FrameTarget& target)
{
    if (target.framebuffer) return PixelRect{0, 0, target.picture.width, target.picture.height};
    return target.picture;
}

namespace {

// From now on frames go straight into the back buffer, in the picture's place.
void DrawIntoBackBuffer(FrameTarget& target)
{
    FrameTarget kept = target;
    DestroyFrameTarget(target);
    target.drawableWidth = kept.drawableWidth;
    target.drawableHeight = kept.drawableHeight;
    target.picture = kept.picture;
    target.resolvedOnce = kept.resolvedOnce;
    BindFrameTarget(target);
    glViewport(target.picture.x, target.picture.y, target.picture.width, target.picture.height);
}

bool HasBars(const FrameTarget& target)
{
    return target.picture.width < target.drawableWidth || target.picture.height < target.drawableHeight;
}

}  // namespace

void CreateFrameTarget(int drawableWidth, int drawableHeight, int samples, FrameTarget& target)
{
    DestroyFrameTarget(target);
    target.drawableWidth = drawableWidth;
    target.drawableHeight = drawableHeight;
    target.picture = PictureIn(drawableWidth, drawableHeight, DriverDrawLimits());
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (samples > maxSamples) samples = maxSamples;
    if (samples <= 1) {
        BindFrameTarget(target);
        return;
    }

    const PixelRect& p = target.picture;
    glGenRenderbuffers(1, &target.color);
    glBindRenderbuffer(GL_RENDERBUFFER, target.color);
    // RGBA8, the window's own format (8 bits a channel, alpha included): GL
    // 3.3 resolves a multisampled frame only into a buffer of the same format.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, p.width, p.height);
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
        DrawIntoBackBuffer(target);
        return;
    }
    target.samples = samples;
}

void BindFrameTarget(const FrameTarget& target) { glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer); }

void ResolveFrameTarget(FrameTarget& target)
{
    if (!target.framebuffer) return;
    const PixelRect& p = target.picture;
    if (!target.resolvedOnce)
        while (glGetError() != GL_NO_ERROR) {
        }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The frame covers the picture only: the bars come from clearing the
    // back buffer (the clear colour is the background's).
    if (HasBars(target)) glClear(GL_COLOR_BUFFER_BIT);
    // A multisample resolve copies pixel for pixel: source and destination are the same rectangle.
    glBlitFramebuffer(0, 0, p.width, p.height, p.x, p.y, p.x + p.width, p.y + p.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    if (target.resolvedOnce) return;
    target.resolvedOnce = true;
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        // GL 3.3 resolves only between identical colour formats; a window
        // whose format differs from the framebuffer's RGBA8 ends up here.
        PlatformLog("PresentFrame: the window refuses the multisampled frame (GL error 0x%x); drawing without "
                    "anti-aliasing from now on", error);
        DrawIntoBackBuffer(target);
    }
}

void DestroyFrameTarget(FrameTarget& target)
{
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.color) glDeleteRenderbuffers(1, &target.color);
    if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    target = FrameTarget();
}

}  // namespace render
