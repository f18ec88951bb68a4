// log.cpp: the library's diagnostics, formatted the same on every system.
#include "diagnostics/log.h"

#include <cstdarg>
#include <cstdio>

#include "diagnostics/log_backend.h"

void PlatformLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    diagnostics::backend::WriteLine(line);
}
