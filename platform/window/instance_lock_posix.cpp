// instance_lock_posix.cpp: the single-copy lock on POSIX systems, an
// exclusive flock() on the lock file (see instance_lock.h).
#include "window/instance_lock.h"
#include "window/instance_lock_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace window {
namespace {

std::string ProgramName()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        const char* slash = std::strrchr(path, '/');
        const char* name = slash ? slash + 1 : path;
        if (*name) return name;
    }
    // No /proc (a chroot, another Unix): the name the program was started by.
    if (program_invocation_short_name && *program_invocation_short_name) return program_invocation_short_name;
    return "platform-program";
}

// A folder the lock may live in: absolute, and only this user can write in
// it, so no one else can plant a file or a link under the lock's name first.
bool PrivateFolder(const std::string& folder)
{
    struct stat info;
    return !folder.empty() && folder[0] == '/' && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache, made if missing).
std::string CacheFolder()
{
    std::string cache = Variable("XDG_CACHE_HOME");
    if (!cache.empty() && cache[0] == '/') return cache;
    std::string home = Variable("HOME");
    if (home.empty() || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir ? user->pw_dir : "";
    }
    if (home.empty() || home[0] != '/') return "";
    cache = home + "/.cache";
    mkdir(cache.c_str(), 0700);  // fails harmlessly when it exists
    return cache;
}

// Opens (creating it if need be) the lock file in the first private folder
// that can hold it: $XDG_RUNTIME_DIR, or the user's cache folder. A runtime
// folder that looks usable may still refuse files (/proc, a read-only
// mount); the next one is tried then. -1 when none can.
int OpenLockFile(std::string& path)
{
    std::string name = ProgramName();
    for (const std::string& folder : {Variable("XDG_RUNTIME_DIR"), CacheFolder()}) {
        if (!PrivateFolder(folder)) continue;
        path = folder + "/" + name + ".lock";
        // O_NOFOLLOW: even in a private folder, a link is not ours to follow.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) return fd;
    }
    path.clear();
    return -1;
}

// Who holds the lock, as its holder wrote it; 0 when unknown.
long HolderPid(int fd)
{
    char text[32] = {};
    ssize_t length = pread(fd, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    return std::strtol(text, nullptr, 10);
}

}  // namespace

std::string LockFilePath()
{
    std::string path;
    int fd = OpenLockFile(path);
    if (fd >= 0) close(fd);
    return path;
}

backend::Attempt backend::TryLock(const std::string& path)
{
    Attempt attempt;
    if (path.empty()) {
        attempt.error = "no private folder can hold the single-copy lock file (XDG_RUNTIME_DIR and the cache "
                        "folder in HOME are missing, shared or read-only)";
        return attempt;
    }
    // O_NOFOLLOW: even in a private folder, a link is not ours to follow.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        attempt.error = "cannot open the single-copy lock file " + path + ": " + std::strerror(errno);
        return attempt;
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        if (error == EWOULDBLOCK) {
            attempt.heldByAnother = true;
            attempt.holder = HolderPid(fd);
        } else {
            attempt.error = "cannot lock " + path + ": " + std::strerror(error);
        }
        close(fd);
        return attempt;
    }
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    // The pid is only for the diagnostic of a refused copy; the lock holds without it.
    bool written = ftruncate(fd, 0) == 0 && pwrite(fd, pid, length, 0) == length;
    (void)written;
    attempt.handle = fd;
    return attempt;
}

void backend::Unlock(intptr_t handle)
{
    close(static_cast<int>(handle));  // closing the only descriptor of the open file drops the flock
}

}  // namespace window
