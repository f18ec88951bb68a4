// instance_lock_posix.cpp: the single-copy lock on POSIX systems, an
// exclusive flock() on the lock file in each of the user's places (see
// instance_lock.h).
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

// For tests alone: the one folder the lock lives in, so that tests can run
// copies of a program side by side, each test with a lock of its own.
constexpr const char* TestFolderVariable = "PLATFORM_TEST_LOCK_FOLDER";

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

// Why `folder` cannot hold the lock, "" when it can: it must be absolute, a
// folder, this user's, and only this user may write in it, so that no one
// else can plant a file or a link under the lock's name first.
std::string NotPrivate(const std::string& folder)
{
    struct stat info;
    if (folder.empty() || folder[0] != '/') return "'" + folder + "' is not an absolute path";
    if (stat(folder.c_str(), &info) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
    if (info.st_uid != getuid()) return folder + " belongs to another user";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return "others can write in " + folder;
    if (access(folder.c_str(), W_OK | X_OK) != 0) return folder + " cannot be written in";
    return "";
}

// The host's name, for a lock file in a home folder that other machines may
// share (over NFS, where flock reaches every machine): each machine counts
// its own copies.
std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "";
    for (char* c = name; *c; ++c)
        if (*c == '/') *c = '_';
    return name;
}

// The lock files in the user's places, from the uid and the user database
// alone: never from the environment, which differs between a desktop, an
// ssh session, a cron job or sudo -E of one user. The runtime folder
// systemd-logind keeps while the user has a session (on tmpfs), and the
// cache folder in the home the user database names (made if missing).
void UserLockFiles(std::vector<std::string>& paths, std::string& problems)
{
    const std::string name = ProgramName();
    auto consider = [&](const std::string& folder, const std::string& file) {
        std::string why = NotPrivate(folder);
        if (why.empty())
            paths.push_back(folder + "/" + file);
        else
            problems += (problems.empty() ? "" : "; ") + why;
    };
    consider("/run/user/" + std::to_string(getuid()), name + ".lock");
    const passwd* user = getpwuid(getuid());
    std::string home = user && user->pw_dir ? user->pw_dir : "";
    if (home.empty() || home[0] != '/') {
        problems += (problems.empty() ? "" : "; ") + std::string("uid ") + std::to_string(getuid()) +
                    " has no home folder in the user database";
        return;
    }
    std::string cache = (home == "/" ? "" : home) + "/.cache";
    mkdir(cache.c_str(), 0700);  // fails harmlessly when it exists
    std::string host = HostName();
    consider(cache, name + (host.empty() ? "" : "@" + host) + ".lock");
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

std::vector<std::string> LockFilePaths(std::string& problems)
{
    problems.clear();
    std::vector<std::string> paths;
    if (const char* test = std::getenv(TestFolderVariable)) {
        std::string why = NotPrivate(test);
        if (why.empty())
            paths.push_back(std::string(test) + "/" + ProgramName() + ".lock");
        else
            problems = why;
        return paths;
    }
    UserLockFiles(paths, problems);
    return paths;
}

backend::Attempt backend::TryLock(const std::string& path)
{
    Attempt attempt;
    // O_NOFOLLOW: even in a private folder, a link is not ours to follow.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        attempt.error = "cannot open " + path + ": " + std::strerror(errno);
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
