// output_files_posix.cpp: a whole file written beside its name, flushed, then renamed over it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "output_files.h"
#include "subcommands.h"

namespace character_model {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// The mode a new file gets (0666 less the umask), or the replaced file's own.
mode_t ModeFor(const std::string& path)
{
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    std::string temporary = folder + "." + name + ".part-XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        error = path + ": cannot create a file in its folder (" + Reason(errno) + ")";
        return false;
    }
    int failure = fchmod(fd, ModeFor(path)) == 0 ? 0 : errno;
    for (size_t done = 0; !failure && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            failure = errno;
    }
    if (!failure && fsync(fd) != 0) failure = errno;
    if (close(fd) != 0 && !failure) failure = errno;
    if (!failure && rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure) {
        unlink(temporary.c_str());
        error = path + ": could not be written (" + Reason(failure) + "); " +
                (access(path.c_str(), F_OK) == 0 ? "the file there is left as it was" : "nothing was written");
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace character_model
