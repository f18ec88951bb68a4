// headless_gl.cpp: see headless_gl.h (POSIX).
#include "headless_gl.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <cstdlib>

#include "Platform.h"

namespace support {

// Prepares the process for drawing without a screen by setting and clearing environment variables,
// so these calls belong before the platform is first opened. KeepGraphicsLibrariesLoaded then
// opens it once and pins what got loaded.
std::string UsePrivateRuntimeFolder(const char* programName)
{
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/" + programName + ".XXXXXX";
    // mkdtemp replaces the six X in place, so afterwards pattern is the name of the folder it
    // made.
    if (!mkdtemp(&pattern[0])) return "";
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    setenv("PLATFORM_TEST_LOCK_FOLDER", pattern.c_str(), 1);
    return pattern;
}

std::string UseHeadlessDisplay(const char* programName)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A desktop scale from the developer's session would enlarge the window.
    unsetenv("GDK_SCALE");
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return UsePrivateRuntimeFolder(programName);
}

void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
void UnsetVariable(const char* name) { unsetenv(name); }

void KeepGraphicsLibrariesLoaded()
{
    if (InitPlatform() != 0) return;  // the tests then fail and say why
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD loads nothing new: the call only adds NODELETE to a library already
            // mapped. Entries without an absolute path are passed over.
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
    EndPlatform();
}

}  // namespace support
