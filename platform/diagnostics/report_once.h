// report_once.h: remembers which refused calls were already reported.
//
// A program may pass a failed handle on without testing it and call, say,
// SetAnimationTime(-1, ...) sixty times a second. Each distinct refusal
// (operation, handle, index) is reported once; repeats stay silent. A
// handle or index of -1 is the failure value of an earlier call that was
// reported when it failed, so a call given -1 is refused silently. The
// memory is a small fixed ring, so an endless stream of different bad
// handles cannot grow it (the oldest remembered refusal is forgotten and may
// be reported again). Window, input, render and the model system all report
// their refusals through it.
#pragma once

#include <climits>

#include "diagnostics/log.h"

namespace diagnostics {

// Key part for a refusal that names no handle ("not initialised") or no index.
constexpr int NoIndex = INT_MIN;

// What tells one refusal from another. `operation` is a string with static
// storage (a literal or a named constant): it is told apart by address, so
// no string work is done, and one refusal must always pass the same one.
struct Refusal {
    const char* operation;
    int handle = NoIndex;
    int index = NoIndex;
};

// Logs the refusal (PlatformLog's one line, printf-style) the first time it
// is seen; a repeat formats nothing and says nothing.
void ReportRefusal(Refusal refusal, const char* format, ...) PLATFORM_PRINTF_FORMAT(2, 3);

// True the first time this refusal is seen, false for a repeat: for a report
// whose words cost work of their own to find, done only when it is told.
bool FirstRefusal(const char* operation, int handle = NoIndex, int index = NoIndex);

// Forget every refusal that names this handle (its slot was filled again).
void ForgetHandleRefusals(int handle);
// Forget every refusal of this operation (what it depends on changed).
void ForgetOperationRefusals(const char* operation);
// Forget everything (the library ended).
void ForgetAllRefusals();

}  // namespace diagnostics
