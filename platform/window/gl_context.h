// gl_context.h: the GL context the window asks SDL for, and the check that
// it is one the renderer can draw with. Not part of the public interface.
//
// One backend file per kind of GL, chosen in platform/CMakeLists.txt
// (PLATFORM_GL): gl_context_desktop.cpp, OpenGL 3.3 core through epoxy;
// gl_context_es.cpp, OpenGL ES 3.0, which in a browser is WebGL 2.
#pragma once

namespace window {

// What a user reads when there is no such context, whichever way it fails.
extern const char* const NoContext;

// Sets SDL's attributes for the context's kind and version; call before
// creating the window (its pixel format is the window's own choice).
void RequestContext();
// With the context current: true when it is what was asked for; otherwise
// false, with a diagnostic saying what it is instead.
bool CheckContext();

}  // namespace window
