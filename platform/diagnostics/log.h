// log.h: the library's one-line diagnostics on stderr (and, on Windows, in a
// log file: see log_win32.cpp).
#pragma once

#include <cstdarg>

// The printf check of PlatformLog's arguments. MinGW's `printf` format is
// Microsoft's dialect, which lacks %zu; the library formats with the C99
// one, which MinGW calls gnu_printf. Other compilers check nothing.
#if defined(__MINGW32__)
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define PLATFORM_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Write "platform: <message>\n" to stderr, printf-style. The only place the
// library reports anything; one call is one line.
void PlatformLog(const char* format, ...) PLATFORM_PRINTF_FORMAT(1, 2);
// The same with the arguments of a caller's own `...`.
void PlatformLogArguments(const char* format, va_list arguments) PLATFORM_PRINTF_FORMAT(1, 0);

// Show the start-up failure just logged to a user who may have no terminal:
// on Windows a message box when stderr goes nowhere (a program started by a
// double click); nothing on systems where the terminal shows stderr.
void PlatformShowStartupFailure(const char* title);
