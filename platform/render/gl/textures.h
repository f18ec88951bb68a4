// textures.h: image files made into GL textures, through stb_image.
#pragma once

#include "render/gl/gl_api.h"

#include <cstdint>
#include <string>

namespace render {

// Loads a PNG, BMP, TGA or JPG file into a mipmapped, repeating RGBA texture
// whose first image row is v = 0 (the .X convention: v grows downward). Its
// size is read from its header before anything is decoded, and it is drawn
// at a size that fits the driver and the `budgetLeft` of its model's
// textures (texture_budget.h), which it then takes from. 0 when the file is
// missing, not a regular file (a named pipe is never waited on), not an
// image, undecodable or beyond what is decoded at all; `why` then says why.
// A texture drawn smaller than its image has `note` saying so.
GLuint LoadTexture(const char* path, uint64_t& budgetLeft, std::string& why, std::string& note);

// A 1x1 white texture: what untextured materials sample, so every material
// goes through the same shader path.
GLuint CreateWhiteTexture();

}  // namespace render
