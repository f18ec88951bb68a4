// log.cpp: the library's diagnostics, formatted the same on every system.
#include "diagnostics/log.h"

#include <cstdarg>
#include <cstdio>

#include "diagnostics/log_backend.h"

void PlatformLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PlatformLogArguments(format, arguments);
    va_end(arguments);
}

void PlatformLogArguments(const char* format, va_list arguments)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    diagnostics::backend::WriteLine(line);
}
