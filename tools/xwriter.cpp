// xwriter.cpp: .X output from an xfile::ModelData.
//
// The object walk is written once, against a Sink; the text sink prints the
// canonical separators, the binary sink ignores them and packs runs of
// same-kind numbers into one list token. The kind of a number (DWORD or
// FLOAT) always comes from the template member it fills.
#include "xwriter.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "xfile/xfile_tokenizer.h"  // the name and string lengths a reader accepts

namespace xwriter {
namespace {

// The declarations of every template this writer uses, in dependency order.
// The binary sink tokenises this same text, so both encodings declare alike.
const char* const kTemplates =
    "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n\n"
    "template Coords2d {\n <F6F23F44-7686-11cf-8F52-0040333594A3>\n FLOAT u;\n FLOAT v;\n}\n\n"
    "template Matrix4x4 {\n <F6F23F45-7686-11cf-8F52-0040333594A3>\n array FLOAT matrix[16];\n}\n\n"
    "template ColorRGBA {\n <35FF44E0-6C7C-11cf-8F52-0040333594A3>\n FLOAT red;\n FLOAT green;\n"
    " FLOAT blue;\n FLOAT alpha;\n}\n\n"
    "template ColorRGB {\n <D3E16E81-7835-11cf-8F52-0040333594A3>\n FLOAT red;\n FLOAT green;\n"
    " FLOAT blue;\n}\n\n"
    "template IndexedColor {\n <1630B820-7842-11cf-8F52-0040333594A3>\n DWORD index;\n"
    " ColorRGBA indexColor;\n}\n\n"
    "template TextureFilename {\n <A42790E1-7810-11cf-8F52-0040333594A3>\n STRING filename;\n}\n\n"
    "template Material {\n <3D82AB4D-62DA-11cf-AB39-0020AF71E433>\n ColorRGBA faceColor;\n"
    " FLOAT power;\n ColorRGB specularColor;\n ColorRGB emissiveColor;\n [...]\n}\n\n"
    "template MeshFace {\n <3D82AB5F-62DA-11cf-AB39-0020AF71E433>\n DWORD nFaceVertexIndices;\n"
    " array DWORD faceVertexIndices[nFaceVertexIndices];\n}\n\n"
    "template MeshNormals {\n <F6F23F43-7686-11cf-8F52-0040333594A3>\n DWORD nNormals;\n"
    " array Vector normals[nNormals];\n DWORD nFaceNormals;\n"
    " array MeshFace faceNormals[nFaceNormals];\n}\n\n"
    "template MeshTextureCoords {\n <F6F23F40-7686-11cf-8F52-0040333594A3>\n DWORD nTextureCoords;\n"
    " array Coords2d textureCoords[nTextureCoords];\n}\n\n"
    "template MeshVertexColors {\n <1630B821-7842-11cf-8F52-0040333594A3>\n DWORD nVertexColors;\n"
    " array IndexedColor vertexColors[nVertexColors];\n}\n\n"
    "template MeshMaterialList {\n <F6F23F42-7686-11cf-8F52-0040333594A3>\n DWORD nMaterials;\n"
    " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n"
    " [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]\n}\n\n"
    "template XSkinMeshHeader {\n <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>\n"
    " WORD nMaxSkinWeightsPerVertex;\n WORD nMaxSkinWeightsPerFace;\n WORD nBones;\n}\n\n"
    "template SkinWeights {\n <6F0D123B-BAD2-4167-A0D0-80224F25FABB>\n STRING transformNodeName;\n"
    " DWORD nWeights;\n array DWORD vertexIndices[nWeights];\n array FLOAT weights[nWeights];\n"
    " Matrix4x4 matrixOffset;\n}\n\n"
    "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
    " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n [...]\n}\n\n"
    "template FrameTransformMatrix {\n <F6F23F41-7686-11cf-8F52-0040333594A3>\n"
    " Matrix4x4 frameMatrix;\n}\n\n"
    "template Frame {\n <3D82AB46-62DA-11cf-AB39-0020AF71E433>\n [...]\n}\n\n"
    "template FloatKeys {\n <10DD46A9-775B-11cf-8F52-0040333594A3>\n DWORD nValues;\n"
    " array FLOAT values[nValues];\n}\n\n"
    "template TimedFloatKeys {\n <F406B180-7B3B-11cf-8F52-0040333594A3>\n DWORD time;\n"
    " FloatKeys tfkeys;\n}\n\n"
    "template AnimationKey {\n <10DD46A8-775B-11cf-8F52-0040333594A3>\n DWORD keyType;\n"
    " DWORD nKeys;\n array TimedFloatKeys keys[nKeys];\n}\n\n"
    "template AnimationOptions {\n <E2BF56C0-840F-11cf-8F52-0040333594A3>\n DWORD openclosed;\n"
    " DWORD positionquality;\n}\n\n"
    "template Animation {\n <3D82AB4F-62DA-11cf-AB39-0020AF71E433>\n [...]\n}\n\n"
    "template AnimationSet {\n <3D82AB50-62DA-11cf-AB39-0020AF71E433>\n"
    " [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>]\n}\n\n"
    "template AnimTicksPerSecond {\n <9E415A43-7BA6-4a73-8743-B73D47E88476>\n"
    " DWORD AnimTicksPerSecond;\n}\n\n";

// Where the object walk sends what it writes.
class Sink {
public:
    // BinarySink writes its pending numbers in its destructor, so deleting one through a Sink
    // pointer must reach it.
    virtual ~Sink() = default;
    // Called once, before any object, so that the declarations come ahead of the data that uses
    // them.
    virtual void Templates() = 0;
    // An empty name writes an unnamed object. Every call needs a matching EndObject, which also
    // ends the pending line or number run.
    virtual void BeginObject(const char* type, const std::string& name) = 0;
    virtual void EndObject() = 0;
    virtual void Reference(const std::string& name) = 0;
    // The choice between Dword and Float decides the token kind in binary, so call the one that
    // matches the template member, even for a whole number in a FLOAT.
    virtual void Dword(uint32_t value) = 0;
    virtual void Float(float value) = 0;
    // A STRING member; `terminator` is ';' or ',' (binary keeps it as a token).
    virtual void String(const std::string& value, char terminator) = 0;
    // Text-only layout: a separator after a value, and a line break.
    virtual void Separator(char c) = 0;
    virtual void EndLine() = 0;

    // Stays set once raised. The sinks write 0 in place of the bad number and carry on, and Write
    // throws the result away at the end.
    bool nonFinite = false;  // a NaN or infinity was handed in
};

// ---- Text --------------------------------------------------------------

// Shortest of the two forms that reads back as the same float: six decimals
// when that is exact (the customary look), else nine significant digits.
void AppendFloat(std::string& out, float value)
{
    // Room enough: the largest float in %.6f has 39 digits before the point, so with sign, point,
    // six decimals and the final zero it takes 48 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    // 0.5 passes as 0.500000. A value such as 1e-7 would print as 0.000000 and read back as 0, so
    // it takes the longer form; nine significant digits are enough to bring any float back
    // exactly.
    if (std::strtof(buffer, nullptr) != value) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        // A float member must not look like an integer.
        if (!std::strpbrk(buffer, ".eE")) std::strcat(buffer, ".0");
    }
    out += buffer;
}

// Indents late: a line gets its leading spaces when its first value arrives, at the depth that
// holds by then, so EndLine never leaves trailing blanks.
class TextSink : public Sink {
public:
    // Appends to the caller's string, which must outlive the sink.
    explicit TextSink(std::string& out) : out_(out) {}

    void Templates() override { out_ += kTemplates; }
    void BeginObject(const char* type, const std::string& name) override
    {
        StartLine();
        out_ += type;
        if (!name.empty()) {
            out_ += ' ';
            out_ += name;
        }
        out_ += " {";
        EndLine();
        ++depth_;
    }
    void EndObject() override
    {
        // Some members, such as the texture name, leave their line open; this puts the closing
        // brace on a line of its own.
        if (!lineStart_) EndLine();
        // Lowered before the line starts, so the brace lines up with the line that opened the
        // object.
        --depth_;
        StartLine();
        out_ += '}';
        EndLine();
    }
    void Reference(const std::string& name) override
    {
        StartLine();
        out_ += "{ ";
        out_ += name;
        out_ += " }";
        EndLine();
    }
    void Dword(uint32_t value) override
    {
        StartLine();
        // A 32-bit value has at most ten digits, so 16 characters suffice.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%" PRIu32, value);
        out_ += buffer;
    }
    void Float(float value) override
    {
        StartLine();
        if (!std::isfinite(value)) {
            nonFinite = true;
            value = 0;
        }
        AppendFloat(out_, value);
    }
    void String(const std::string& value, char terminator) override
    {
        // Nothing is escaped here: Validate has already refused strings that hold a quote or a
        // line break, which would end the string early or split it.
        StartLine();
        out_ += '"';
        out_ += value;
        out_ += '"';
        out_ += terminator;
    }
    // Does not start a line, as it normally follows a value. The lone semicolon of an empty array
    // therefore stands unindented, which changes nothing for a reader.
    void Separator(char c) override { out_ += c; }
    void EndLine() override
    {
        out_ += '\n';
        lineStart_ = true;
    }

private:
    // One space per level, added once per line; later values on the same line return at once.
    void StartLine()
    {
        if (!lineStart_) return;
        out_.append(static_cast<size_t>(depth_), ' ');
        lineStart_ = false;
    }

    std::string& out_;
    int depth_ = 0;
    bool lineStart_ = true;
};

// ---- Binary ------------------------------------------------------------

enum Token : uint16_t {
    // These numbers go into the file as they stand, as 16-bit tokens of the binary .X format, so
    // they must not be renumbered.
    kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
    kOBrace = 10, kCBrace = 11, kOBracket = 14, kCBracket = 15,
    kDot = 18, kComma = 19, kSemicolon = 20, kTemplate = 31,
    kWord = 40, kDword = 41, kFloatType = 42, kDouble = 43, kChar = 44, kUchar = 45,
    kSword = 46, kSdword = 47, kVoid = 48, kLpstr = 49, kUnicode = 50, kCstring = 51, kArray = 52,
};

// Numbers are held back in ints_ or floats_ until the kind changes or something other than a
// number comes. Every method that writes a token of its own during the walk flushes first, or the
// numbers would land behind it.
class BinarySink : public Sink {
public:
    // `doubles` changes the width of the floats in the stream; the header has to say the same,
    // which Write sees to by deriving both from one argument.
    BinarySink(std::vector<uint8_t>& out, bool doubles) : out_(out), doubles_(doubles) {}
    // Brings out numbers still pending at the end, so the stream is complete only once the sink
    // has been destroyed.
    ~BinarySink() override { Flush(); }

    // Writes straight to the stream without a flush, which is right only because it comes before
    // any number.
    void Templates() override { TokeniseDeclarations(kTemplates); }
    void BeginObject(const char* type, const std::string& name) override
    {
        // Pending numbers belong to the enclosing object's members and must precede the child's
        // name.
        Flush();
        NameToken(type);
        if (!name.empty()) NameToken(name);
        Put16(kOBrace);
    }
    void EndObject() override
    {
        Flush();
        Put16(kCBrace);
    }
    void Reference(const std::string& name) override
    {
        Flush();
        // A reference is a name between braces with no type in front, which is how a reader tells
        // it from a nested object.
        Put16(kOBrace);
        NameToken(name);
        Put16(kCBrace);
    }
    void Dword(uint32_t value) override
    {
        // Flushing on a change of kind keeps at most one list filled, so the order of the members
        // survives. The first rotation key gives the integers type, key count, time, 4 in one
        // list, then a list of four floats.
        if (!floats_.empty()) Flush();
        ints_.push_back(value);
    }
    void Float(float value) override
    {
        // The same rule from the other side: integers waiting must go out before the first float.
        if (!ints_.empty()) Flush();
        if (!std::isfinite(value)) {
            nonFinite = true;
            value = 0;
        }
        floats_.push_back(value);
    }
    void String(const std::string& value, char terminator) override
    {
        Flush();
        // A string is its token, a 32-bit byte count, the bytes without a final zero, and then the
        // terminator as a token of its own.
        Put16(kString);
        Put32(static_cast<uint32_t>(value.size()));
        out_.insert(out_.end(), value.begin(), value.end());
        Put16(terminator == ',' ? kComma : kSemicolon);
    }
    // Nothing to write: the list tokens carry their own counts, so values need no separators.
    void Separator(char) override {}
    void EndLine() override {}

private:
    void Put16(uint16_t v)
    {
        // Low byte first whatever the machine, so 0x1234 becomes 34 12.
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The byte count is written in front, so the name has no terminator. Object types, object
    // names and references all go through here.
    void NameToken(const std::string& name)
    {
        Put16(kName);
        Put32(static_cast<uint32_t>(name.size()));
        out_.insert(out_.end(), name.begin(), name.end());
    }
    // Writes whichever list holds anything and empties it; with both empty it writes nothing, so
    // calling it too often does no harm.
    void Flush()
    {
        if (!ints_.empty()) {
            Put16(kIntegerList);
            // The count is in numbers, not bytes, also when the floats are widened to 64 bits.
            Put32(static_cast<uint32_t>(ints_.size()));
            for (uint32_t v : ints_) Put32(v);
            ints_.clear();
        }
        if (!floats_.empty()) {
            Put16(kFloatList);
            Put32(static_cast<uint32_t>(floats_.size()));
            for (float f : floats_) {
                if (doubles_) {
                    const double d = f;  // every float is exactly a double
                    uint64_t bits;
                    // Copies the bit pattern. The low half goes out first, which together with
                    // Put32 makes eight bytes in little-endian order.
                    std::memcpy(&bits, &d, 8);
                    Put32(static_cast<uint32_t>(bits));
                    Put32(static_cast<uint32_t>(bits >> 32));
                    continue;
                }
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                Put32(bits);
            }
            floats_.clear();
        }
    }

    // Turns the declaration text into binary template tokens. The text is
    // our own constant, so this only handles what that text contains.
    void TokeniseDeclarations(const char* text)
    {
        static const struct {
            const char* word;
            Token token;
        } kWords[] = {
            {"template", kTemplate}, {"array", kArray}, {"WORD", kWord}, {"DWORD", kDword},
            {"FLOAT", kFloatType}, {"DOUBLE", kDouble}, {"CHAR", kChar}, {"UCHAR", kUchar},
            {"SWORD", kSword}, {"SDWORD", kSdword}, {"VOID", kVoid}, {"STRING", kLpstr},
            {"UNICODE", kUnicode}, {"CSTRING", kCstring},
        };
        // One pass, one token per step; the first character decides the branch, and each branch
        // moves p past what it has read.
        const char* p = text;
        while (*p) {
            const char c = *p;
            if (c == ' ' || c == '\n') {
                ++p;
            } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',') {
                Put16(c == '{' ? kOBrace : c == '}' ? kCBrace : c == '[' ? kOBracket
                      : c == ']' ? kCBracket : c == ';' ? kSemicolon : kComma);
                ++p;
            } else if (c == '.') {
                // The open-object mark [...] therefore comes out as three dot tokens between
                // brackets.
                Put16(kDot);
                ++p;
            } else if (c == '<') {
                // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>
                const std::string guid(p + 1, 36);
                // The first three groups are numbers, written low byte first, and the last two are
                // bytes in text order. 3D82AB5E-62DA-11cf-AB39-0020AF71E433 becomes 5E AB 82 3D,
                // DA 62, CF 11, AB 39 00 20 AF 71 E4 33.
                Put16(kGuid);
                Put32(static_cast<uint32_t>(std::strtoul(guid.substr(0, 8).c_str(), nullptr, 16)));
                Put16(static_cast<uint16_t>(std::strtoul(guid.substr(9, 4).c_str(), nullptr, 16)));
                Put16(static_cast<uint16_t>(std::strtoul(guid.substr(14, 4).c_str(), nullptr, 16)));
                const std::string tail = guid.substr(19, 4) + guid.substr(24, 12);
                for (size_t i = 0; i < 16; i += 2)
                    out_.push_back(static_cast<uint8_t>(std::strtoul(tail.substr(i, 2).c_str(), nullptr, 16)));
                // 36 characters and the two angle brackets. The closing one must be skipped here,
                // as no branch could get past it.
                p += 38;
            } else if (c >= '0' && c <= '9') {
                // Reached only when a word starts with a digit, as the 16 in matrix[16] does; the
                // digits in Matrix4x4 are part of a word and stay in its name.
                const char* start = p;
                while (*p >= '0' && *p <= '9') ++p;
                Put16(kInteger);
                Put32(static_cast<uint32_t>(std::strtoul(std::string(start, p).c_str(), nullptr, 10)));
            } else {
                // Runs up to the next character that another branch handles.
                const char* start = p;
                while (*p && !std::strchr(" \n{}[];,<>.", *p)) ++p;
                const std::string word(start, p);
                bool reserved = false;
                // The whole word must match, case included, so FLOAT is a keyword while FloatKeys
                // stays a name.
                for (const auto& w : kWords) {
                    if (word == w.word) {
                        Put16(w.token);
                        reserved = true;
                        break;
                    }
                }
                // Template names, member names and the types of nested templates all end up here
                // as plain names.
                if (!reserved) NameToken(word);
            }
        }
    }

    std::vector<uint8_t>& out_;
    bool doubles_;
    // Never both filled at once: Dword and Float each flush the other's list before adding to
    // their own.
    std::vector<uint32_t> ints_;
    std::vector<float> floats_;
};

// ---- The object walk -----------------------------------------------------

void WriteMatrix(Sink& s, const Matrix& m)
{
    // Row by row, with 15 commas and a semicolon that closes the array. The callers add a second
    // semicolon to close the Matrix4x4 member itself.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            s.Float(m.m[r][c]);
            s.Separator(r == 3 && c == 3 ? ';' : ',');
        }
}

void WriteVectorArray(Sink& s, const std::vector<Vec3>& values)
{
    // In text each component ends in a semicolon, and the vector then gets a comma or, if last,
    // another semicolon: 1;2;3;, and then 4;5;6;; with the numbers in their usual six decimals.
    for (size_t i = 0; i < values.size(); ++i) {
        s.Float(values[i].x);
        s.Separator(';');
        s.Float(values[i].y);
        s.Separator(';');
        s.Float(values[i].z);
        s.Separator(';');
        s.Separator(i + 1 < values.size() ? ',' : ';');
        s.EndLine();
    }
    // An empty array still needs its closing semicolon after the count of 0.
    if (values.empty()) {
        s.Separator(';');
        s.EndLine();
    }
}

// Writes the face count and the faces, each as its corner count and three indices: 3;0,1,2;, with
// a second semicolon in place of the comma after the last. The mesh and its normals share this
// layout.
void WriteTriangles(Sink& s, const std::vector<uint32_t>& indices)
{
    const size_t triangles = indices.size() / 3;
    s.Dword(static_cast<uint32_t>(triangles));
    s.Separator(';');
    s.EndLine();
    for (size_t t = 0; t < triangles; ++t) {
        s.Dword(3);
        s.Separator(';');
        for (int k = 0; k < 3; ++k) {
            s.Dword(indices[3 * t + k]);
            s.Separator(k < 2 ? ',' : ';');
        }
        s.Separator(t + 1 < triangles ? ',' : ';');
        s.EndLine();
    }
    // As with vectors, no faces still leaves the array to be closed.
    if (triangles == 0) {
        s.Separator(';');
        s.EndLine();
    }
}

// Writes one DWORD member on a line of its own. Besides counts it serves for key types, ticks per
// second and animation options.
void WriteCount(Sink& s, size_t n)
{
    s.Dword(static_cast<uint32_t>(n));
    s.Separator(';');
    s.EndLine();
}

void WriteMaterial(Sink& s, const xfile::Material& m)
{
    s.BeginObject("Material", "");
    // Each component closes with a semicolon, and the extra one after the loop closes the colour
    // as a member of the material.
    for (int i = 0; i < 4; ++i) {
        s.Float(m.diffuse[i]);
        s.Separator(';');
    }
    s.Separator(';');
    s.EndLine();
    s.Float(m.power);
    s.Separator(';');
    s.EndLine();
    // These two are ColorRGB members, three numbers each, in the order the template declares them:
    // specular before emissive.
    for (const float* color : {m.specular, m.emissive}) {
        for (int i = 0; i < 3; ++i) {
            s.Float(color[i]);
            s.Separator(';');
        }
        s.Separator(';');
        s.EndLine();
    }
    // A material without a texture gets no TextureFilename object, rather than one with an empty
    // name.
    if (!m.texture.empty()) {
        s.BeginObject("TextureFilename", "");
        s.String(m.texture, ';');
        s.EndObject();
    }
    s.EndObject();
}

// The weights of one bone as written: the description's, plus the same
// weight for every copy of a weighted vertex. The reader splits a file vertex
// that faces use with several normals (originalVertex says which) and keeps
// bone vertices in file terms; the copies are written as vertices of their
// own, so without this they would come back weighted by no bone.
struct BoneWeights {
    // Parallel arrays: weights[i] belongs to vertices[i], so anything added to one must be added
    // to the other.
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
};

std::vector<BoneWeights> WrittenWeights(const xfile::Mesh& mesh)
{
    const size_t n = mesh.positions.size();
    // originalVertex turned round: for each file vertex, the list of its copies. With {0, 1, 2,
    // 1}, vertex 3 is listed under 1, and a bone that weights vertex 1 by 0.7 then weights vertex
    // 3 by 0.7 as well.
    std::vector<std::vector<uint32_t>> copiesOf(n);
    // A mesh without a full table has no known copies, and its weights are then written just as
    // they are.
    if (mesh.originalVertex.size() == n)
        for (size_t i = 0; i < n; ++i) {
            const uint32_t from = mesh.originalVertex[i];
            // A vertex that is its own original is no copy; adding it would list it twice for the
            // same bone.
            if (from != i && from < n) copiesOf[from].push_back(static_cast<uint32_t>(i));
        }
    std::vector<BoneWeights> written(mesh.bones.size());
    for (size_t b = 0; b < mesh.bones.size(); ++b) {
        const xfile::SkinBone& bone = mesh.bones[b];
        BoneWeights& out = written[b];
        // The description's own entries come first and in their order; the copies are appended
        // behind them.
        out.vertices = bone.vertices;
        out.weights = bone.weights;
        for (size_t i = 0; i < bone.vertices.size(); ++i)
            for (uint32_t copy : copiesOf[bone.vertices[i]]) {
                out.vertices.push_back(copy);
                out.weights.push_back(bone.weights[i]);
            }
    }
    return written;
}

// Writes one header with the limits for the whole mesh, then one SkinWeights object per bone. It
// indexes by vertex and corner without checks of its own, relying on Validate having run.
void WriteSkin(Sink& s, const xfile::Mesh& mesh)
{
    // The header figures are counted from these extended lists, so that they describe what is
    // written and not the description before the copies were added.
    const std::vector<BoneWeights> written = WrittenWeights(mesh);

    // Header figures: the most bones touching one vertex and one triangle.
    std::vector<uint32_t> perVertex(mesh.positions.size(), 0);
    std::vector<std::vector<uint16_t>> vertexBones(mesh.positions.size());
    for (size_t b = 0; b < written.size(); ++b)
        for (uint32_t v : written[b].vertices) {
            ++perVertex[v];
            // The index fits 16 bits because Validate refuses more than 65535 bones.
            vertexBones[v].push_back(static_cast<uint16_t>(b));
        }
    uint32_t maxPerVertex = 0;
    for (uint32_t n : perVertex) maxPerVertex = std::max(maxPerVertex, n);
    uint32_t maxPerFace = 0;
    std::vector<uint16_t> faceBones;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        // Collects the different bones over the three corners, so one shared by several corners
        // counts once: corners with bones {0, 1}, {1, 2} and {1} give 3.
        faceBones.clear();
        for (int k = 0; k < 3; ++k)
            for (uint16_t b : vertexBones[mesh.indices[t + k]])
                if (std::find(faceBones.begin(), faceBones.end(), b) == faceBones.end())
                    faceBones.push_back(b);
        maxPerFace = std::max(maxPerFace, static_cast<uint32_t>(faceBones.size()));
    }

    s.BeginObject("XSkinMeshHeader", "");
    // The template's order: per vertex, per face, number of bones. The members are WORDs but go
    // out like the other integers.
    WriteCount(s, maxPerVertex);
    WriteCount(s, maxPerFace);
    WriteCount(s, mesh.bones.size());
    s.EndObject();

    for (size_t b = 0; b < written.size(); ++b) {
        const std::vector<uint32_t>& vertices = written[b].vertices;
        const std::vector<float>& weights = written[b].weights;
        s.BeginObject("SkinWeights", "");
        // The bone names its frame by a string, not by a reference token, so it obeys the string
        // rules and not the name rules.
        s.String(mesh.bones[b].frameName, ';');
        s.EndLine();
        WriteCount(s, vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            s.Dword(vertices[i]);
            s.Separator(i + 1 < vertices.size() ? ',' : ';');
        }
        // A bone that weights nothing is still written, with both arrays empty but closed, which
        // keeps the number of SkinWeights objects equal to the header's bone count.
        if (vertices.empty()) s.Separator(';');
        s.EndLine();
        for (size_t i = 0; i < weights.size(); ++i) {
            s.Float(weights[i]);
            s.Separator(i + 1 < weights.size() ? ',' : ';');
        }
        if (weights.empty()) s.Separator(';');
        s.EndLine();
        // The bone's offset matrix closes the object; the semicolon after it ends the matrix
        // member.
        WriteMatrix(s, mesh.bones[b].offset);
        s.Separator(';');
        s.EndLine();
        s.EndObject();
    }
}

// Positions and faces come first because they are the Mesh template's own members. The optional
// parts follow as nested objects, each left out when the mesh has no such data.
void WriteMesh(Sink& s, const xfile::Mesh& mesh)
{
    s.BeginObject("Mesh", mesh.name);
    WriteCount(s, mesh.positions.size());
    WriteVectorArray(s, mesh.positions);
    WriteTriangles(s, mesh.indices);

    if (!mesh.normals.empty()) {
        s.BeginObject("MeshNormals", "");
        WriteCount(s, mesh.normals.size());
        WriteVectorArray(s, mesh.normals);
        WriteTriangles(s, mesh.indices);  // normal i belongs to vertex i
        s.EndObject();
    }

    // Stored flat, two floats per vertex, so 2 * i and 2 * i + 1 are the pair of vertex i.
    if (!mesh.uvs.empty()) {
        const size_t n = mesh.uvs.size() / 2;
        s.BeginObject("MeshTextureCoords", "");
        WriteCount(s, n);
        for (size_t i = 0; i < n; ++i) {
            s.Float(mesh.uvs[2 * i]);
            s.Separator(';');
            s.Float(mesh.uvs[2 * i + 1]);
            s.Separator(';');
            s.Separator(i + 1 < n ? ',' : ';');
            s.EndLine();
        }
        s.EndObject();
    }

    if (!mesh.colors.empty()) {
        const size_t n = mesh.colors.size() / 4;
        s.BeginObject("MeshVertexColors", "");
        WriteCount(s, n);
        for (size_t i = 0; i < n; ++i) {
            // The format names the vertex for each colour; here colour i always belongs to vertex
            // i.
            s.Dword(static_cast<uint32_t>(i));
            s.Separator(';');
            for (int k = 0; k < 4; ++k) {
                s.Float(mesh.colors[4 * i + k]);
                s.Separator(';');
            }
            // Three closings meet here: the last component's semicolon, this one for the colour,
            // and the next separator for the array entry.
            s.Separator(';');
            s.Separator(i + 1 < n ? ',' : ';');
            s.EndLine();
        }
        s.EndObject();
    }

    if (!mesh.materials.empty()) {
        const size_t triangles = mesh.indices.size() / 3;
        s.BeginObject("MeshMaterialList", "");
        WriteCount(s, mesh.materials.size());
        // The face count is repeated in the material list, and one material index per triangle
        // must follow it.
        WriteCount(s, triangles);
        for (size_t t = 0; t < triangles; ++t) {
            // With no table every triangle uses material 0; Validate makes sure a table that is
            // present has an entry for each triangle.
            s.Dword(mesh.triangleMaterial.empty() ? 0 : mesh.triangleMaterial[t]);
            s.Separator(t + 1 < triangles ? ',' : ';');
            // Breaks after every 16 indices and after the last, so 20 triangles give lines of 16
            // and 4. This is layout for the text form alone.
            if (t % 16 == 15 || t + 1 == triangles) s.EndLine();
        }
        if (triangles == 0) {
            s.Separator(';');
            s.EndLine();
        }
        // Written in the order of the vector, because the indices above count materials by
        // position.
        for (const xfile::Material& m : mesh.materials) WriteMaterial(s, m);
        s.EndObject();
    }

    // Comes last inside the mesh, after the faces and materials its entries go with.
    if (mesh.skinned()) WriteSkin(s, mesh);
    s.EndObject();
}

// Writes a frame with its matrix, its meshes and its children, all inside its braces: the nesting
// is what records the parent. The recursion ends because Validate makes every parent precede its
// children, so there can be no loop.
void WriteFrame(Sink& s, const xfile::ModelData& model, int index,
                const std::vector<std::vector<int>>& children,
                const std::vector<std::vector<int>>& frameMeshes)
{
    const xfile::Frame& frame = model.frames[static_cast<size_t>(index)];
    s.BeginObject("Frame", frame.name);
    s.BeginObject("FrameTransformMatrix", "");
    WriteMatrix(s, frame.local);
    s.Separator(';');
    s.EndLine();
    s.EndObject();
    for (int m : frameMeshes[static_cast<size_t>(index)]) WriteMesh(s, model.meshes[static_cast<size_t>(m)]);
    for (int c : children[static_cast<size_t>(index)]) WriteFrame(s, model, c, children, frameMeshes);
    s.EndObject();
}

// One layout for the four kinds of key. `values` copies a key into v, and `count` says how many
// floats it fills; count may be at most 16, the size of v.
template <typename Key, typename Values>
void WriteKeys(Sink& s, uint32_t keyType, const std::vector<Key>& keys, uint32_t count, Values values)
{
    // A channel without keys of this kind writes no object, so a reader sees the track as absent,
    // not as empty.
    if (keys.empty()) return;
    s.BeginObject("AnimationKey", "");
    WriteCount(s, keyType);
    WriteCount(s, keys.size());
    float v[16];
    for (size_t i = 0; i < keys.size(); ++i) {
        values(keys[i], v);
        s.Dword(keys[i].time);
        s.Separator(';');
        s.Dword(count);
        s.Separator(';');
        for (uint32_t k = 0; k < count; ++k) {
            s.Float(v[k]);
            s.Separator(k + 1 < count ? ',' : ';');
        }
        // Closes the FloatKeys member, after the semicolon that closed its values. A first
        // rotation key at time 0 reads 0;4;1.000000,0.000000,0.000000,0.000000;;, when others
        // follow.
        s.Separator(';');
        s.Separator(i + 1 < keys.size() ? ',' : ';');
        s.EndLine();
    }
    s.EndObject();
}

// Writes one Animation per channel. The frame reference goes first, then the key tracks that hold
// anything, then the options.
void WriteAnimationSet(Sink& s, const xfile::ModelData& model, const xfile::AnimationSet& set)
{
    s.BeginObject("AnimationSet", set.name);
    for (const xfile::Channel& channel : set.channels) {
        s.BeginObject("Animation", "");
        // Indexed without a check: Validate has made sure that the frame exists and has a name.
        s.Reference(model.frames[static_cast<size_t>(channel.frame)].name);
        WriteKeys(s, 0, channel.rotations, 4, [](const xfile::RotationKey& k, float* v) {
            // The quaternion goes out with w first, whatever the order of the members in the key.
            v[0] = k.w, v[1] = k.x, v[2] = k.y, v[3] = k.z;
        });
        WriteKeys(s, 1, channel.scales, 3, [](const xfile::VectorKey& k, float* v) {
            // Copies the whole member, so it must hold exactly the three floats the count
            // announces.
            std::memcpy(v, k.value, sizeof k.value);
        });
        WriteKeys(s, 2, channel.positions, 3, [](const xfile::VectorKey& k, float* v) {
            std::memcpy(v, k.value, sizeof k.value);
        });
        WriteKeys(s, 4, channel.matrices, 16, [](const xfile::MatrixKey& k, float* v) {
            // Sixteen floats in the order they lie in memory, row by row, as WriteMatrix writes
            // them.
            std::memcpy(v, k.value.m, sizeof k.value.m);
        });
        // Only when not the defaults a reader assumes (closed, linear).
        if (channel.open || !channel.linearPositions) {
            s.BeginObject("AnimationOptions", "");
            WriteCount(s, channel.open ? 1 : 0);
            WriteCount(s, channel.linearPositions ? 1 : 0);
            s.EndObject();
        }
        s.EndObject();
    }
    s.EndObject();
}

// ---- Checks --------------------------------------------------------------

template <typename Key>
bool TimesIncrease(const std::vector<Key>& keys)
{
    // Strictly rising, so two keys at the same time fail as well; a track with no key or a single
    // one passes.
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
    // Compared as unsigned, so bytes from 128 up are let through; as a signed char they would be
    // negative and count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 127 || std::strchr("{}[]();,<>\"#", c)) return false;
    if (name.find("//") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(name.c_str(), &end);
    // strtod must stop before the end: 12 is refused and 12a is allowed. It also reads inf and nan
    // as numbers, so names spelt like that are refused too.
    return *end != '\0';  // a name that is all number would read as a number
}

bool StringIsWritable(const std::string& value)
{
    // Spaces and separators are fine inside quotes; only what would end or break the string, or
    // exceed the reader's length, is refused.
    return value.size() <= xfile::MaxStringLength && value.find('"') == std::string::npos &&
           value.find('\n') == std::string::npos;
}

// Everything the walk indexes, and everything a reader could not give back.
bool Validate(const xfile::ModelData& model, std::string& error)
{
    // Runs before the walk and stops at the first problem, leaving a reason that names the frame,
    // mesh or set. The walk depends on these checks for its indexing, so anything new it indexes
    // by needs a check here.
    const int frameCount = static_cast<int>(model.frames.size());
    for (int i = 0; i < frameCount; ++i) {
        const xfile::Frame& f = model.frames[static_cast<size_t>(i)];
        if (!NameIsWritable(f.name)) {
            error = "frame " + std::to_string(i) + ": name \"" + f.name + "\" is not a valid .X name";
            return false;
        }
        // A parent must have a smaller index, or be -1 for a root. That rules out a frame above
        // itself and any longer loop, which would leave frames unwritten.
        if (f.parent < -1 || f.parent >= i) {
            error = "frame " + std::to_string(i) + " (\"" + f.name + "\"): parent " +
                    std::to_string(f.parent) + " does not precede it";
            return false;
        }
    }
    for (size_t mi = 0; mi < model.meshes.size(); ++mi) {
        const xfile::Mesh& m = model.meshes[mi];
        const std::string what = "mesh " + std::to_string(mi) + " (\"" + m.name + "\")";
        const size_t n = m.positions.size();
        const size_t triangles = m.indices.size() / 3;
        if (!NameIsWritable(m.name)) {
            error = what + ": not a valid .X name";
            return false;
        }
        for (const xfile::Material& material : m.materials)
            if (!StringIsWritable(material.texture)) {
                error = what + ": texture name \"" + material.texture + "\" cannot be written as a string";
                return false;
            }
        // -1 is allowed and means a mesh outside all frames, which WriteModel writes at the top
        // level.
        if (m.frame < -1 || m.frame >= frameCount) {
            error = what + ": frame " + std::to_string(m.frame) + " does not exist";
            return false;
        }
        // The writers divide by 3 and would silently drop a leftover index or two.
        if (m.indices.size() % 3 != 0) {
            error = what + ": index count " + std::to_string(m.indices.size()) + " is not a multiple of 3";
            return false;
        }
        for (uint32_t v : m.indices)
            if (v >= n) {
                error = what + ": index " + std::to_string(v) + " beyond " + std::to_string(n) + " vertices";
                return false;
            }
        // Empty means absent and is fine; otherwise the sizes are per vertex, so 10 vertices need
        // 10 normals, 20 UV floats and 40 colour floats.
        if ((!m.normals.empty() && m.normals.size() != n) || (!m.uvs.empty() && m.uvs.size() != 2 * n) ||
            (!m.colors.empty() && m.colors.size() != 4 * n)) {
            error = what + ": normals, UVs or colours do not match the " + std::to_string(n) + " vertices";
            return false;
        }
        if (!m.triangleMaterial.empty() && m.triangleMaterial.size() != triangles) {
            error = what + ": triangleMaterial does not have one entry per triangle";
            return false;
        }
        for (uint32_t t : m.triangleMaterial)
            if (m.materials.empty() ? t != 0 : t >= m.materials.size()) {  // the reader gives 0 when none
                error = what + ": material index " + std::to_string(t) + " beyond " +
                        std::to_string(m.materials.size()) + " materials";
                return false;
            }
        if (m.bones.size() > 0xFFFF) {
            error = what + ": more bones than a WORD can count";
            return false;
        }
        for (const xfile::SkinBone& b : m.bones) {
            if (!StringIsWritable(b.frameName)) {
                error = what + ": bone name \"" + b.frameName + "\" cannot be written as a string";
                return false;
            }
            // WrittenWeights reads both arrays with one index.
            if (b.vertices.size() != b.weights.size()) {
                error = what + ": bone \"" + b.frameName + "\" has unequal vertex and weight counts";
                return false;
            }
            // Checked here because WrittenWeights and WriteSkin use these numbers directly as
            // indices.
            for (uint32_t v : b.vertices)
                if (v >= n) {
                    error = what + ": bone \"" + b.frameName + "\" weights vertex " + std::to_string(v) +
                            " beyond " + std::to_string(n);
                    return false;
                }
        }
    }
    for (const xfile::AnimationSet& set : model.animationSets) {
        if (!NameIsWritable(set.name)) {
            error = "animation set \"" + set.name + "\": not a valid .X name";
            return false;
        }
        for (const xfile::Channel& c : set.channels) {
            // The range test comes first, so the name is only looked up for a frame that exists.
            if (c.frame < 0 || c.frame >= frameCount ||
                model.frames[static_cast<size_t>(c.frame)].name.empty()) {
                error = "animation set \"" + set.name + "\": a channel targets frame " +
                        std::to_string(c.frame) + ", which has no name to refer to";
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

// Fixes the order of the file: templates, tick rate, meshes without a frame, the frame trees, then
// the animation sets. It expects a model that has passed Validate.
void WriteModel(Sink& s, const xfile::ModelData& model)
{
    s.Templates();
    // Written only when the model states a rate, so a file without one does not gain a number on
    // its way through.
    if (model.ticksPerSecondGiven) {
        s.BeginObject("AnimTicksPerSecond", "");
        WriteCount(s, model.ticksPerSecond);
        s.EndObject();
    }
    // Children and meshes are gathered per frame in one pass; WriteFrame then need not search the
    // whole model at every level. Siblings keep their order in the model.
    std::vector<std::vector<int>> children(model.frames.size());
    std::vector<std::vector<int>> frameMeshes(model.frames.size());
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].parent >= 0) children[static_cast<size_t>(model.frames[i].parent)].push_back(static_cast<int>(i));
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        if (model.meshes[m].frame < 0)
            WriteMesh(s, model.meshes[m]);
        else
            frameMeshes[static_cast<size_t>(model.meshes[m].frame)].push_back(static_cast<int>(m));
    }
    // Starts at the roots only; the other frames are reached through their parents and would
    // otherwise be written twice.
    for (size_t i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].parent < 0) WriteFrame(s, model, static_cast<int>(i), children, frameMeshes);
    // After the frames, so that the references in a set name frames the file has already declared.
    for (const xfile::AnimationSet& set : model.animationSets) WriteAnimationSet(s, model, set);
}

void Append(std::vector<uint8_t>& out, const char* text)
{
    // Appends the characters without the terminating zero, which must not end up in the header.
    out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

bool Compress(const std::string& header, const std::vector<uint8_t>& stream, std::vector<uint8_t>& out,
              std::string& error)
{
    constexpr size_t kBlock = 32768;
    // The size field and the blocks follow at fixed places, so a header of another length would
    // shift everything behind it.
    if (header.size() != 16) {
        error = "compressed .X: the header must be 16 bytes";
        return false;
    }
    // The size field counts the 16 header bytes as well, so the limit leaves room for them and the
    // sum below cannot wrap.
    if (stream.size() > 0xFFFFFFFFu - 16) {
        error = "compressed .X: the stream is too large for the size field";
        return false;
    }
    out.assign(header.begin(), header.end());
    const uint32_t total = static_cast<uint32_t>(stream.size() + 16);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));

    z_stream z{};
    // Negative window bits ask zlib for raw deflate data without its own header and checksum; 15
    // gives the 32 KB window that the block history needs.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "compressed .X: zlib would not start";
        return false;
    }
    // Sized by zlib's own bound for a full block, plus a margin, so one call to deflate has room
    // to finish.
    std::vector<uint8_t> deflated(deflateBound(&z, kBlock) + 16);
    bool ok = true;
    // Each round packs up to 32768 bytes: a stream of 70000 gives blocks of 32768, 32768 and 4464.
    // An empty stream gives none.
    for (size_t at = 0; at < stream.size() && ok; at += kBlock) {
        const size_t length = std::min(kBlock, stream.size() - at);
        // MSZIP keeps the previous block as history; only the trees restart.
        deflateReset(&z);
        // Has to come after the reset, which forgets the history, and before the first deflate.
        // The dictionary is the uncompressed previous block, and that one is always full since
        // only the last can be short.
        if (at > 0) deflateSetDictionary(&z, stream.data() + at - kBlock, static_cast<uInt>(kBlock));
        z.next_in = const_cast<Bytef*>(stream.data() + at);
        z.avail_in = static_cast<uInt>(length);
        z.next_out = deflated.data();
        z.avail_out = static_cast<uInt>(deflated.size());
        // Anything but Z_STREAM_END means the block was not finished in this one call, so its
        // bytes cannot be used.
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
            ok = false;
            break;
        }
        const size_t packed = deflated.size() - z.avail_out;
        // The stored size includes the two signature bytes: 1000 packed bytes give 1002, written
        // as EA 03.
        const uint32_t field = static_cast<uint32_t>(packed + 2);
        if (field > 0xFFFF) {
            ok = false;
            break;
        }
        // The unpacked size goes first, low byte first, so a full block of 32768 is 00 80. Then
        // come the stored size, the letters CK and the data.
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(field));
        out.push_back(static_cast<uint8_t>(field >> 8));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), deflated.begin(), deflated.begin() + static_cast<long>(packed));
    }
    // Failures leave the loop by break rather than return, so zlib's memory is given back on every
    // path once it has started.
    deflateEnd(&z);
    if (!ok) error = "compressed .X: a block did not compress into one MSZIP block";
    // On failure `out` still holds the header and any blocks already packed, so a caller must go
    // by the result and not by its contents.
    return ok;
}

bool Write(const xfile::ModelData& model, Encoding encoding, std::vector<uint8_t>& out, std::string& error,
           FloatSize floats)
{
    // Cleared before anything can fail, so a model that does not validate leaves it empty and not
    // with the bytes of an earlier call.
    out.clear();
    if (!Validate(model, error)) return false;

    // Compression is a wrapper: the body is made the same way for the plain and the compressed
    // form, and only the header and packing differ.
    const bool text = encoding == Encoding::Text || encoding == Encoding::CompressedText;
    std::vector<uint8_t> stream;
    bool nonFinite = false;
    if (text) {
        std::string body = "\n";  // the header line ends here
        // The flag has to be read while the sink exists, hence the copy into the outer nonFinite.
        TextSink sink(body);
        WriteModel(sink, model);
        nonFinite = sink.nonFinite;
        stream.assign(body.begin(), body.end());
    } else {
        // Writes directly into `stream`, which must not be used before this block ends: the sink's
        // destructor may still add numbers.
        BinarySink sink(stream, floats == FloatSize::Bits64);
        WriteModel(sink, model);
        nonFinite = sink.nonFinite;
    }
    // Checked before a header is written, so nothing with the substituted zeros reaches `out`.
    if (nonFinite) {
        error = "the description holds a NaN or infinite number, which .X cannot carry";
        return false;
    }

    // The tag goes into the header for all four encodings. In text it does not change how the
    // numbers are printed; in binary it must match the width the sink used.
    const char* size = floats == FloatSize::Bits64 ? "0064" : "0032";
    switch (encoding) {
    case Encoding::Text:
        // Twelve bytes, space included, plus the four of the size make the 16-byte header; the
        // compressed forms spell tzip or bzip and so need no space.
        Append(out, "xof 0303txt ");
        break;
    case Encoding::Binary:
        Append(out, "xof 0303bin ");
        break;
    case Encoding::CompressedText:
        return Compress(std::string("xof 0303tzip") + size, stream, out, error);
    case Encoding::CompressedBinary:
        return Compress(std::string("xof 0303bzip") + size, stream, out, error);
    }
    // Only the two plain encodings get here; the compressed ones have returned with what Compress
    // built.
    Append(out, size);
    out.insert(out.end(), stream.begin(), stream.end());
    return true;
}

bool WriteFile(const xfile::ModelData& model, Encoding encoding, const std::string& path, std::string& error,
               FloatSize floats)
{
    std::vector<uint8_t> bytes;
    // The bytes are complete before the file is opened, so a model that cannot be written does not
    // touch a file already at that path.
    if (!Write(model, encoding, bytes, error, floats)) {
        error = path + ": " + error;
        return false;
    }
    // Truncates what was there, so a failure from here on can leave a partial file behind.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test because buffered bytes may only reach the disk now. One test then
    // covers opening, writing and closing, since a failure in any of them leaves the stream in a
    // failed state.
    file.close();
    if (!file) {
        error = path + ": could not be written";
        return false;
    }
    return true;
}

}  // namespace xwriter
