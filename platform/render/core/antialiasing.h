// antialiasing.h: how the renderer smooths edges on the renderer it runs on.
//
// A hardware renderer draws into a 4x multisampled framebuffer object that is
// resolved into the back buffer before each swap. A software rasteriser
// (Mesa's llvmpipe, softpipe and swrast, Windows' WARP) draws straight into
// the back buffer: there multisampling costs more than the whole rest of a
// frame (measured on llvmpipe: +1.3 to 1.5 ms a frame and +160 ms at start-up
// for a 640x480 picture with nothing in it), for edges a software user rarely
// looks at. The window's own framebuffer is never multisampled, so the choice
// is made here, from the renderer's name, after the context exists.
//
// Plain string rules; the GL side is in render/frame_target.
#pragma once

namespace render {

constexpr int HardwareSamples = 4;

// Whether GL_RENDERER names a renderer that rasterises on the CPU.
bool IsSoftwareRenderer(const char* glRenderer);

// Samples per pixel to draw with: HardwareSamples on a hardware renderer, 0
// (draw into the back buffer) on a software one. `forced` is the value of
// PLATFORM_TEST_MULTISAMPLE (nullptr when unset): "1" takes the multisampled
// path and "0" the direct one whatever the renderer, so tests reach both.
int SamplesFor(const char* glRenderer, const char* forced);

}  // namespace render
