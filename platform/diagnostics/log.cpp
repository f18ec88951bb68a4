// log.cpp: the library's diagnostics.
#include "diagnostics/log.h"

#include <cstdarg>
#include <cstdio>

void PlatformLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // One call per line on unbuffered stderr is one write, so lines of two copies sharing a terminal do not interleave.
    std::fprintf(stderr, "platform: %s\n", line);
}
