// child_run.h: work that may crash or run away, done where it cannot take
// the tool down with it.
//
// On POSIX systems the work runs in a forked child process with a cap on its
// memory (its address space, except under AddressSanitizer, which reserves
// its shadow up front; on Linux the parent also stops a child whose resident
// memory passes the cap) and on its processor time, and its stack overflow
// or any other crash ends the child alone. The child hands its result back as
// bytes through a pipe. Elsewhere the work runs in this process, unguarded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace character_model {

struct ChildLimits {
    uint64_t memoryBytes = 0;  // address space; 0 for no cap
    int cpuSeconds = 0;        // processor time; 0 for no cap
    int wallSeconds = 0;       // time until the child is killed; 0 for none
};

// Runs `work`, which fills `result` or returns false with `error` set. True
// with its result; false with its error, or with a one-line account of how
// it ended (a crash, the memory or time running out) after "`what` ".
bool RunInChild(const std::function<bool(std::vector<uint8_t>& result, std::string& error)>& work,
                const ChildLimits& limits, const std::string& what, std::vector<uint8_t>& result,
                std::string& error);

}  // namespace character_model
