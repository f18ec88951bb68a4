// headless_gl_win32.cpp: see headless_gl.h (Windows).
#include "headless_gl.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace support {

std::string UsePrivateRuntimeFolder(const char* programName)
{
    // The single-copy lock lives in %LOCALAPPDATA%: a folder of this
    // process's own keeps parallel test processes of one program apart.
    char temp[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length > MAX_PATH) return "";
    std::string folder = std::string(temp, length) + programName + "." + std::to_string(GetCurrentProcessId()) + "." +
                         std::to_string(GetTickCount64());
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return "";
    SetVariable("LOCALAPPDATA", folder.c_str());
    return folder;
}

std::string UseHeadlessDisplay(const char* programName)
{
    SetVariable("MESA_SHADER_CACHE_DISABLE", "true");
    return UsePrivateRuntimeFolder(programName);
}

// The C runtime's _putenv_s changes the process's environment too, which
// SDL and the library read.
void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }
// An empty value removes the variable.
void UnsetVariable(const char* name) { _putenv_s(name, ""); }

void KeepGraphicsLibrariesLoaded() {}

}  // namespace support
