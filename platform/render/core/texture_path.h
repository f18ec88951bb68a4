// texture_path.h: where a texture name written in a model file is looked for.
//
// Artists' tools write texture names their own way: Windows paths
// (tex\skin.png, some exporters doubling the backslash), the author's own
// absolute path, the case the file had on a case-blind disk (SKIN.PNG for
// skin.png), names in a Windows code page. The lookup tries, in this order:
//   1. the path as written, relative to the model's folder (only when it
//      stays inside that folder: no absolute path, no climbing out with ..);
//   2. its base name in the model's folder;
// each first exactly, then ignoring case (Latin, Greek and Cyrillic letters).
// A name that is not UTF-8 is tried as its raw bytes and as Windows-1252
// text. Nothing outside the model's folder is ever opened. This core only
// decides; the folder listing it runs on is given to it (files/folder_listing.h
// has the real one).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace render {

// The names in `folder` ("" for the working directory); false when it cannot be listed.
using FolderLister = std::function<bool(const std::string& folder, std::vector<std::string>& names)>;

struct TextureLookup {
    std::string path;      // the file to open; "" when nothing matched
    std::string tried;     // where it looked, for a diagnostic: "models/tex/skin.png, models/skin.png"
    std::string readable;  // the name as written, as UTF-8 (read as Windows-1252 when it was not)
};

// Looks for texture `name` of a model loaded from `modelFolder` ("" for the
// working directory), listing folders through `list`.
TextureLookup FindTexture(const std::string& modelFolder, const std::string& name, const FolderLister& list);

}  // namespace render
