// regular_file_win32.cpp: see regular_file.h. Windows has no named pipes in
// the file system that an open could wait on, but it refuses to open a
// folder at all ("Permission denied"), so the type is looked at first; the
// name is UTF-8 and opened through the wide-character API.
#include "files/regular_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "win32/user_files.h"

std::FILE* files::OpenRegularFile(const char* path, long long& size, std::string& why)
{
    size = 0;
    std::wstring wide = win32::Widen(path);
    struct _stat64 info;
    if (_wstat64(wide.c_str(), &info) != 0) {
        why = std::string("cannot open the file (") + std::strerror(errno) + ")";
        return nullptr;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        why = "not a regular file";
        return nullptr;
    }
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (!file) {
        why = std::string("cannot open the file (") + std::strerror(errno) + ")";
        return nullptr;
    }
    size = static_cast<long long>(info.st_size);
    return file;
}

std::FILE* files::CreateRegularFile(const char* path, std::string& why)
{
    std::wstring wide = win32::Widen(path);
    struct _stat64 info;
    if (_wstat64(wide.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG) {
        why = "not a regular file";
        return nullptr;
    }
    std::FILE* file = _wfopen(wide.c_str(), L"wb");
    if (!file) why = std::string("cannot open the file (") + std::strerror(errno) + ")";
    return file;
}
