// instance_lock.cpp: see instance_lock.h.
#include "window/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/log.h"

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

bool InstanceLock::Acquire(const char* operation)
{
    if (Held()) return true;
    std::string path = LockFilePath();
    // O_NOFOLLOW: in /tmp someone else could have planted a link by that name.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        PlatformLog("%s: cannot open the single-copy lock file %s: %s", operation, path.c_str(), std::strerror(errno));
        return false;
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        if (error == EWOULDBLOCK) {
            long holder = HolderPid(fd);
            if (holder > 0)
                PlatformLog("%s: another copy of this program is already running for this user (pid %ld holds %s)",
                            operation, holder, path.c_str());
            else
                PlatformLog("%s: another copy of this program is already running for this user (it holds %s)",
                            operation, path.c_str());
        } else {
            PlatformLog("%s: cannot lock %s: %s", operation, path.c_str(), std::strerror(error));
        }
        close(fd);
        return false;
    }
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    // The pid is only for the diagnostic of a refused copy; the lock holds without it.
    bool written = ftruncate(fd, 0) == 0 && pwrite(fd, pid, length, 0) == length;
    (void)written;
    fd_ = fd;
    return true;
}

void InstanceLock::Release()
{
    if (fd_ < 0) return;
    close(fd_);  // closing the only descriptor of the open file drops the flock
    fd_ = -1;
}

}  // namespace window
