// regular_file.h: opening the files the library reads (models, textures)
// and writes (the test script's captures).
#pragma once

#include <cstdio>
#include <string>

namespace files {

// Open `path` for reading if it is a regular file. The open itself never
// waits: a named pipe without a writer (or a device) would otherwise block
// the caller forever before it could even look at what it opened. The
// stream returned reads normally (blocking). nullptr when the file cannot be
// opened or is not a regular file, with the reason in `why` ("cannot open
// the file (No such file or directory)", "not a regular file"); `size` is
// the file's size in bytes.
std::FILE* OpenRegularFile(const char* path, long long& size, std::string& why);

// Open `path` for writing, made if missing and emptied if not, if it is (or
// becomes) a regular file: a named pipe no one reads or a device (/dev/full)
// is refused the same way, without waiting and without writing. The stream
// writes normally. nullptr with the reason in `why` ("not a regular file",
// "cannot open the file (Permission denied)").
std::FILE* CreateRegularFile(const char* path, std::string& why);

}  // namespace files
