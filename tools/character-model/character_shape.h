// character_shape.h: the edits that make a model description what the demo
// expects, each a pure function of the description.
//
// Axis changes are done by conjugation: with C the change (v' = v * C, a
// signed axis permutation times a uniform scale), every frame matrix, bone
// offset and animation key F becomes C^-1 * F * C and every vertex v * C.
// The hierarchy, the skinning and the animations then describe the same
// motion in the new axes, and the keys stay keys (scale, rotation,
// translation), so nothing is baked or resampled.
#pragma once

#include <string>
#include <vector>

#include "Platform.h"
#include "xfile/model_data.h"

namespace character_model {

// A signed permutation of the axes: row i is where axis i goes (v' = v * axes).
struct Axes {
    int m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int Determinant() const;
};

Axes Multiply(const Axes& a, const Axes& b);  // a, then b
// Right-handed to left-handed: Z flipped.
Axes MirrorZ();
// Takes the axis `up` ("+y", "-z", ...) to +Y by a rotation. False for an unknown name.
bool UpToY(const std::string& up, Axes& axes);
// A turn about Y taking the horizontal direction `front` ("-z", "+x", ...) to -Z. False for an unknown name.
bool FrontToMinusZ(const std::string& front, Axes& axes);

// Conjugates the whole description by v * axes * scale; a mirroring change
// also reverses every triangle, so front faces stay front faces.
void ChangeAxes(xfile::ModelData& model, const Axes& axes, float scale);

// Moves the whole model by `offset` (its top-level frames and meshes).
void Translate(xfile::ModelData& model, Vec3 offset);

// Puts set `moving` at index 1 and `standing` at index 4 (the same set may
// take both places), the other sets in their order around them, empty sets
// filling any gap. False with a reason when an index is out of range.
// `order`, when given, gets the former index of each set (-1 for a filler).
bool ArrangeSets(xfile::ModelData& model, int moving, int standing, std::string& error,
                 std::vector<int>* order = nullptr);

// Makes sure a frame "BasePoint" sits above every skinned bone (above the
// meshes' frames when nothing is skinned), inserting it over their lowest
// common frame, and moves each animation's travel onto it: the straight
// horizontal line from the skeleton root's first to its last position (its
// whole horizontal path when that wanders far off the line), so
// the demo, pinning BasePoint, keeps the character in place while its sway
// and bounce stay on the root. A frame already named BasePoint in the
// wrong place is renamed. Notes what it did in `notes`.
void InsertBasePoint(xfile::ModelData& model, std::vector<std::string>& notes);

// Writes the description and reads it back through the library's reader, so
// what follows sees exactly what the demo will (influences, splits, order).
bool Reread(xfile::ModelData& model, std::string& error);

}  // namespace character_model
