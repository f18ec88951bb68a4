// xfile_reader.cpp: .X reading (not built yet).
#include "xfile/xfile_reader.h"

namespace xfile {
bool ReadBuffer(const uint8_t*, size_t, const std::string& name, ModelData&, std::string& error)
{
    error = name + ": the .X reader is not built yet";
    return false;
}
bool ReadFile(const std::string& path, ModelData& out, std::string& error)
{
    return ReadBuffer(nullptr, 0, path, out, error);
}
}  // namespace xfile
