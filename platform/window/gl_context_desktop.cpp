// gl_context_desktop.cpp: see gl_context.h; OpenGL 3.3 core through epoxy.
#include <SDL.h>
#include <epoxy/gl.h>

#include "diagnostics/log.h"
#include "window/gl_context.h"

namespace window {

// Most drivers refuse to create a context they lack (GLXBadFBConfig,
// EGL_BAD_MATCH); the words are the same however they fail.
const char* const NoContext = "the graphics driver gives no OpenGL 3.3 core context (update the driver)";

void RequestContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

bool CheckContext()
{
    int version = epoxy_gl_version();
    if (epoxy_is_desktop_gl() && version >= 33) return true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    PlatformLog("InitPlatform: %s: it gave OpenGL %s%d.%d on %s", NoContext, epoxy_is_desktop_gl() ? "" : "ES ",
                version / 10, version % 10, renderer ? renderer : "an unknown renderer");
    return false;
}

}  // namespace window
