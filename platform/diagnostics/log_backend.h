// log_backend.h: where each system's diagnostics go (log_posix.cpp,
// log_win32.cpp); log.cpp formats them.
#pragma once

namespace diagnostics {
namespace backend {

// Write one finished line, without its newline.
void WriteLine(const char* line);

}  // namespace backend
}  // namespace diagnostics
