// texture_path.cpp: texture names from model files made into paths we may open.
#include "render/texture_path.h"

#include <cctype>

namespace render {

namespace {

bool IsAbsolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return true;  // also //server/share
    // A drive letter, with or without a slash after it ("C:/x", "C:x").
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool ClimbsOut(const std::string& path)
{
    int depth = 0;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string ResolveTexturePath(const std::string& modelFolder, const std::string& name)
{
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';

    if (IsAbsolute(path) || ClimbsOut(path)) {
        size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? path : path.substr(slash + 1);
        // "C:name" has no slash but still names a drive.
        if (path.size() >= 2 && path[1] == ':' && IsAbsolute(path)) path = path.substr(2);
        if (path == "..") path.clear();
    }
    if (path.empty() || path.back() == '/') return std::string();

    if (modelFolder.empty()) return path;
    if (modelFolder.back() == '/') return modelFolder + path;
    return modelFolder + "/" + path;
}

}  // namespace render
