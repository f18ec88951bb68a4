// instance_lock_core.cpp: the single-copy lock's diagnostics, the same on
// every system; the system's backend takes and drops the lock.
#include "window/instance_lock.h"

#include "diagnostics/log.h"
#include "window/instance_lock_backend.h"

namespace window {

bool InstanceLock::Acquire(const char* operation)
{
    if (Held()) return true;
    std::string path = LockFilePath();
    backend::Attempt attempt = backend::TryLock(path);
    if (attempt.handle != -1) {
        handle_ = attempt.handle;
        return true;
    }
    if (!attempt.heldByAnother)
        PlatformLog("%s: %s", operation, attempt.error.c_str());
    else if (attempt.holder > 0)
        PlatformLog("%s: another copy of this program is already running for this user (pid %ld holds %s)",
                    operation, attempt.holder, path.c_str());
    else
        PlatformLog("%s: another copy of this program is already running for this user (it holds %s)", operation,
                    path.c_str());
    return false;
}

void InstanceLock::Release()
{
    if (!Held()) return;
    backend::Unlock(handle_);
    handle_ = -1;
}

}  // namespace window
