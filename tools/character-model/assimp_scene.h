// assimp_scene.h: a model file of any format Assimp imports, as a .X model
// description still in the source's own terms.
//
// Assimp gives every format alike: right-handed, Y up by its conventions
// (the file's own axis settings applied where the format has them), front
// faces counter-clockwise, column-vector matrices, UVs with v growing
// upward, key times in the animation's own ticks. This turns that into
// ModelData's shapes without changing the geometry: matrices transposed to
// row vectors, rotation keys conjugated as the .X keys want them, v flipped,
// key times made whole ticks at the demo's 12000 a second. Coordinates and
// winding stay right-handed; character_shape.h converts them.
#pragma once

#include <string>
#include <vector>

#include "xfile/model_data.h"

namespace character_model {

// The demo plays 200 ticks a frame at 60 frames a second.
constexpr uint32_t ImportTicksPerSecond = 12000;

struct SourceTexture {
    int mesh = 0, material = 0;   // where the description uses it
    std::string written;          // the path as the source file gives it ("*0" for an embedded one)
    // An image the file carries inside it, as the bytes of an image file
    // (PNG, JPEG, ...) and a file name to write them under; empty when the
    // texture is a file of its own, or one in raw texels (not written out).
    std::vector<uint8_t> embedded;
    std::string embeddedName;
};

struct SourceScene {
    xfile::ModelData model;             // right-handed, counter-clockwise, source units
    std::vector<std::string> animations;  // the source's animation names, in its order (= model.animationSets)
    std::vector<SourceTexture> textures;
    std::vector<std::string> notes;     // what was left out or changed, one line each
};

// Reads `path` through Assimp. False with a one-line reason in `error`.
bool ReadSourceScene(const std::string& path, SourceScene& scene, std::string& error);

}  // namespace character_model
