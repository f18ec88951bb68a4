// gl_context_es.cpp: see gl_context.h; OpenGL ES 3.0, in a browser WebGL 2
// (emscripten's EGL asks the canvas for a "webgl2" context).
#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstring>

#include "diagnostics/log.h"
#include "window/gl_context.h"

namespace window {

// A browser without WebGL 2, or with it turned off, or without a GPU it trusts.
const char* const NoContext = "the browser gives no WebGL 2 context (turn on WebGL, or update the browser)";

void RequestContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

bool CheckContext()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::strncmp(version, "OpenGL ES 3.", 12) == 0) return true;
    PlatformLog("InitPlatform: %s: it gave %s", NoContext, version ? version : "an unknown version");
    return false;
}

}  // namespace window
