// texture_path.h: where a texture name written in a model file is looked for.
#pragma once

#include <string>

namespace render {

// The path to open for texture `name` of a model loaded from `modelFolder`
// ("" for the working directory). Backslashes are read as slashes. A name
// that is relative and stays inside the folder is taken relative to it; one
// that is absolute (/x, C:\x, \\server\x) or climbs out of the folder (..)
// is replaced by its base name in the model's folder, since exporters often
// write the author's own absolute path. "" when the name has no file part.
std::string ResolveTexturePath(const std::string& modelFolder, const std::string& name);

}  // namespace render
