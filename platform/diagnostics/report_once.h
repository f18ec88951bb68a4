// refusal_log.h: remembers which refused calls were already reported.
//
// A program may pass a failed handle on without testing it and call, say,
// SetAnimationTime(-1, ...) sixty times a second. Each distinct refusal
// (operation, handle, index) is reported once; repeats stay silent. A
// handle or index of -1 is the failure value of an earlier call that was
// reported when it failed, so a call given -1 is refused silently. The
// memory is a small fixed ring, so an endless stream of different bad
// handles cannot grow it (the oldest remembered refusal is forgotten and may
// be reported again).
#pragma once

namespace models {

// True the first time this refusal is seen (then it should be reported);
// false for a repeat. `operation` is the operation's name as a string
// literal: it is told apart by address, so no string work is done.
bool FirstRefusal(const char* operation, int model, int index);

// Forget every refusal that names this handle (its slot was filled again).
void ForgetRefusals(int model);
// Forget everything (the library ended).
void ForgetAllRefusals();

}  // namespace models
