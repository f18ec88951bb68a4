// log_posix.cpp: diagnostics on stderr, which the terminal or the desktop's
// session log shows.
#include <cstdio>

#include "diagnostics/log.h"
#include "diagnostics/log_backend.h"

void diagnostics::backend::WriteLine(const char* line)
{
    // One call per line on unbuffered stderr is one write, so lines of two copies sharing a terminal do not interleave.
    std::fprintf(stderr, "platform: %s\n", line);
}

void PlatformShowStartupFailure(const char*) {}
