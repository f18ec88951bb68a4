// regular_file_posix.cpp: see regular_file.h.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The stream of `fd`, opened without waiting (O_NONBLOCK), once it shows to
// be a regular file: emptied first when it is to be written, then blocking
// again, as a stream reads and writes. Closes `fd` when it is not one.
std::FILE* RegularFileStream(int fd, bool writing, long long& size, std::string& why)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = "not a regular file";
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if ((!writing || ftruncate(fd, 0) == 0) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file = fdopen(fd, writing ? "wb" : "rb");
    if (!file) {
        why = std::string(writing ? "cannot write the file (" : "cannot read the file (") + std::strerror(errno) + ")";
        close(fd);
        return nullptr;
    }
    size = writing ? 0 : static_cast<long long>(info.st_size);
    return file;
}

}  // namespace

std::FILE* files::OpenRegularFile(const char* path, long long& size, std::string& why)
{
    size = 0;
    // O_NONBLOCK only for the open: on a FIFO it returns at once instead of
    // waiting for a writer; the file type is checked before anything is read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot open the file (") + std::strerror(errno) + ")";
        return nullptr;
    }
    return RegularFileStream(fd, false, size, why);
}

std::FILE* files::CreateRegularFile(const char* path, std::string& why)
{
    // On a FIFO without a reader the open fails at once (ENXIO) instead of
    // waiting for one; the file is emptied only once it shows to be a
    // regular file.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "not a regular file" : std::string("cannot open the file (") + std::strerror(errno) + ")";
        return nullptr;
    }
    long long size = 0;
    return RegularFileStream(fd, true, size, why);
}
