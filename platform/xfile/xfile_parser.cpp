// xfile_parser.cpp: the standard .X templates, read by their member counts.
//
// Counts come from the file, so each one is checked against what the rest
// of the data could hold before anything is sized by it; indices are checked
// against the counts they refer to. A mesh is collected in file terms
// (vertices, polygons, per-corner normal indices) and handed to the mesh
// builder at its closing brace; the parser itself only reads.
#include "xfile/xfile_parser.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "xfile/mesh_builder.h"

namespace xfile {
namespace {

constexpr int MaxDepth = 128;
// Even an empty object costs a few hundred bytes once read, and inflation can
// turn a small compressed file into a great many of them: a cap on the count
// keeps what any file can make us hold to some hundred megabytes. Real models
// have a few thousand.
constexpr size_t MaxDataObjects = size_t(1) << 18;

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

bool SameType(std::string_view a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

std::string Str(std::string_view s) { return std::string(s); }

// Numbers that only colour or shade a model may be non-finite in files real
// exporters wrote (a degenerate face's normal comes out as "1.#QNAN0"): they
// read as 0 and the load notes how many there were. Positions, matrices,
// skin weights and animation keys place the model, so a non-finite one is
// refused where it stands.
struct Replaced {
    const char* what;  // "normals", ...
    uint32_t count = 0;
};

class Parser {
public:
    Parser(Tokenizer& tokens, ModelData& out) : t_(tokens), m_(out) {}
    bool run();

private:
    bool objectHeader(std::string_view& instance);
    bool reference(std::string_view& name);
    bool skipBody();
    bool skipTemplate();
    template <class OnObject, class OnReference>
    bool children(OnObject onObject, OnReference onReference);
    bool skipChildren();
    bool child(std::string_view type, std::string_view instance, int frame);

    bool readCount(uint32_t& n, uint64_t numbersPerItem, const char* what);
    bool readVec3(Vec3& v);
    bool readMatrix(Matrix& m);
    bool readReplaceable(float& value, Replaced& count);
    void noteReplacedNumbers();
    bool readString(std::string& s, const char* what);

    bool frame(std::string_view name, int parent);
    bool mesh(std::string_view name, int frame);
    bool meshNormals(RawMesh& mesh);
    bool textureCoords(RawMesh& mesh);
    bool vertexColors(RawMesh& mesh);
    bool materialList(RawMesh& mesh);
    bool material(Material& material);
    bool skinWeights(RawMesh& mesh);
    bool animationSet(std::string_view name);
    bool animation(size_t set);
    bool animationKey(Channel& channel);
    bool animationOptions(Channel& channel);
    bool ticksPerSecond();
    void resolveNames();

    Tokenizer& t_;
    ModelData& m_;
    int depth_ = 0;
    size_t objects_ = 0;  // data objects met so far, known or skipped
    bool countObject();
    std::unordered_map<std::string, Material> namedMaterials_;
    size_t copiedMaterialBytes_ = 0;
    // Animation target names, parallel to each set's channels until resolved.
    std::vector<std::vector<std::string>> channelTargets_;
    Replaced replacedNormals_{"normals"}, replacedUvs_{"texture coordinates"}, replacedColours_{"vertex colours"},
        replacedMaterials_{"materials"};
    std::string firstReplaced_;  // where the first replaced number stands
};

bool Parser::objectHeader(std::string_view& instance)
{
    Token token;
    if (!t_.next(token)) return false;
    // Text numbers keep their spelling, so a frame named "01" still has a name.
    if (token.kind == TokenKind::Name || token.kind == TokenKind::Integer || token.kind == TokenKind::Float) {
        instance = token.text;
        if (!t_.next(token)) return false;
    }
    if (token.kind != TokenKind::OpenBrace) return t_.fail("expected '{' to open the data object");
    return t_.skipGuidIfPresent();
}

bool Parser::reference(std::string_view& name)
{
    name = {};
    Token token;
    for (;;) {
        if (!t_.next(token)) return false;
        switch (token.kind) {
        case TokenKind::CloseBrace: return true;
        case TokenKind::Name:
        case TokenKind::Integer:
        case TokenKind::Float:
            if (name.empty()) name = token.text;
            break;
        case TokenKind::Guid:
        case TokenKind::Comma:
        case TokenKind::Semicolon: break;
        case TokenKind::End: return t_.fail("expected '}' closing the reference, found the end of the data");
        default: return t_.fail("expected a name or '}' in a reference");
        }
    }
}

bool Parser::skipBody()
{
    int depth = 1;
    Token token;
    while (depth > 0) {
        if (!t_.next(token)) return false;
        if (token.kind == TokenKind::OpenBrace) {
            if (depth_ + ++depth > MaxDepth)
                return t_.fail("expected at most " + std::to_string(MaxDepth) + " levels of nested braces");
        } else if (token.kind == TokenKind::CloseBrace) {
            --depth;
        } else if (token.kind == TokenKind::End) {
            return t_.fail("expected '}' before the end of the data");
        }
    }
    return true;
}

bool Parser::skipTemplate()
{
    Token token;
    for (;;) {
        if (!t_.next(token)) return false;
        if (token.kind == TokenKind::OpenBrace) return skipBody();
        if (token.kind != TokenKind::Name) return t_.fail("expected a template name and '{'");
    }
}

bool Parser::countObject()
{
    if (++objects_ <= MaxDataObjects) return true;
    return t_.fail("expected at most " + std::to_string(MaxDataObjects) + " data objects in a file");
}

// Runs through an object's children after its member data: objects go to
// onObject(type, instance) (which must consume the body), references to
// onReference(name). Leftover values and separators are passed over.
template <class OnObject, class OnReference>
bool Parser::children(OnObject onObject, OnReference onReference)
{
    t_.discardPendingNumbers();
    Token token;
    for (;;) {
        if (!t_.next(token)) return false;
        switch (token.kind) {
        case TokenKind::CloseBrace: return true;
        case TokenKind::End: return t_.fail("expected '}' before the end of the data");
        case TokenKind::Name: {
            std::string_view type = token.text;
            std::string_view instance;
            if (!objectHeader(instance) || !countObject()) return false;
            if (++depth_ > MaxDepth)
                return t_.fail("expected data objects nested at most " + std::to_string(MaxDepth) + " deep");
            bool ok = onObject(type, instance);
            --depth_;
            if (!ok) return false;
            break;
        }
        case TokenKind::OpenBrace: {
            std::string_view name;
            if (!reference(name) || !onReference(name)) return false;
            break;
        }
        case TokenKind::Template:
            if (!skipTemplate()) return false;
            break;
        default: break;
        }
    }
}

bool Parser::skipChildren()
{
    return children([this](std::string_view, std::string_view) { return skipBody(); },
                    [](std::string_view) { return true; });
}

bool Parser::readCount(uint32_t& n, uint64_t numbersPerItem, const char* what)
{
    if (!t_.readUint(n)) return false;
    if (!t_.fits(n, numbersPerItem))
        return t_.fail("expected a " + std::string(what) + " the rest of the data can hold, found " +
                       std::to_string(n));
    return true;
}

bool Parser::readVec3(Vec3& v) { return t_.readFloat(v.x) && t_.readFloat(v.y) && t_.readFloat(v.z); }

bool Parser::readMatrix(Matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (!t_.readFloat(m.m[i / 4][i % 4])) return false;
    return true;
}

bool Parser::readReplaceable(float& value, Replaced& count)
{
    bool replaced = false;
    if (!t_.readFloatOrZero(value, replaced)) return false;
    if (replaced) {
        if (firstReplaced_.empty()) firstReplaced_ = t_.where();
        ++count.count;
    }
    return true;
}

void Parser::noteReplacedNumbers()
{
    std::string counts;
    for (const Replaced* r : {&replacedNormals_, &replacedUvs_, &replacedColours_, &replacedMaterials_}) {
        if (!r->count) continue;
        counts += (counts.empty() ? "" : ", ") + std::to_string(r->count) + " in " + r->what;
    }
    if (!counts.empty())
        m_.warnings.push_back("numbers that are not finite read as 0: " + counts + " (the first at " + firstReplaced_ +
                              ")");
}

bool Parser::readString(std::string& s, const char* what)
{
    Token token;
    for (;;) {
        if (!t_.next(token)) return false;
        if (token.kind == TokenKind::Comma || token.kind == TokenKind::Semicolon) continue;
        if (token.kind != TokenKind::String) return t_.fail(std::string("expected a string (") + what + ")");
        s = Str(token.text);
        return true;
    }
}

// ---- Frames -------------------------------------------------------------------

bool Parser::child(std::string_view type, std::string_view instance, int frameIndex)
{
    if (SameType(type, "Frame")) return frame(instance, frameIndex);
    if (SameType(type, "Mesh")) return mesh(instance, frameIndex);
    if (SameType(type, "Material")) {
        Material mat;
        if (!material(mat)) return false;
        if (!instance.empty()) namedMaterials_[Str(instance)] = mat;
        return true;
    }
    if (frameIndex < 0) {
        if (SameType(type, "AnimationSet")) return animationSet(instance);
        if (SameType(type, "AnimTicksPerSecond")) return ticksPerSecond();
    }
    return skipBody();
}

bool Parser::frame(std::string_view name, int parent)
{
    int index = static_cast<int>(m_.frames.size());
    Frame f;
    f.name = Str(name);
    f.parent = parent;
    f.local = Identity();
    m_.frames.push_back(std::move(f));
    return children(
        [&](std::string_view type, std::string_view instance) {
            if (SameType(type, "FrameTransformMatrix")) {
                Matrix local;
                if (!readMatrix(local)) return false;
                m_.frames[static_cast<size_t>(index)].local = local;
                return skipChildren();
            }
            return child(type, instance, index);
        },
        [](std::string_view) { return true; });
}

// ---- Meshes -------------------------------------------------------------------

bool Parser::mesh(std::string_view name, int frameIndex)
{
    RawMesh raw;
    raw.name = Str(name);
    raw.frame = frameIndex;
    uint32_t nVertices, nFaces;
    if (!readCount(nVertices, 3, "vertex count")) return false;
    raw.positions.resize(nVertices);
    for (Vec3& p : raw.positions)
        if (!readVec3(p)) return false;
    if (!readCount(nFaces, 1, "face count")) return false;
    raw.faceSizes.resize(nFaces);
    if (t_.fits(nFaces, 4)) raw.corners.reserve(static_cast<size_t>(nFaces) * 3);
    for (uint32_t& size : raw.faceSizes) {
        if (!readCount(size, 1, "face size")) return false;
        for (uint32_t k = 0; k < size; ++k) {
            uint32_t v;
            if (!t_.readUint(v)) return false;
            if (v >= nVertices)
                return t_.fail("expected a vertex index below " + std::to_string(nVertices) + ", found " +
                               std::to_string(v));
            raw.corners.push_back(v);
        }
    }
    bool ok = children(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "MeshNormals")) return meshNormals(raw);
            if (SameType(type, "MeshTextureCoords")) return textureCoords(raw);
            if (SameType(type, "MeshVertexColors")) return vertexColors(raw);
            if (SameType(type, "MeshMaterialList")) return materialList(raw);
            if (SameType(type, "SkinWeights")) return skinWeights(raw);
            return skipBody();
        },
        [](std::string_view) { return true; });
    if (!ok) return false;
    m_.meshes.push_back(BuildMesh(std::move(raw)));
    return true;
}

bool Parser::meshNormals(RawMesh& mesh)
{
    uint32_t nNormals, nFaces;
    if (!readCount(nNormals, 3, "normal count")) return false;
    std::vector<Vec3> normals(nNormals);
    for (Vec3& n : normals)
        if (!readReplaceable(n.x, replacedNormals_) || !readReplaceable(n.y, replacedNormals_) ||
            !readReplaceable(n.z, replacedNormals_))
            return false;
    if (!t_.readUint(nFaces)) return false;
    if (nFaces != mesh.faceSizes.size())
        return t_.fail("expected " + std::to_string(mesh.faceSizes.size()) +
                       " normal faces (one per mesh face), found " + std::to_string(nFaces));
    std::vector<uint32_t> normalCorners;
    normalCorners.reserve(mesh.corners.size());
    for (size_t f = 0; f < nFaces; ++f) {
        uint32_t size;
        if (!t_.readUint(size)) return false;
        if (size != mesh.faceSizes[f])
            return t_.fail("expected normal face " + std::to_string(f) + " to have " +
                           std::to_string(mesh.faceSizes[f]) + " indices like the mesh face, found " +
                           std::to_string(size));
        for (uint32_t k = 0; k < size; ++k) {
            uint32_t n;
            if (!t_.readUint(n)) return false;
            if (n >= nNormals)
                return t_.fail("expected a normal index below " + std::to_string(nNormals) + ", found " +
                               std::to_string(n));
            normalCorners.push_back(n);
        }
    }
    if (!skipChildren()) return false;
    if (!mesh.hasNormals) {  // a second MeshNormals is ignored
        mesh.hasNormals = true;
        mesh.normals = std::move(normals);
        mesh.normalCorners = std::move(normalCorners);
    }
    return true;
}

// Only a mesh's first set of texture coordinates or colours is kept. Later
// ones are read past without being stored, so a file cannot make the reader
// refill a per-vertex array over and over.
bool Parser::textureCoords(RawMesh& mesh)
{
    uint32_t n;
    if (!readCount(n, 2, "texture coordinate count")) return false;
    if (n != mesh.positions.size())
        return t_.fail("expected " + std::to_string(mesh.positions.size()) +
                       " texture coordinates (one per vertex), found " + std::to_string(n));
    const bool keep = mesh.uvs.empty();
    if (keep) mesh.uvs.resize(static_cast<size_t>(n) * 2);
    for (size_t i = 0; i < static_cast<size_t>(n) * 2; ++i) {
        float f;
        if (!readReplaceable(f, replacedUvs_)) return false;
        if (keep) mesh.uvs[i] = f;
    }
    return skipChildren();
}

bool Parser::vertexColors(RawMesh& mesh)
{
    uint32_t n;
    if (!readCount(n, 5, "vertex colour count")) return false;
    const size_t nVertices = mesh.positions.size();
    const bool keep = mesh.colors.empty();
    if (keep) mesh.colors.assign(nVertices * 4, 1.0f);  // vertices the list leaves out stay white
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        float rgba[4];
        if (!t_.readUint(v)) return false;
        if (v >= nVertices)
            return t_.fail("expected a vertex index below " + std::to_string(nVertices) + ", found " +
                           std::to_string(v));
        for (float& c : rgba)
            if (!readReplaceable(c, replacedColours_)) return false;
        if (keep) std::copy(rgba, rgba + 4, mesh.colors.begin() + static_cast<long>(v) * 4);
    }
    return skipChildren();
}

bool Parser::materialList(RawMesh& mesh)
{
    uint32_t nMaterials, nIndices;
    if (!readCount(nMaterials, 1, "material count") || !readCount(nIndices, 1, "material index count"))
        return false;
    std::vector<uint32_t> faceMaterials(nIndices);
    for (uint32_t& index : faceMaterials) {
        if (!t_.readUint(index)) return false;
        if (nMaterials > 0 && index >= nMaterials)
            return t_.fail("expected a material index below " + std::to_string(nMaterials) + ", found " +
                           std::to_string(index));
        if (nMaterials == 0) index = 0;
    }
    std::vector<Material> materials;
    bool ok = children(
        [&](std::string_view type, std::string_view instance) {
            if (!SameType(type, "Material")) return skipBody();
            Material mat;
            if (!material(mat)) return false;
            if (!instance.empty()) namedMaterials_[Str(instance)] = mat;
            if (materials.size() < nMaterials) materials.push_back(std::move(mat));
            return true;
        },
        [&](std::string_view name) {
            auto found = namedMaterials_.find(Str(name));
            if (found == namedMaterials_.end())
                return t_.fail("expected an earlier Material named '" + Str(name) + "'");
            if (materials.size() < nMaterials) {
                // A reference costs a few bytes of file but copies a whole
                // material (texture name included), so copies have a budget.
                copiedMaterialBytes_ += sizeof(Material) + found->second.texture.size();
                if (copiedMaterialBytes_ > t_.size() * 32 + (1u << 20))
                    return t_.fail("expected fewer material references than this (their copies exceed " +
                                   std::to_string(copiedMaterialBytes_ >> 20) + " MB)");
                materials.push_back(found->second);
            }
            return true;
        });
    if (!ok) return false;
    if (materials.size() < nMaterials)
        return t_.fail("expected " + std::to_string(nMaterials) + " materials in the MeshMaterialList, found " +
                       std::to_string(materials.size()));
    if (!mesh.hasMaterialList) {
        mesh.hasMaterialList = true;
        mesh.faceMaterials = std::move(faceMaterials);
        mesh.materials = std::move(materials);
    }
    return true;
}

bool Parser::material(Material& mat)
{
    for (float& c : mat.diffuse)
        if (!readReplaceable(c, replacedMaterials_)) return false;
    if (!readReplaceable(mat.power, replacedMaterials_)) return false;
    for (float& c : mat.specular)
        if (!readReplaceable(c, replacedMaterials_)) return false;
    for (float& c : mat.emissive)
        if (!readReplaceable(c, replacedMaterials_)) return false;
    return children(
        [&](std::string_view type, std::string_view) {
            if (!SameType(type, "TextureFilename")) return skipBody();
            std::string file;
            if (!readString(file, "the texture file name")) return false;
            if (mat.texture.empty()) mat.texture = std::move(file);
            return skipChildren();
        },
        [](std::string_view) { return true; });
}

bool Parser::skinWeights(RawMesh& mesh)
{
    SkinBone bone;
    if (!readString(bone.frameName, "the bone's frame name")) return false;
    uint32_t n;
    if (!t_.readUint(n)) return false;
    size_t nVertices = mesh.positions.size();
    if (n > nVertices)
        return t_.fail("expected at most " + std::to_string(nVertices) + " skin weights (one per vertex), found " +
                       std::to_string(n));
    if (!t_.fits(n, 2)) return t_.fail("expected a skin weight count the rest of the data can hold, found " +
                                       std::to_string(n));
    if (mesh.bones.size() >= MaxBonesPerMesh)
        return t_.fail("expected at most " + std::to_string(MaxBonesPerMesh) + " bones in a mesh");
    bone.vertices.resize(n);
    bone.weights.resize(n);
    for (uint32_t& v : bone.vertices) {
        if (!t_.readUint(v)) return false;
        if (v >= nVertices)
            return t_.fail("expected a skin weight vertex index below " + std::to_string(nVertices) + ", found " +
                           std::to_string(v));
    }
    for (float& w : bone.weights)
        if (!t_.readFloat(w)) return false;
    if (!readMatrix(bone.offset) || !skipChildren()) return false;
    mesh.bones.push_back(std::move(bone));
    return true;
}

// ---- Animation ------------------------------------------------------------------

bool Parser::ticksPerSecond()
{
    uint32_t ticks;
    if (!t_.readUint(ticks)) return false;
    if (ticks > 0) {  // 0 would make every clip infinitely fast; keep the default
        m_.ticksPerSecond = ticks;
        m_.ticksPerSecondGiven = true;
    }
    return skipChildren();
}

bool Parser::animationSet(std::string_view name)
{
    size_t set = m_.animationSets.size();
    AnimationSet s;
    s.name = Str(name);
    m_.animationSets.push_back(std::move(s));
    channelTargets_.emplace_back();
    return children(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "Animation")) return animation(set);
            return skipBody();
        },
        [](std::string_view) { return true; });
}

bool Parser::animation(size_t set)
{
    Channel channel;
    std::string target;
    bool ok = children(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "AnimationKey")) return animationKey(channel);
            if (SameType(type, "AnimationOptions")) return animationOptions(channel);
            return skipBody();
        },
        [&](std::string_view name) {
            if (target.empty()) target = Str(name);
            return true;
        });
    if (!ok) return false;
    m_.animationSets[set].channels.push_back(std::move(channel));
    channelTargets_[set].push_back(std::move(target));
    return true;
}

bool Parser::animationKey(Channel& channel)
{
    uint32_t type, nKeys;
    if (!t_.readUint(type)) return false;
    if (type > 4) return t_.fail("expected an AnimationKey type from 0 to 4, found " + std::to_string(type));
    static const uint32_t valuesOf[5] = {4, 3, 3, 16, 16};
    const uint32_t expected = valuesOf[type];
    // A key is at least its time, its value count and its values.
    if (!readCount(nKeys, 2 + expected, "key count")) return false;
    // Sized for the usual single key object of its kind. Reserving again for
    // each further one would reallocate exactly every time: quadratic in a
    // file of many one-key objects.
    auto reserve = [nKeys](auto& keys) {
        if (keys.empty()) keys.reserve(nKeys);
    };
    switch (type) {
    case 0: reserve(channel.rotations); break;
    case 1: reserve(channel.scales); break;
    case 2: reserve(channel.positions); break;
    default: reserve(channel.matrices); break;
    }
    float values[16];
    for (uint32_t k = 0; k < nKeys; ++k) {
        uint32_t time, nValues;
        if (!t_.readUint(time) || !t_.readUint(nValues)) return false;
        if (nValues < expected)
            return t_.fail("expected " + std::to_string(expected) + " values in a type " + std::to_string(type) +
                           " key, found " + std::to_string(nValues));
        if (!t_.fits(nValues, 1))
            return t_.fail("expected a key value count the rest of the data can hold, found " +
                           std::to_string(nValues));
        for (uint32_t i = 0; i < nValues; ++i) {
            float scratch;
            if (!t_.readFloat(i < 16 ? values[i] : scratch)) return false;
        }
        switch (type) {
        case 0: channel.rotations.push_back({time, values[0], values[1], values[2], values[3]}); break;
        case 1: channel.scales.push_back({time, {values[0], values[1], values[2]}}); break;
        case 2: channel.positions.push_back({time, {values[0], values[1], values[2]}}); break;
        default: {
            MatrixKey key;
            key.time = time;
            std::memcpy(key.value.m, values, sizeof values);
            channel.matrices.push_back(key);
            break;
        }
        }
    }
    return skipChildren();
}

bool Parser::animationOptions(Channel& channel)
{
    uint32_t openClosed, quality;
    if (!t_.readUint(openClosed) || !t_.readUint(quality)) return false;
    channel.open = openClosed == 1;
    channel.linearPositions = quality == 1;
    return skipChildren();
}

// Animation targets and bones name frames; the frames may come anywhere in
// the file, so names are matched once everything is read (first frame of a
// name wins, names match exactly).
void Parser::resolveNames()
{
    // A few notes say what is wrong; thousands would only cost memory.
    constexpr size_t MaxWarnings = 32;
    size_t unnoted = 0;
    auto warn = [&](auto message) {
        if (m_.warnings.size() < MaxWarnings)
            m_.warnings.push_back(Printable(message()));
        else
            ++unnoted;
    };
    std::unordered_map<std::string_view, int> frameByName;
    frameByName.reserve(m_.frames.size());
    for (size_t i = 0; i < m_.frames.size(); ++i)
        if (!m_.frames[i].name.empty()) frameByName.emplace(m_.frames[i].name, static_cast<int>(i));
    for (size_t s = 0; s < m_.animationSets.size(); ++s) {
        AnimationSet& set = m_.animationSets[s];
        std::vector<Channel> kept;
        kept.reserve(set.channels.size());
        for (size_t c = 0; c < set.channels.size(); ++c) {
            const std::string& target = channelTargets_[s][c];
            auto found = frameByName.find(target);
            if (found == frameByName.end()) {
                warn([&] {
                    return "animation set '" + set.name + "': " +
                           (target.empty() ? std::string("an animation names no frame")
                                           : "no frame named '" + target + "'") +
                           "; that animation is left out";
                });
                continue;
            }
            set.channels[c].frame = found->second;
            kept.push_back(std::move(set.channels[c]));
        }
        set.channels = std::move(kept);
        set.length = 0;  // of the channels kept: a dropped one cannot stretch the clip
        for (const Channel& ch : set.channels) {
            for (const RotationKey& k : ch.rotations) set.length = std::max(set.length, static_cast<float>(k.time));
            for (const VectorKey& k : ch.scales) set.length = std::max(set.length, static_cast<float>(k.time));
            for (const VectorKey& k : ch.positions) set.length = std::max(set.length, static_cast<float>(k.time));
            for (const MatrixKey& k : ch.matrices) set.length = std::max(set.length, static_cast<float>(k.time));
        }
    }
    for (Mesh& mesh : m_.meshes)
        for (SkinBone& bone : mesh.bones) {
            auto found = frameByName.find(bone.frameName);
            if (found != frameByName.end()) {
                bone.frame = found->second;
            } else {
                warn([&] {
                    return "mesh '" + mesh.name + "': SkinWeights names no frame '" + bone.frameName +
                           "'; that bone is bound to no frame (frame -1)";
                });
            }
        }
    if (unnoted)
        m_.warnings.push_back("and " + std::to_string(unnoted) + " more names that match no frame");
}

bool Parser::run()
{
    Token token;
    for (;;) {
        if (!t_.next(token)) return false;
        switch (token.kind) {
        case TokenKind::End:
            resolveNames();
            noteReplacedNumbers();
            return true;
        case TokenKind::Name: {
            std::string_view type = token.text;
            std::string_view instance;
            if (!objectHeader(instance) || !countObject()) return false;
            ++depth_;
            bool ok = child(type, instance, -1);
            --depth_;
            if (!ok) return false;
            break;
        }
        case TokenKind::Template:
            if (!skipTemplate()) return false;
            break;
        case TokenKind::OpenBrace: {
            std::string_view name;
            if (!reference(name)) return false;
            break;
        }
        case TokenKind::CloseBrace: return t_.fail("expected a data object, found '}' with nothing to close");
        default: break;  // stray separators
        }
    }
}

}  // namespace

bool ParseModel(Tokenizer& tokens, ModelData& out)
{
    Parser parser(tokens, out);
    return parser.run();
}

}  // namespace xfile
