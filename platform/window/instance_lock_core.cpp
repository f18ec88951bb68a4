// instance_lock_core.cpp: the single-copy lock's diagnostics, the same on
// every system; the system's backend takes and drops the lock.
#include "window/instance_lock.h"

#include "diagnostics/log.h"
#include "window/instance_lock_backend.h"

namespace window {

bool InstanceLock::Acquire(const char* operation)
{
    if (Held() || unchecked_) return true;
    std::string problems;
    for (const std::string& path : LockFilePaths(problems)) {
        if (count_ == MaxPlaces) break;
        backend::Attempt attempt = backend::TryLock(path);
        if (attempt.handle != -1) {
            handles_[count_++] = attempt.handle;
            continue;
        }
        if (!attempt.heldByAnother) {
            problems += (problems.empty() ? "" : "; ") + attempt.error;
            continue;
        }
        Release();
        if (attempt.holder > 0)
            PlatformLog("%s: another copy of this program is already running for this user (pid %ld holds %s)",
                        operation, attempt.holder, path.c_str());
        else
            PlatformLog("%s: another copy of this program is already running for this user (it holds %s)",
                        operation, path.c_str());
        return false;
    }
    if (!Held()) {
        // Refusing to start would leave the user without the program for
        // want of a folder: run, and say that a second copy could too.
        PlatformLog("%s: no private folder can hold the single-copy lock file (%s); running without the "
                    "single-copy check", operation, problems.c_str());
        unchecked_ = true;
    }
    return true;
}

void InstanceLock::Release()
{
    while (count_ > 0) backend::Unlock(handles_[--count_]);
    unchecked_ = false;
}

}  // namespace window
