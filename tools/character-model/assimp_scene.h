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
//
// What games load, Assimp's validation sometimes refuses (keys past an
// animation's duration, keys out of order or twice at one time): such a file
// is read again without that step, repaired, and validated then; a note says
// what was repaired. Skin weights left short by bones that name no node are
// scaled back to 1, and a vertex left with none follows its mesh's frame.
//
// Assimp runs in a child process (child_run.h) with bounded memory and time:
// a frame tree deep enough to overflow its recursion, or counts that would
// take all memory, end in one line instead of a crash or a hang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xfile/model_data.h"

namespace character_model {

// The demo plays 200 ticks a frame at 60 frames a second.
constexpr uint32_t ImportTicksPerSecond = 12000;
// The deepest frame tree the import writes: the .X reader takes 128 levels
// of nesting, and a mesh's materials and textures need a few below its frame.
constexpr int MaxFrameDepth = 120;

struct SourceTexture {
    std::string written;  // the path as the source gives it ("*0" for an embedded one); what materials name
    // An image the file carries inside it, as the bytes of an image file
    // (PNG, JPEG, ...) and a file name to write them under; empty when the
    // texture is a file of its own, or one in raw texels (not written out).
    std::vector<uint8_t> embedded;
    std::string embeddedName;
};

// An animation as the source gives it, in its own ticks (the frame numbers
// a modelling tool shows, for many formats), for choosing clips of it.
struct SourceSet {
    std::string name;            // as the source names it ("" for none)
    double ticksPerSecond = 25;  // the source's rate (Assimp's 25 when the file gives none)
    bool rateGiven = true;
    double firstKey = 0, lastKey = 0;  // the earliest and latest key time
    size_t keys = 0;                   // distinct key times over all its channels
};

struct SourceScene {
    xfile::ModelData model;         // right-handed, counter-clockwise, source units; sets at 12000 ticks a second
    std::vector<SourceSet> sets;    // parallel to model.animationSets
    std::vector<SourceTexture> textures;
    std::vector<std::string> notes;  // what was left out, repaired or changed, one line each
};

// Reads `path` through Assimp. False with a one-line reason (and what to try) in `error`.
bool ReadSourceScene(const std::string& path, SourceScene& scene, std::string& error);

// The same, in this process and without limits (what the child process runs).
bool ReadSourceSceneHere(const std::string& path, SourceScene& scene, std::string& error);

// The scene as bytes and back, to cross from the child process.
std::vector<uint8_t> PackScene(const SourceScene& scene);
bool UnpackScene(const std::vector<uint8_t>& bytes, SourceScene& scene, std::string& error);

}  // namespace character_model
