// textures.h: image files made into GL textures, through stb_image.
#pragma once

#include "render/gl/gl_api.h"

#include <string>

namespace render {

// Loads a PNG, BMP, TGA or JPG file into a mipmapped, repeating RGBA texture
// whose first image row is v = 0 (the .X convention: v grows downward).
// 0 when the file is missing, not a regular file (a named pipe is never
// waited on), undecodable or too large; `why` then says why.
GLuint LoadTexture(const char* path, std::string& why);

// A 1x1 white texture: what untextured materials sample, so every material
// goes through the same shader path.
GLuint CreateWhiteTexture();

}  // namespace render
