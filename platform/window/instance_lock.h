// instance_lock.h: one running copy of a program per user.
//
// The lock is an exclusive flock() on a file named after the executable's
// base name, in the user's own places: the same for every start of that
// user whatever its environment (a desktop, an ssh session, a cron job,
// sudo -E), since they come from the uid and the user database alone:
//   /run/user/UID/<name>.lock             the runtime folder systemd-logind
//                                         keeps while the user has a session
//   HOME/.cache/<name>@<host>.lock        HOME as the user database has it;
//                                         the host named, as a home shared
//                                         over NFS is shared by machines
//                                         whose copies are theirs to count
// Each is used only when it is a folder of this user's that no one else can
// write in, so no other user can plant a file or a link under the lock's
// name, and so block or fake it. The lock is taken in every place that can
// hold it: a copy started without a session (no runtime folder) and one
// started with one still meet in the home. When no place can hold it (no
// session and no usable home) the program runs without the check, and says
// so once. flock belongs to the open file, so the kernel drops it the moment
// the holder's process ends, however it ends (kill -9 included): a crashed
// copy never blocks the next start, and no stale-file clean-up is needed.
// The files are left in place on release, because unlinking a lock file
// lets two later starts lock two different files. The holder writes its pid
// into them only so that a refused start can say who holds it.
//
// The descriptor is close-on-exec, so programs the holder starts do not
// inherit the lock; a child made by fork() alone shares it until it exits.
//
// On Windows the file lives in %LOCALAPPDATA%\<name>\<name>.lock (the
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
#include <vector>

namespace window {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Take the lock for this program. False, with a one-line diagnostic
    // naming the lock file, when another copy holds it. True when it was
    // taken, and also when no place can hold it: the program then runs
    // without the check, and a diagnostic says so. `operation` starts the
    // diagnostics ("InitPlatform").
    bool Acquire(const char* operation);
    // Give the lock up; harmless when not held.
    void Release();
    // Taken in at least one place.
    bool Held() const { return count_ > 0; }

private:
    static constexpr int MaxPlaces = 2;
    // The open lock files: descriptors, or HANDLEs on Windows.
    intptr_t handles_[MaxPlaces] = {};
    int count_ = 0;
    bool unchecked_ = false;  // acquired where no place could hold it
};

// The lock files of the running program (see above), in every place that
// can hold one; none when no place can, with the reasons in `problems`.
// For tests alone, PLATFORM_TEST_LOCK_FOLDER names the one folder to use
// instead (on POSIX systems), so that tests can run copies side by side.
std::vector<std::string> LockFilePaths(std::string& problems);

}  // namespace window
