// instance_lock_posix.cpp: the single-copy lock on POSIX systems, an
// exclusive flock() on the lock file (see instance_lock.h).
#include "window/instance_lock.h"
#include "window/instance_lock_backend.h"

#include <errno.h>
#include <fcntl.h>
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

bool UsableFolder(const char* folder)
{
    struct stat info;
    return folder && folder[0] == '/' && stat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
           access(folder, W_OK | X_OK) == 0;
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
    std::string name = ProgramName();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (UsableFolder(runtime)) return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
}

backend::Attempt backend::TryLock(const std::string& path)
{
    Attempt attempt;
    // O_NOFOLLOW: in /tmp someone else could have planted a link by that name.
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
