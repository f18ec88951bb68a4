// gl_api_desktop.cpp: see gl_api.h; OpenGL through epoxy.
#include "render/gl/gl_api.h"

namespace render {

const char* RendererName()
{
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

bool CanReleaseShaderCompiler()
{
    return epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
}

}  // namespace render
