// recording_animations.h: a stand-in for the platform's four animation
// operations that records each call and answers from a table of lengths.
#pragma once

#include <string>
#include <vector>

namespace recording {

struct Call {
    std::string op;  // "attach", "detach", "total"
    int model;
    int a;           // animation index (attach) or attachment (detach, total)
};

// Length of each animation index the stand-in knows; an index not in the
// table (or a negative one) is refused like a missing animation set.
void Reset(std::vector<float> lengths);
const std::vector<Call>& Calls();
void ClearCalls();

}  // namespace recording
