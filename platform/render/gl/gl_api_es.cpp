// gl_api_es.cpp: see gl_api.h; WebGL 2 in a browser.
#include "render/gl/gl_api.h"

#include <emscripten/emscripten.h>

namespace render {
namespace {

// WebGL names itself "WebKit WebGL" whatever draws it; the debug extension,
// where the browser offers it, names the renderer behind.
EM_JS(char*, platform_unmasked_renderer, (), {
    var gl = GL.currentContext && GL.currentContext.GLctx;
    var info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    var name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
    return name ? allocateUTF8(name) : 0;
});

}  // namespace

const char* RendererName()
{
    static char* name = nullptr;  // asked once: the renderer does not change
    if (!name) name = platform_unmasked_renderer();
    if (name) return name;
    const char* masked = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return masked ? masked : "";
}

bool CanReleaseShaderCompiler() { return true; }

}  // namespace render
