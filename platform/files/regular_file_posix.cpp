// regular_file_posix.cpp: see regular_file.h.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = "not a regular file";
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = std::string("cannot read the file (") + std::strerror(errno) + ")";
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        why = std::string("cannot read the file (") + std::strerror(errno) + ")";
        close(fd);
        return nullptr;
    }
    size = static_cast<long long>(info.st_size);
    return file;
}
