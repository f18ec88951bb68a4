// validation.cpp: see validation.h.
#include "validation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "xfile/xfile_format.h"  // name rules, the lengths a reader accepts

namespace xwriter {
namespace {

template <typename Key>
bool TimesIncrease(const std::vector<Key>& keys)
{
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time <= keys[i - 1].time) return false;
    return true;
}

// A name is written bare, so it must read back as one name token: no
// separator, and nothing that would start a comment in text.
bool NameIsWritable(const std::string& name)
{
    if (name.empty()) return true;  // written as an unnamed object
    if (name.size() > xfile::MaxNameLength) return false;
    for (char c : name) {
        const uint8_t byte = static_cast<uint8_t>(c);
        if (xfile::text::IsBlank(byte) || xfile::text::IsPunctuation(byte) || c == xfile::text::CommentChar) return false;
    }
    if (name.find("//") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(name.c_str(), &end);
    return *end != '\0';  // a name that is all number would read as a number
}

bool StringIsWritable(const std::string& value)
{
    return value.size() <= xfile::MaxStringLength && value.find('"') == std::string::npos &&
           value.find('\n') == std::string::npos;
}

// Each frame's name, and a parent that precedes it (the walk writes
// children inside their parents, in order).
bool ValidateFrames(const std::vector<xfile::Frame>& frames, std::string& error)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const xfile::Frame& f = frames[i];
        if (!NameIsWritable(f.name)) {
            error = "frame " + std::to_string(i) + ": name \"" + f.name + "\" is not a valid .X name";
            return false;
        }
        if (f.parent < -1 || f.parent >= static_cast<int>(i)) {
            error = "frame " + std::to_string(i) + " (\"" + f.name + "\"): parent " + std::to_string(f.parent) +
                    " does not precede it";
            return false;
        }
    }
    return true;
}

// Triangles over the mesh's vertices, and per-vertex arrays one entry a vertex.
bool ValidateGeometry(const xfile::Mesh& m, const std::string& what, std::string& error)
{
    const size_t n = m.positions.size();
    if (m.indices.size() % 3 != 0) {
        error = what + ": index count " + std::to_string(m.indices.size()) + " is not a multiple of 3";
        return false;
    }
    for (uint32_t v : m.indices)
        if (v >= n) {
            error = what + ": index " + std::to_string(v) + " beyond " + std::to_string(n) + " vertices";
            return false;
        }
    if ((!m.normals.empty() && m.normals.size() != n) || (!m.uvs.empty() && m.uvs.size() != 2 * n) ||
        (!m.colors.empty() && m.colors.size() != 4 * n)) {
        error = what + ": normals, UVs or colours do not match the " + std::to_string(n) + " vertices";
        return false;
    }
    return true;
}

// Texture names a string can hold, and one material, within the list, a triangle.
bool ValidateMaterials(const xfile::Mesh& m, const std::string& what, std::string& error)
{
    for (const xfile::Material& material : m.materials)
        if (!StringIsWritable(material.texture)) {
            error = what + ": texture name \"" + material.texture + "\" cannot be written as a string";
            return false;
        }
    if (!m.triangleMaterial.empty() && m.triangleMaterial.size() != m.indices.size() / 3) {
        error = what + ": triangleMaterial does not have one entry per triangle";
        return false;
    }
    for (uint32_t t : m.triangleMaterial)
        if (m.materials.empty() ? t != 0 : t >= m.materials.size()) {  // the reader gives 0 when none
            error = what + ": material index " + std::to_string(t) + " beyond " +
                    std::to_string(m.materials.size()) + " materials";
            return false;
        }
    return true;
}

// A count the header's WORD holds, and each bone's weights on the mesh's vertices.
bool ValidateBones(const xfile::Mesh& m, const std::string& what, std::string& error)
{
    const size_t n = m.positions.size();
    if (m.bones.size() > 0xFFFF) {
        error = what + ": more bones than a WORD can count";
        return false;
    }
    for (const xfile::SkinBone& b : m.bones) {
        if (!StringIsWritable(b.frameName)) {
            error = what + ": bone name \"" + b.frameName + "\" cannot be written as a string";
            return false;
        }
        if (b.vertices.size() != b.weights.size()) {
            error = what + ": bone \"" + b.frameName + "\" has unequal vertex and weight counts";
            return false;
        }
        for (uint32_t v : b.vertices)
            if (v >= n) {
                error = what + ": bone \"" + b.frameName + "\" weights vertex " + std::to_string(v) + " beyond " +
                        std::to_string(n);
                return false;
            }
    }
    return true;
}

bool ValidateMeshes(const xfile::ModelData& model, std::string& error)
{
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const xfile::Mesh& m = model.meshes[i];
        const std::string what = "mesh " + std::to_string(i) + " (\"" + m.name + "\")";
        if (!NameIsWritable(m.name)) {
            error = what + ": not a valid .X name";
            return false;
        }
        if (m.frame < -1 || m.frame >= static_cast<int>(model.frames.size())) {
            error = what + ": frame " + std::to_string(m.frame) + " does not exist";
            return false;
        }
        if (!ValidateGeometry(m, what, error) || !ValidateMaterials(m, what, error) || !ValidateBones(m, what, error))
            return false;
    }
    return true;
}

// A channel names its frame, so that frame needs a name; its keys go forward in time.
bool ValidateAnimationSets(const xfile::ModelData& model, std::string& error)
{
    const int frameCount = static_cast<int>(model.frames.size());
    for (const xfile::AnimationSet& set : model.animationSets) {
        if (!NameIsWritable(set.name)) {
            error = "animation set \"" + set.name + "\": not a valid .X name";
            return false;
        }
        for (const xfile::Channel& c : set.channels) {
            if (c.frame < 0 || c.frame >= frameCount || model.frames[static_cast<size_t>(c.frame)].name.empty()) {
                error = "animation set \"" + set.name + "\": a channel targets frame " + std::to_string(c.frame) +
                        ", which has no name to refer to";
                return false;
            }
            if (!TimesIncrease(c.rotations) || !TimesIncrease(c.scales) || !TimesIncrease(c.positions) ||
                !TimesIncrease(c.matrices)) {
                error = "animation set \"" + set.name + "\": key times of frame \"" +
                        model.frames[static_cast<size_t>(c.frame)].name + "\" do not increase";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool Validate(const xfile::ModelData& model, std::string& error)
{
    return ValidateFrames(model.frames, error) && ValidateMeshes(model, error) && ValidateAnimationSets(model, error);
}

}  // namespace xwriter
