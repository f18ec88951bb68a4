// headless_gl.h: what every in-process GL test program does first.
#pragma once

#include <string>

namespace support {

// Draw without a display (SDL's offscreen driver on Mesa's software GL) and
// give this test process a private runtime folder, so parallel test
// processes never meet on the single-copy lock. Returns that folder ("" if
// it could not be made).
std::string UseHeadlessDisplay(const char* programName);

// SDL unloads the GL driver at every EndPlatform, and LeakSanitizer cannot
// name (or be told to ignore by name) the driver's own leaks once its code is
// gone. Opening the platform once and marking every library it loaded
// NODELETE keeps them mapped until the leak report at exit.
void KeepGraphicsLibrariesLoaded();

}  // namespace support
