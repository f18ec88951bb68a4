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

// Builds a ModelData from a token stream by recursive descent. Run takes the top-level objects; an
// object's reader is entered just behind its opening brace, takes the fixed members in order and
// leaves the rest, closing brace included, to ReadChildren, which calls back for nested objects.
// Unknown objects are skipped by matching braces. Animation targets and bone names stay text until
// the end of the data, when ResolveNames turns them into frame indices. A false return anywhere
// ends the whole parse, with no attempt to resume.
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

// Compares without regard to ASCII case by setting bit 0x20: 'M' (0x4D) and 'm' (0x6D) both become
// 0x6D. The type names passed as `b` consist of letters only, which is what this folding suits.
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

// Serves one file: the depth, the object count, the named materials and the copy budget start
// empty and are not reset between runs.
class Parser {
public:
    Parser(Tokenizer& tokens, ModelData& out) : t_(tokens), m_(out) {}
    bool Run();

private:
    bool ReadObjectHeader(std::string_view& instance);
    bool ReadReference(std::string_view& name);
    bool SkipBody();
    bool SkipTemplate();
    template <class OnObject, class OnReference>
    bool ReadChildren(OnObject onObject, OnReference onReference);
    bool SkipChildren();
    bool ReadChild(std::string_view type, std::string_view instance, int frame);

    bool ReadCount(uint32_t& n, uint64_t numbersPerItem, const char* what);
    bool ReadVec3(Vec3& v);
    bool ReadMatrix(Matrix& m);
    bool ReadReplaceable(float& value, Replaced& count);
    void NoteReplacedNumbers();
    bool ReadString(std::string& s, const char* what);

    bool ReadFrame(std::string_view name, int parent);
    bool ReadMesh(std::string_view name, int frame);
    bool ReadMeshNormals(RawMesh& mesh);
    bool ReadTextureCoords(RawMesh& mesh);
    bool ReadVertexColors(RawMesh& mesh);
    bool ReadMaterialList(RawMesh& mesh);
    bool ReadMaterial(Material& material);
    bool ReadSkinWeights(RawMesh& mesh);
    bool ReadAnimationSet(std::string_view name);
    bool ReadAnimation(size_t set);
    bool ReadAnimationKey(Channel& channel);
    bool ReadAnimationOptions(Channel& channel);
    bool ReadTicksPerSecond();
    void ResolveNames();

    Tokenizer& t_;
    ModelData& m_;
    // Known objects currently open. SkipBody adds its own brace count to this, so skipped and
    // parsed nesting share one limit.
    int depth_ = 0;
    size_t objects_ = 0;  // data objects met so far, known or skipped
    bool CountObject();
    // Copies of the named materials met so far, wherever they stood. A later one of the same name
    // replaces the earlier, so a reference gets the latest before it.
    std::unordered_map<std::string, Material> namedMaterials_;
    // Runs over the whole file rather than per mesh, so many small material lists draw on the same
    // budget.
    size_t copiedMaterialBytes_ = 0;
    // Animation target names, parallel to each set's channels until resolved.
    std::vector<std::vector<std::string>> channelTargets_;
    Replaced replacedNormals_{"normals"}, replacedUvs_{"texture coordinates"}, replacedColours_{"vertex colours"},
        replacedMaterials_{"materials"};
    std::string firstReplaced_;  // where the first replaced number stands
};

// Called after the type word has been read. It takes an optional instance name, the brace and an
// optional GUID, which leaves the first member as the next thing to read. An unnamed object leaves
// `instance` as it was, so callers pass in an empty view.
bool Parser::ReadObjectHeader(std::string_view& instance)
{
    Token token;
    if (!t_.Next(token)) return false;
    // Text numbers keep their spelling, so a frame named "01" still has a name.
    if (token.kind == TokenKind::Name || token.kind == TokenKind::Integer || token.kind == TokenKind::Float) {
        instance = token.text;
        if (!t_.Next(token)) return false;
    }
    if (token.kind != TokenKind::OpenBrace) return t_.Fail("expected '{' to open the data object");
    return t_.SkipGuidIfPresent();
}

// Called after '{' and reads through the matching '}'. The first name counts and later ones are
// ignored; "{ }" or a reference holding just a GUID succeeds with an empty name, and the caller
// decides what that means.
bool Parser::ReadReference(std::string_view& name)
{
    name = {};
    Token token;
    for (;;) {
        if (!t_.Next(token)) return false;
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
        case TokenKind::End: return t_.Fail("expected '}' closing the reference, found the end of the data");
        default: return t_.Fail("expected a name or '}' in a reference");
        }
    }
}

// The opening brace is already consumed, so depth starts at 1 and the loop ends on its partner. It
// is a loop rather than recursion, so nested braces here use no stack.
bool Parser::SkipBody()
{
    int depth = 1;
    Token token;
    while (depth > 0) {
        if (!t_.Next(token)) return false;
        if (token.kind == TokenKind::OpenBrace) {
            // With depth_ at 3, the local depth may reach 125; one more brace makes 129 and fails.
            if (depth_ + ++depth > MaxDepth)
                return t_.Fail("expected at most " + std::to_string(MaxDepth) + " levels of nested braces");
        } else if (token.kind == TokenKind::CloseBrace) {
            --depth;
        } else if (token.kind == TokenKind::End) {
            return t_.Fail("expected '}' before the end of the data");
        }
    }
    return true;
}

// Called after the template keyword. The declaration is not interpreted, because the readers below
// have the member layouts built in.
bool Parser::SkipTemplate()
{
    Token token;
    for (;;) {
        if (!t_.Next(token)) return false;
        if (token.kind == TokenKind::OpenBrace) return SkipBody();
        if (token.kind != TokenKind::Name) return t_.Fail("expected a template name and '{'");
    }
}

// Called once for an object whose header was read. Objects nested inside a body that SkipBody
// passes over are not counted, as nothing is stored for them.
bool Parser::CountObject()
{
    if (++objects_ <= MaxDataObjects) return true;
    return t_.Fail("expected at most " + std::to_string(MaxDataObjects) + " data objects in a file");
}

// Runs through an object's children after its member data: objects go to
// onObject(type, instance) (which must consume the body), references to
// onReference(name). Leftover values and separators are passed over.
template <class OnObject, class OnReference>
bool Parser::ReadChildren(OnObject onObject, OnReference onReference)
{
    // A number list in the binary encoding can hold more values than the members took. What is
    // left of it is dropped first, so the loop starts at the next real token.
    t_.DiscardPendingNumbers();
    Token token;
    for (;;) {
        if (!t_.Next(token)) return false;
        switch (token.kind) {
        case TokenKind::CloseBrace: return true;
        case TokenKind::End: return t_.Fail("expected '}' before the end of the data");
        case TokenKind::Name: {
            // This view is compared only after ReadObjectHeader has fetched more tokens, so the
            // code depends on a token's text staying valid across later Next calls.
            std::string_view type = token.text;
            std::string_view instance;
            if (!ReadObjectHeader(instance) || !CountObject()) return false;
            // Frames recurse through here (ReadFrame, ReadChildren, ReadChild, ReadFrame), so this
            // limit is what bounds the call stack. Failing returns may leave depth_ raised,
            // because the parse ends with them.
            if (++depth_ > MaxDepth)
                return t_.Fail("expected data objects nested at most " + std::to_string(MaxDepth) + " deep");
            bool ok = onObject(type, instance);
            --depth_;
            if (!ok) return false;
            break;
        }
        case TokenKind::OpenBrace: {
            std::string_view name;
            if (!ReadReference(name) || !onReference(name)) return false;
            break;
        }
        case TokenKind::Template:
            if (!SkipTemplate()) return false;
            break;
        default: break;
        }
    }
}

// Finishes an object whose children are of no interest. Unlike SkipBody it goes through
// ReadChildren, so leftover numbers are dropped and direct child objects count towards the object
// limit.
bool Parser::SkipChildren()
{
    return ReadChildren([this](std::string_view, std::string_view) { return SkipBody(); },
                    [](std::string_view) { return true; });
}

// numbersPerItem is the least an item can take up. A vertex count of 1000000 with 3 numbers each
// passes only if the remaining data could hold 3000000 numbers, so callers can size arrays by `n`
// afterwards.
bool Parser::ReadCount(uint32_t& n, uint64_t numbersPerItem, const char* what)
{
    if (!t_.ReadUint(n)) return false;
    if (!t_.Fits(n, numbersPerItem))
        return t_.Fail("expected a " + std::string(what) + " the rest of the data can hold, found " +
                       std::to_string(n));
    return true;
}

bool Parser::ReadVec3(Vec3& v) { return t_.ReadFloat(v.x) && t_.ReadFloat(v.y) && t_.ReadFloat(v.z); }

// The file's order is row by row: number 13 goes to m[3][1], in the last row, where the
// translation stands.
bool Parser::ReadMatrix(Matrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (!t_.ReadFloat(m.m[i / 4][i % 4])) return false;
    return true;
}

// Replaced numbers are counted as they are read, including those in a second normal or coordinate
// set that is then ignored. Only the first position is kept, for the warning.
bool Parser::ReadReplaceable(float& value, Replaced& count)
{
    bool replaced = false;
    if (!t_.ReadFloatOrZero(value, replaced)) return false;
    if (replaced) {
        if (firstReplaced_.empty()) firstReplaced_ = t_.Where();
        ++count.count;
    }
    return true;
}

// Joins the nonzero counts into a single line, such as "3 in normals, 1 in materials", and adds
// nothing when no number was replaced.
void Parser::NoteReplacedNumbers()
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

// Steps over separators left behind by the member before the string. A separator after it is left
// for whatever reads next.
bool Parser::ReadString(std::string& s, const char* what)
{
    Token token;
    for (;;) {
        if (!t_.Next(token)) return false;
        if (token.kind == TokenKind::Comma || token.kind == TokenKind::Semicolon) continue;
        if (token.kind != TokenKind::String) return t_.Fail(std::string("expected a string (") + what + ")");
        s = Str(token.text);
        return true;
    }
}

// ---- Frames -------------------------------------------------------------------

bool Parser::ReadChild(std::string_view type, std::string_view instance, int frameIndex)
{
    // Shared by the top level, which passes -1, and by frames, which pass their own index. The
    // branches all consume the object's body through its closing brace, as ReadChildren and Run
    // require.
    if (SameType(type, "Frame")) return ReadFrame(instance, frameIndex);
    if (SameType(type, "Mesh")) return ReadMesh(instance, frameIndex);
    if (SameType(type, "Material")) {
        Material mat;
        if (!ReadMaterial(mat)) return false;
        // A material outside a mesh serves only as the target of later references, so an unnamed
        // one is read and then dropped.
        if (!instance.empty()) namedMaterials_[Str(instance)] = mat;
        return true;
    }
    // Animation sets and the tick rate are recognised at the top level only; inside a frame they
    // fall through and are skipped like unknown objects.
    if (frameIndex < 0) {
        if (SameType(type, "AnimationSet")) return ReadAnimationSet(instance);
        if (SameType(type, "AnimTicksPerSecond")) return ReadTicksPerSecond();
    }
    return SkipBody();
}

// The frame is appended before its children are read, which gives parents a lower index than their
// children.
bool Parser::ReadFrame(std::string_view name, int parent)
{
    int index = static_cast<int>(m_.frames.size());
    Frame f;
    f.name = Str(name);
    f.parent = parent;
    f.local = Identity();
    m_.frames.push_back(std::move(f));
    return ReadChildren(
        [&](std::string_view type, std::string_view instance) {
            if (SameType(type, "FrameTransformMatrix")) {
                Matrix local;
                if (!ReadMatrix(local)) return false;
                // Goes through the index and not a reference, because nested frames append to the
                // same vector and can move its elements. If the matrix is given twice, the last
                // one stays.
                m_.frames[static_cast<size_t>(index)].local = local;
                return SkipChildren();
            }
            return ReadChild(type, instance, index);
        },
        [](std::string_view) { return true; });
}

// ---- Meshes -------------------------------------------------------------------

bool Parser::ReadMesh(std::string_view name, int frameIndex)
{
    RawMesh raw;
    raw.name = Str(name);
    raw.frame = frameIndex;
    uint32_t nVertices, nFaces;
    // The members come before the children on purpose: normals, colours, materials and weights are
    // checked against the vertex and face counts read here.
    if (!ReadCount(nVertices, 3, "vertex count")) return false;
    raw.positions.resize(nVertices);
    for (Vec3& p : raw.positions)
        if (!ReadVec3(p)) return false;
    if (!ReadCount(nFaces, 1, "face count")) return false;
    raw.faceSizes.resize(nFaces);
    // Reserves for triangles, but only when the data could hold 4 numbers per face (a size and
    // three indices). It is an estimate: 100 quads reserve 300 corners and grow to 400.
    if (t_.Fits(nFaces, 4)) raw.corners.reserve(static_cast<size_t>(nFaces) * 3);
    for (uint32_t& size : raw.faceSizes) {
        // Corners form one flat list that the sizes cut into faces: sizes 3 and 4 mean corners 0
        // to 2 and 3 to 6. The size is checked before its indices are read.
        if (!ReadCount(size, 1, "face size")) return false;
        for (uint32_t k = 0; k < size; ++k) {
            uint32_t v;
            if (!t_.ReadUint(v)) return false;
            if (v >= nVertices)
                return t_.Fail("expected a vertex index below " + std::to_string(nVertices) + ", found " +
                               std::to_string(v));
            raw.corners.push_back(v);
        }
    }
    bool ok = ReadChildren(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "MeshNormals")) return ReadMeshNormals(raw);
            if (SameType(type, "MeshTextureCoords")) return ReadTextureCoords(raw);
            if (SameType(type, "MeshVertexColors")) return ReadVertexColors(raw);
            if (SameType(type, "MeshMaterialList")) return ReadMaterialList(raw);
            if (SameType(type, "SkinWeights")) return ReadSkinWeights(raw);
            return SkipBody();
        },
        [](std::string_view) { return true; });
    if (!ok) return false;
    // Built only now because the children may come in any order, and splitting vertices needs the
    // normals together with the other per-vertex data.
    m_.meshes.push_back(BuildMesh(std::move(raw)));
    return true;
}

// Normals are indexed per face corner, separately from positions. The face count and each face's
// size must equal the mesh's, so normalCorners runs parallel to mesh.corners and one position in
// both lists describes the same corner.
bool Parser::ReadMeshNormals(RawMesh& mesh)
{
    uint32_t nNormals, nFaces;
    if (!ReadCount(nNormals, 3, "normal count")) return false;
    std::vector<Vec3> normals(nNormals);
    for (Vec3& n : normals)
        if (!ReadReplaceable(n.x, replacedNormals_) || !ReadReplaceable(n.y, replacedNormals_) ||
            !ReadReplaceable(n.z, replacedNormals_))
            return false;
    // Needs no check against the remaining data: it must equal the number of faces already read.
    if (!t_.ReadUint(nFaces)) return false;
    if (nFaces != mesh.faceSizes.size())
        return t_.Fail("expected " + std::to_string(mesh.faceSizes.size()) +
                       " normal faces (one per mesh face), found " + std::to_string(nFaces));
    std::vector<uint32_t> normalCorners;
    normalCorners.reserve(mesh.corners.size());
    for (size_t f = 0; f < nFaces; ++f) {
        uint32_t size;
        if (!t_.ReadUint(size)) return false;
        if (size != mesh.faceSizes[f])
            return t_.Fail("expected normal face " + std::to_string(f) + " to have " +
                           std::to_string(mesh.faceSizes[f]) + " indices like the mesh face, found " +
                           std::to_string(size));
        for (uint32_t k = 0; k < size; ++k) {
            uint32_t n;
            if (!t_.ReadUint(n)) return false;
            if (n >= nNormals)
                return t_.Fail("expected a normal index below " + std::to_string(nNormals) + ", found " +
                               std::to_string(n));
            normalCorners.push_back(n);
        }
    }
    if (!SkipChildren()) return false;
    // The lists are handed over only after the whole object has been read. A later MeshNormals is
    // still checked in full, so a bad index in it fails the load.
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
bool Parser::ReadTextureCoords(RawMesh& mesh)
{
    uint32_t n;
    if (!ReadCount(n, 2, "texture coordinate count")) return false;
    if (n != mesh.positions.size())
        return t_.Fail("expected " + std::to_string(mesh.positions.size()) +
                       " texture coordinates (one per vertex), found " + std::to_string(n));
    // An empty array stands for "no set seen yet". A mesh without vertices also looks that way,
    // but then there is nothing to store.
    const bool keep = mesh.uvs.empty();
    if (keep) mesh.uvs.resize(static_cast<size_t>(n) * 2);
    for (size_t i = 0; i < static_cast<size_t>(n) * 2; ++i) {
        float f;
        if (!ReadReplaceable(f, replacedUvs_)) return false;
        if (keep) mesh.uvs[i] = f;
    }
    return SkipChildren();
}

bool Parser::ReadVertexColors(RawMesh& mesh)
{
    uint32_t n;
    // An entry is 5 numbers, a vertex index and RGBA. The count need not match the vertex count;
    // when a vertex is listed twice, the later entry overwrites the earlier.
    if (!ReadCount(n, 5, "vertex colour count")) return false;
    const size_t nVertices = mesh.positions.size();
    const bool keep = mesh.colors.empty();
    if (keep) mesh.colors.assign(nVertices * 4, 1.0f);  // vertices the list leaves out stay white
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        float rgba[4];
        if (!t_.ReadUint(v)) return false;
        if (v >= nVertices)
            return t_.Fail("expected a vertex index below " + std::to_string(nVertices) + ", found " +
                           std::to_string(v));
        for (float& c : rgba)
            if (!ReadReplaceable(c, replacedColours_)) return false;
        if (keep) std::copy(rgba, rgba + 4, mesh.colors.begin() + static_cast<long>(v) * 4);
    }
    return SkipChildren();
}

// The index list comes before the materials it refers to, so indices are checked against the
// declared count and the materials found are checked against that count at the end.
bool Parser::ReadMaterialList(RawMesh& mesh)
{
    uint32_t nMaterials, nIndices;
    if (!ReadCount(nMaterials, 1, "material count") || !ReadCount(nIndices, 1, "material index count"))
        return false;
    std::vector<uint32_t> faceMaterials(nIndices);
    for (uint32_t& index : faceMaterials) {
        if (!t_.ReadUint(index)) return false;
        if (nMaterials > 0 && index >= nMaterials)
            return t_.Fail("expected a material index below " + std::to_string(nMaterials) + ", found " +
                           std::to_string(index));
        // With no materials declared no index could be valid, so they all become 0 instead of
        // failing the load.
        if (nMaterials == 0) index = 0;
    }
    std::vector<Material> materials;
    bool ok = ReadChildren(
        [&](std::string_view type, std::string_view instance) {
            if (!SameType(type, "Material")) return SkipBody();
            Material mat;
            if (!ReadMaterial(mat)) return false;
            // Stored before the move on the next line empties `mat`. Materials beyond the declared
            // count are registered as well, so they can still be referenced.
            if (!instance.empty()) namedMaterials_[Str(instance)] = mat;
            if (materials.size() < nMaterials) materials.push_back(std::move(mat));
            return true;
        },
        [&](std::string_view name) {
            // Only materials already read can be found, those of earlier meshes included. An empty
            // reference fails here too, since unnamed materials are never stored.
            auto found = namedMaterials_.find(Str(name));
            if (found == namedMaterials_.end())
                return t_.Fail("expected an earlier Material named '" + Str(name) + "'");
            if (materials.size() < nMaterials) {
                // A reference costs a few bytes of file but copies a whole
                // material (texture name included), so copies have a budget.
                copiedMaterialBytes_ += sizeof(Material) + found->second.texture.size();
                // The cost is added before the copy is made. For a Size() of 100000 the budget is
                // 3200000 + 1048576 = 4248576 bytes.
                if (copiedMaterialBytes_ > t_.Size() * 32 + (1u << 20))
                    return t_.Fail("expected fewer material references than this (their copies exceed " +
                                   std::to_string(copiedMaterialBytes_ >> 20) + " MB)");
                materials.push_back(found->second);
            }
            return true;
        });
    if (!ok) return false;
    // Face indices were accepted on the strength of nMaterials, so a shorter list would leave some
    // pointing past its end.
    if (materials.size() < nMaterials)
        return t_.Fail("expected " + std::to_string(nMaterials) + " materials in the MeshMaterialList, found " +
                       std::to_string(materials.size()));
    // A flag is used because a first list may rightly hold no materials, and an empty vector could
    // not tell that from no list at all.
    if (!mesh.hasMaterialList) {
        mesh.hasMaterialList = true;
        mesh.faceMaterials = std::move(faceMaterials);
        mesh.materials = std::move(materials);
    }
    return true;
}

// Takes 11 numbers in fixed order: four diffuse, the power, three specular and three emissive.
// Both the inline and the standalone materials are read here; storing them is the caller's part.
bool Parser::ReadMaterial(Material& mat)
{
    for (float& c : mat.diffuse)
        if (!ReadReplaceable(c, replacedMaterials_)) return false;
    if (!ReadReplaceable(mat.power, replacedMaterials_)) return false;
    for (float& c : mat.specular)
        if (!ReadReplaceable(c, replacedMaterials_)) return false;
    for (float& c : mat.emissive)
        if (!ReadReplaceable(c, replacedMaterials_)) return false;
    return ReadChildren(
        [&](std::string_view type, std::string_view) {
            if (!SameType(type, "TextureFilename")) return SkipBody();
            std::string file;
            if (!ReadString(file, "the texture file name")) return false;
            // The first name that is not empty is kept, and later TextureFilename objects are read
            // past.
            if (mat.texture.empty()) mat.texture = std::move(file);
            return SkipChildren();
        },
        [](std::string_view) { return true; });
}

// Layout: the frame name, a count n, n vertex indices, then n weights, then the 16 numbers of the
// offset matrix. Indices and weights come as two separate runs, so the vectors are filled one
// after the other and pair up by position.
bool Parser::ReadSkinWeights(RawMesh& mesh)
{
    SkinBone bone;
    if (!ReadString(bone.frameName, "the bone's frame name")) return false;
    uint32_t n;
    if (!t_.ReadUint(n)) return false;
    size_t nVertices = mesh.positions.size();
    if (n > nVertices)
        return t_.Fail("expected at most " + std::to_string(nVertices) + " skin weights (one per vertex), found " +
                       std::to_string(n));
    if (!t_.Fits(n, 2)) return t_.Fail("expected a skin weight count the rest of the data can hold, found " +
                                       std::to_string(n));
    // Influences store a bone index in one byte, so the number of bones has to be bounded. It is
    // checked before this bone's arrays are sized.
    if (mesh.bones.size() >= MaxBonesPerMesh)
        return t_.Fail("expected at most " + std::to_string(MaxBonesPerMesh) + " bones in a mesh");
    bone.vertices.resize(n);
    bone.weights.resize(n);
    for (uint32_t& v : bone.vertices) {
        if (!t_.ReadUint(v)) return false;
        if (v >= nVertices)
            return t_.Fail("expected a skin weight vertex index below " + std::to_string(nVertices) + ", found " +
                           std::to_string(v));
    }
    for (float& w : bone.weights)
        if (!t_.ReadFloat(w)) return false;
    if (!ReadMatrix(bone.offset) || !SkipChildren()) return false;
    // The bone keeps frame -1 until ResolveNames runs, because the frame it names may come later
    // in the file.
    mesh.bones.push_back(std::move(bone));
    return true;
}

// ---- Animation ------------------------------------------------------------------

bool Parser::ReadTicksPerSecond()
{
    uint32_t ticks;
    if (!t_.ReadUint(ticks)) return false;
    if (ticks > 0) {  // 0 would make every clip infinitely fast; keep the default
        m_.ticksPerSecond = ticks;
        m_.ticksPerSecondGiven = true;
    }
    return SkipChildren();
}

// The set and its list of target names are appended together, so one index serves both. Sets that
// turn out empty stay, which keeps later indices as they are in the file.
bool Parser::ReadAnimationSet(std::string_view name)
{
    size_t set = m_.animationSets.size();
    AnimationSet s;
    s.name = Str(name);
    m_.animationSets.push_back(std::move(s));
    channelTargets_.emplace_back();
    return ReadChildren(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "Animation")) return ReadAnimation(set);
            return SkipBody();
        },
        [](std::string_view) { return true; });
}

// Keys, options and the target reference may come in any order, so they gather in locals and are
// stored at the closing brace.
bool Parser::ReadAnimation(size_t set)
{
    Channel channel;
    std::string target;
    bool ok = ReadChildren(
        [&](std::string_view type, std::string_view) {
            if (SameType(type, "AnimationKey")) return ReadAnimationKey(channel);
            if (SameType(type, "AnimationOptions")) return ReadAnimationOptions(channel);
            return SkipBody();
        },
        [&](std::string_view name) {
            if (target.empty()) target = Str(name);
            return true;
        });
    if (!ok) return false;
    // Channel and target are pushed as a pair: ResolveNames matches them by position. An animation
    // without a reference gets an empty target and is dropped there.
    m_.animationSets[set].channels.push_back(std::move(channel));
    channelTargets_[set].push_back(std::move(target));
    return true;
}

// Appends the keys to the list for their type, so several AnimationKey objects of one type in an
// Animation add up in file order.
bool Parser::ReadAnimationKey(Channel& channel)
{
    uint32_t type, nKeys;
    if (!t_.ReadUint(type)) return false;
    if (type > 4) return t_.Fail("expected an AnimationKey type from 0 to 4, found " + std::to_string(type));
    // Values per key by type: 0 is a rotation (w, x, y, z), 1 a scale, 2 a position, and 3 and 4
    // are both matrices.
    static const uint32_t valuesOf[5] = {4, 3, 3, 16, 16};
    const uint32_t expected = valuesOf[type];
    // A key is at least its time, its value count and its values.
    if (!ReadCount(nKeys, 2 + expected, "key count")) return false;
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
        if (!t_.ReadUint(time) || !t_.ReadUint(nValues)) return false;
        // Too few values would leave part of `values` unset. More are accepted and read so that
        // the next key starts in the right place: a scale key with 4 values fills values[3], which
        // is not used, and values past the sixteenth go to scratch.
        if (nValues < expected)
            return t_.Fail("expected " + std::to_string(expected) + " values in a type " + std::to_string(type) +
                           " key, found " + std::to_string(nValues));
        if (!t_.Fits(nValues, 1))
            return t_.Fail("expected a key value count the rest of the data can hold, found " +
                           std::to_string(nValues));
        for (uint32_t i = 0; i < nValues; ++i) {
            float scratch;
            if (!t_.ReadFloat(i < 16 ? values[i] : scratch)) return false;
        }
        switch (type) {
        case 0: channel.rotations.push_back({time, values[0], values[1], values[2], values[3]}); break;
        case 1: channel.scales.push_back({time, {values[0], values[1], values[2]}}); break;
        case 2: channel.positions.push_back({time, {values[0], values[1], values[2]}}); break;
        default: {
            MatrixKey key;
            key.time = time;
            // Copies 64 bytes in file order, which is row by row and matches ReadMatrix. This
            // relies on the matrix member being 16 floats in a row.
            std::memcpy(key.value.m, values, sizeof values);
            channel.matrices.push_back(key);
            break;
        }
        }
    }
    return SkipChildren();
}

bool Parser::ReadAnimationOptions(Channel& channel)
{
    uint32_t openClosed, quality;
    if (!t_.ReadUint(openClosed) || !t_.ReadUint(quality)) return false;
    // Only the value 1 switches either option on; any other number, 0 included, means a closed
    // clip or spline positions.
    channel.open = openClosed == 1;
    channel.linearPositions = quality == 1;
    return SkipChildren();
}

// Animation targets and bones name frames; the frames may come anywhere in
// the file, so names are matched once everything is read (first frame of a
// name wins, names match exactly).
void Parser::ResolveNames()
{
    // A few notes say what is wrong; thousands would only cost memory.
    constexpr size_t MaxWarnings = 32;
    size_t unnoted = 0;
    // Takes a callable rather than a string, so the text is not built once the list is full. The
    // cap counts the lines already in m_.warnings.
    auto warn = [&](auto message) {
        if (m_.warnings.size() < MaxWarnings)
            m_.warnings.push_back(Printable(message()));
        else
            ++unnoted;
    };
    std::unordered_map<std::string_view, int> frameByName;
    frameByName.reserve(m_.frames.size());
    // emplace does not overwrite, which is how the first frame of a name wins. Unnamed frames are
    // left out so that an empty target matches nothing. The keys are views of the names in
    // m_.frames, which must not change while the map is in use.
    for (size_t i = 0; i < m_.frames.size(); ++i)
        if (!m_.frames[i].name.empty()) frameByName.emplace(m_.frames[i].name, static_cast<int>(i));
    for (size_t s = 0; s < m_.animationSets.size(); ++s) {
        AnimationSet& set = m_.animationSets[s];
        std::vector<Channel> kept;
        kept.reserve(set.channels.size());
        for (size_t c = 0; c < set.channels.size(); ++c) {
            // Holds because set.channels is only replaced after this loop; removing entries in
            // place would shift them against the target names.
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
            // All keys are looked at instead of the last of each list, because the order of times
            // is not checked when they are read.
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
                // An unmatched bone is kept, unlike an unmatched channel, because vertex
                // influences refer to bones by position.
                bone.frame = found->second;
            } else {
                warn([&] {
                    return "mesh '" + mesh.name + "': SkinWeights names no frame '" + bone.frameName +
                           "'; that bone is bound to no frame (frame -1)";
                });
            }
        }
    // Comes on top of the cap: with 40 unmatched names there are 32 lines and then "and 8 more
    // names that match no frame".
    if (unnoted)
        m_.warnings.push_back("and " + std::to_string(unnoted) + " more names that match no frame");
}

// Loops over the top-level objects until the end of the data, which is the only successful way
// out. Templates and bare references are read past.
bool Parser::Run()
{
    Token token;
    for (;;) {
        if (!t_.Next(token)) return false;
        switch (token.kind) {
        case TokenKind::End:
            // Runs before the note on replaced numbers, since its cap counts existing lines; in
            // this order that note is added even when the cap was reached.
            ResolveNames();
            NoteReplacedNumbers();
            return true;
        case TokenKind::Name: {
            std::string_view type = token.text;
            std::string_view instance;
            if (!ReadObjectHeader(instance) || !CountObject()) return false;
            // Needs no limit check, because the depth at the top level is 0 before this.
            ++depth_;
            bool ok = ReadChild(type, instance, -1);
            --depth_;
            if (!ok) return false;
            break;
        }
        case TokenKind::Template:
            if (!SkipTemplate()) return false;
            break;
        case TokenKind::OpenBrace: {
            std::string_view name;
            if (!ReadReference(name)) return false;
            break;
        }
        case TokenKind::CloseBrace: return t_.Fail("expected a data object, found '}' with nothing to close");
        default: break;  // stray separators
        }
    }
}

}  // namespace

// `out` must come in without animation sets: a set's index in it is also used for the parser's own
// list of targets, which starts empty. On failure `out` keeps whatever was read up to then, with
// names not yet resolved.
bool ParseModel(Tokenizer& tokens, ModelData& out)
{
    Parser parser(tokens, out);
    return parser.Run();
}

}  // namespace xfile
