// folder_listing.h: the file system's side of the texture lookup.
#pragma once

#include <string>
#include <vector>

namespace render {

// The names in `folder` ("" for the working directory), one directory read
// per call; false when it cannot be listed. A FolderLister for FindTexture.
bool ListFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace render
