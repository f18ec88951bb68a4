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

namespace diagnostics {

// Key part for a refusal that names no handle ("not initialised") or no index.
constexpr int NoIndex = INT_MIN;

// True the first time this refusal is seen (then it should be reported);
// false for a repeat. `operation` is a string with static storage (a literal
// or a named constant): it is told apart by address, so no string work is
// done, and one refusal must always pass the same one.
bool FirstRefusal(const char* operation, int handle = NoIndex, int index = NoIndex);

// Forget every refusal that names this handle (its slot was filled again).
void ForgetHandleRefusals(int handle);
// Forget every refusal of this operation (what it depends on changed).
void ForgetOperationRefusals(const char* operation);
// Forget everything (the library ended).
void ForgetAllRefusals();

}  // namespace diagnostics
