// log_emscripten.cpp: diagnostics in a browser. stderr is the browser's
// console (emscripten prints it there as errors), where a developer looks.
// A user looks at the page: a failed start (no WebGL 2) is also shown on it,
// in the same words, by the page's Module.platformShowFailure(text) when the
// page has one.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "diagnostics/log.h"
#include "diagnostics/log_backend.h"

namespace {

char lastLine[1100] = "";

EM_JS(void, platform_show_failure, (const char* text), {
    if (Module['platformShowFailure']) Module['platformShowFailure'](UTF8ToString(text));
});

}  // namespace

void diagnostics::backend::WriteLine(const char* line)
{
    std::snprintf(lastLine, sizeof lastLine, "platform: %s", line);
    std::fprintf(stderr, "%s\n", lastLine);
}

void PlatformShowStartupFailure(const char*)
{
    if (lastLine[0] != '\0') platform_show_failure(lastLine);
}
