// folder_listing.h: the names in a folder, the file system's side of the
// texture lookup (render/core/texture_path.h).
#pragma once

#include <string>
#include <vector>

namespace files {

// The names in `folder` ("" for the working directory), one directory read
// per call; false when it cannot be listed. A FolderLister for render::FindTexture.
bool ListFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace files
