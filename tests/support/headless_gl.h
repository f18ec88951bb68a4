// headless_gl.h: what every in-process GL test program does first.
//
// headless_gl.cpp is the POSIX side; headless_gl_win32.cpp the Windows one,
// which has no offscreen driver and draws in a real window (under Wine, on
// the test run's Xvfb).
#pragma once

#include <string>

namespace support {

// Give this test process a folder of its own for the single-copy lock
// (PLATFORM_TEST_LOCK_FOLDER, and $XDG_RUNTIME_DIR; Windows: %LOCALAPPDATA%),
// so parallel test processes, and other builds' runs, never meet on it.
// Returns that folder ("" if it could not be made).
std::string UsePrivateRuntimeFolder(const char* programName);

// Draw without a display (SDL's offscreen driver on Mesa's software GL) in
// a private runtime folder (UsePrivateRuntimeFolder), which it returns.
// Windows: a real window, and the private folder.
std::string UseHeadlessDisplay(const char* programName);

// Set or remove an environment variable of this process, as getenv and SDL see it.
void SetVariable(const char* name, const char* value);
void UnsetVariable(const char* name);

// SDL unloads the GL driver at every EndPlatform, and LeakSanitizer cannot
// name (or be told to ignore by name) the driver's own leaks once its code is
// gone. Opening the platform once and marking every library it loaded
// NODELETE keeps them mapped until the leak report at exit. Windows builds
// have no sanitizers: nothing to do there.
void KeepGraphicsLibrariesLoaded();

}  // namespace support
