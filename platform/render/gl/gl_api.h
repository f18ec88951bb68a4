// gl_api.h: the GL the renderer draws with. OpenGL 3.3 core through
// libepoxy on the desktop; WebGL 2 (OpenGL ES 3.0) in the browser, whose
// functions emscripten links directly. The renderer keeps to what both have,
// so one drawing path serves both: no buffer textures, no glClearDepth
// (ES has glClearDepthf), shaders as GLSL 3.30 core or ES 3.00 from the
// same source (render/shaders.cpp).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace render {

#ifdef __EMSCRIPTEN__
constexpr bool OpenGLES = true;
#else
constexpr bool OpenGLES = false;
#endif

// The renderer's name, as the driver gives it ("llvmpipe (LLVM 15.0.6, 256
// bits)"); in a browser the one behind WebGL's "WebKit WebGL" where the
// browser tells it, so a software rasteriser is known there too
// (render/core/antialiasing.h). Empty when unknown.
const char* RendererName();

// Whether glReleaseShaderCompiler is there to call: in every ES, in desktop
// GL from 4.1 or with ARB_ES2_compatibility.
bool CanReleaseShaderCompiler();

}  // namespace render
