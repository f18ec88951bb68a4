// folder_listing.cpp: see folder_listing.h.
#include <filesystem>
#include <system_error>

#include "files/folder_listing.h"

namespace files {

bool ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    std::error_code error;
    // Names are UTF-8 in model files and in our paths; u8path says so on Windows too.
    std::filesystem::directory_iterator it(std::filesystem::u8path(folder.empty() ? "." : folder), error);
    if (error) return false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) return false;
        names.push_back(it->path().filename().u8string());
    }
    return true;
}

}  // namespace files
