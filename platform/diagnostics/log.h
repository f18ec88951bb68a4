// log.h: the library's one-line diagnostics on stderr.
#pragma once

// Write "platform: <message>\n" to stderr, printf-style. The only place the
// library reports anything; one call is one line.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
