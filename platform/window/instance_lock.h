// instance_lock.h: one running copy of a program per user.
//
// The lock is an exclusive flock() on a file named after the executable's
// base name, in a folder only this user can write in: $XDG_RUNTIME_DIR/<name>.lock
// (private to the user, on tmpfs), or, when that variable is unset, relative,
// names no such folder or one that cannot hold files, <cache>/<name>.lock in
// the user's cache folder ($XDG_CACHE_HOME, else ~/.cache). Never a shared
// folder such as /tmp, where another user could take the name first. flock
// belongs to the open file, so the kernel drops it the moment the
// holder's process ends, however it ends (kill -9 included): a crashed copy
// never blocks the next start, and no stale-file clean-up is needed. The file
// itself is left in place on release, because unlinking a lock file lets two
// later starts lock two different files. The holder writes its pid into the
// file only so that a refused start can say who holds it.
//
// The descriptor is close-on-exec, so programs the holder starts do not
// inherit the lock; a child made by fork() alone shares it until it exits.
//
// On Windows the same file lives in %LOCALAPPDATA%\<name>\<name>.lock (the
// user's own local profile, shared by all of that user's logins; the temporary
// folder when the variable is unset), and the lock is the file opened with
// no sharing of writes: the system refuses a second such open until the
// holder's handle is closed, which it does itself when the process ends,
// however it ends. The handle is not inheritable. As on POSIX, the holder
// writes its pid for the diagnostic.
//
// instance_lock_core.cpp is the part both share (the diagnostics);
// instance_lock_posix.cpp and instance_lock_win32.cpp take and drop the lock.
#pragma once

#include <cstdint>
#include <string>

namespace window {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Take the lock for this program. False, with a one-line diagnostic
    // naming the lock file, when another copy holds it or the file cannot be
    // opened. `operation` starts the diagnostic ("InitPlatform").
    bool Acquire(const char* operation);
    // Give the lock up; harmless when not held.
    void Release();
    bool Held() const { return handle_ != -1; }

private:
    // The open lock file: a descriptor, or a HANDLE on Windows (where -1 is
    // INVALID_HANDLE_VALUE); -1 when not held.
    intptr_t handle_ = -1;
};

// The file the lock of the running program lives in (see above), created if
// missing; "" when no folder can hold it.
std::string LockFilePath();

}  // namespace window
