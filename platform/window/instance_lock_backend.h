// instance_lock_backend.h: what each system's single-copy lock provides to
// the shared part (instance_lock_core.cpp). One backend file per system:
// instance_lock_posix.cpp, instance_lock_win32.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace window {
namespace backend {

struct Attempt {
    intptr_t handle = -1;        // the open, locked file; -1 when not taken
    bool heldByAnother = false;  // refused because another copy holds it
    long holder = 0;             // that copy's pid when it could be read, else 0
    std::string error;           // otherwise, why the lock could not be taken
};

// Open and lock `path` without waiting.
Attempt TryLock(const std::string& path);
// Drop a lock TryLock took.
void Unlock(intptr_t handle);

}  // namespace backend
}  // namespace window
