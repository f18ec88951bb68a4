// assimp_scene.cpp: Assimp's scene graph copied into ModelData's shapes.
#include "assimp_scene.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "child_run.h"
#include "xfile/xfile_reader.h"
#include "xwriter.h"

namespace character_model {

namespace {

// What Assimp may take of the machine: a character takes a fraction of this.
const ChildLimits AssimpLimits = {uint64_t(2) << 30, 120, 300};

// The post-processing the import wants: triangles, normals, at most four
// weights a vertex (what the demo's skinning takes), shared vertices, and
// points and lines apart from triangles.
constexpr unsigned Steps = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights |
                           aiProcess_JoinIdenticalVertices | aiProcess_SortByPType;

// Assimp's matrices are column-vector (translation in the last column);
// ModelData's are row-vector: the same numbers, transposed.
Matrix RowVector(const aiMatrix4x4& a)
{
    // c keeps Assimp's rows as they are, and the swapped indices in the loop transpose them: the x
    // translation a4 sits in c[0][3] and lands in m.m[3][0], in the last row.
    const float c[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                           {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = c[k][r];
    return m;
}

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// A .X name: one run of the characters a .X reader takes as a name, not all
// digits, unique in the file (bones and animations refer to frames by name).
class Names {
public:
    // Nodes, meshes and animations draw on the same set of used names. Since the nodes are named
    // first, a mesh "Body" hanging on a node "Body" becomes "Body_2", and the next one "Body_3".
    std::string Frame(const std::string& source)
    {
        std::string name;
        for (char c : source) {
            // Without the cast, bytes of UTF-8 letters could be negative where char is signed and
            // would pass the <= ' ' test as control characters. As it is, they stay in the name
            // unchanged.
            const unsigned char u = static_cast<unsigned char>(c);
            name += u <= ' ' || u == 127 || std::strchr("{}[]();,<>\"#/", c) ? '_' : c;
        }
        if (name.empty()) name = "frame";
        char* end = nullptr;
        // strtod reaching the end means that the whole name reads as a number. That covers "12"
        // and "1e5" but also "inf" and "nan", so a bone called "nan" becomes "_nan".
        std::strtod(name.c_str(), &end);
        if (*end == '\0') name = "_" + name;  // would read as a number
        std::string unique = name;
        // The suffix is added to `name`, not to the last attempt, so suffixes do not pile up.
        // insert both tests and reserves the name.
        for (int n = 2; !used_.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
        return unique;
    }

private:
    std::set<std::string> used_;
};

std::string Plural(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void AppendBytes(void* context, void* data, int size)
{
    // stb_image_write hands the encoded bytes to this callback; context is the vector passed to
    // stbi_write_png_to_func. Appending makes it work however many pieces the file comes in.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// An image of texels (blue, green, red, alpha) as the bytes of a PNG file; empty when it cannot be made.
std::vector<uint8_t> PngOf(const aiTexture& image)
{
    // Widened before multiplying, so the product is not cut to 32 bits. MaterialOf admits at most
    // 16384 on a side, which bounds rgba at 1 GiB and keeps the row length of 65536 bytes within
    // an int.
    const size_t count = size_t(image.mWidth) * image.mHeight;
    std::vector<uint8_t> rgba(count * 4), png;
    for (size_t i = 0; i < count; ++i) {
        const aiTexel& t = image.pcData[i];
        rgba[4 * i] = t.r, rgba[4 * i + 1] = t.g, rgba[4 * i + 2] = t.b, rgba[4 * i + 3] = t.a;
    }
    if (!stbi_write_png_to_func(AppendBytes, &png, int(image.mWidth), int(image.mHeight), 4, rgba.data(),
                                int(image.mWidth) * 4))
        png.clear();
    return png;
}

// How deep the node tree goes (1 for a root alone), walked without recursion.
int TreeDepth(const aiNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const aiNode*, int>> stack = {{root, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        // Past the limit the result is MaxFrameDepth + 1, not the true depth; it serves only to
        // tell that the tree is too deep.
        if (depth > MaxFrameDepth) break;  // deep enough to refuse
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            if (node->mChildren[i]) stack.push_back({node->mChildren[i], depth + 1});
    }
    return deepest;
}

// Copies one Assimp scene into a SourceScene. `scene` and `out` are borrowed and must be set
// first, and AddNodes must run before AddAnimation, because bones and channels are matched to
// frames through frameOfName, which AddNodes fills.
struct Builder {
    const aiScene* scene = nullptr;
    SourceScene* out = nullptr;
    Names names;
    std::map<std::string, int> frameOfName;  // source node name -> frame (the first of that name, as Assimp finds bones)
    // Runs parallel to model.frames: entry f is the node that frame f was made from.
    std::vector<const aiNode*> nodeOfFrame;

    // Frames depth-first, parents before children, children in order.
    void AddNodes(const aiNode* root)
    {
        std::vector<std::pair<const aiNode*, int>> stack = {{root, -1}};
        while (!stack.empty()) {
            const auto [node, parent] = stack.back();
            stack.pop_back();
            // Taken before the push, so it is the place this frame is about to get; the children
            // carry it as their parent.
            const int index = int(out->model.frames.size());
            xfile::Frame frame;
            frame.name = names.Frame(node->mName.C_Str());
            frame.parent = parent;
            frame.local = RowVector(node->mTransformation);
            out->model.frames.push_back(frame);
            // The key is the source name, not the cleaned one, because bones and channels name
            // their nodes as the source file does. emplace leaves an existing entry alone.
            frameOfName.emplace(node->mName.C_Str(), index);
            nodeOfFrame.push_back(node);
            // Pushed last to first, since the stack gives back the latest entry: children A and B
            // go in as B, A and come out as A, B. The i-- > 0 form also ends properly for an
            // unsigned count of zero.
            for (unsigned i = node->mNumChildren; i-- > 0;)
                if (node->mChildren[i]) stack.push_back({node->mChildren[i], index});
        }
        // Meshes wait until all frames exist, because a skin may name a node anywhere in the tree.
        // A mesh that two nodes refer to is copied once for each, with its own frame.
        for (size_t f = 0; f < nodeOfFrame.size(); ++f)
            for (unsigned i = 0; i < nodeOfFrame[f]->mNumMeshes; ++i)
                if (nodeOfFrame[f]->mMeshes[i] < scene->mNumMeshes)
                    AddMesh(scene->mMeshes[nodeOfFrame[f]->mMeshes[i]], int(f));
    }

    void AddMesh(const aiMesh* source, int frame)
    {
        xfile::ModelData& model = out->model;
        xfile::Mesh mesh;
        mesh.name = names.Frame(source->mName.length ? source->mName.C_Str() : "mesh");
        mesh.frame = frame;
        const unsigned n = source->mNumVertices;
        for (unsigned v = 0; v < n; ++v) {
            const aiVector3D& p = source->mVertices[v];
            mesh.positions.push_back({p.x, p.y, p.z});
            // Vertices are taken one for one, so each is its own original.
            mesh.originalVertex.push_back(v);
            if (source->mNormals) {
                const aiVector3D& q = source->mNormals[v];
                mesh.normals.push_back({q.x, q.y, q.z});
            }
            if (source->mTextureCoords[0]) {
                // Texture coordinates go in as flat pairs, two floats a vertex. A v of 0.25 is
                // stored as 0.75.
                mesh.uvs.push_back(source->mTextureCoords[0][v].x);
                mesh.uvs.push_back(1.0f - source->mTextureCoords[0][v].y);  // .X: v grows downward
            }
            if (source->mColors[0]) {
                const aiColor4D& c = source->mColors[0][v];
                for (float k : {c.r, c.g, c.b, c.a}) mesh.colors.push_back(k);
            }
        }
        size_t skipped = 0;
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            const aiFace& face = source->mFaces[f];
            // The count is tested first, so the three indices are read only for a triangle. The
            // range tests keep an index past the vertex list out of the mesh.
            if (face.mNumIndices != 3 || face.mIndices[0] >= n || face.mIndices[1] >= n || face.mIndices[2] >= n) {
                ++skipped;  // points and lines draw nothing
                continue;
            }
            // Worked out before the indices are added, so the first kept triangle is face 0 and
            // the next face 1. Skipped faces leave no gap in the numbering.
            mesh.triangleFace.push_back(uint32_t(mesh.indices.size() / 3));
            for (int k = 0; k < 3; ++k) mesh.indices.push_back(face.mIndices[k]);
            mesh.triangleMaterial.push_back(0);
        }
        if (skipped)
            out->notes.push_back("mesh \"" + mesh.name + "\": " + std::to_string(skipped) +
                                 " points or lines left out (only triangles are drawn)");

        // An Assimp mesh has a single material, which is why the triangles above all say 0. The
        // default in the other branch makes sure that entry 0 exists.
        if (source->mMaterialIndex < scene->mNumMaterials)
            mesh.materials.push_back(MaterialOf(scene->mMaterials[source->mMaterialIndex]));
        else
            mesh.materials.push_back(xfile::Material());
        AddBones(source, mesh);
        model.meshes.push_back(mesh);
    }

    // The skin: bones that name no node are left out, and whatever weight
    // they took is given back to the bones that stay, so every vertex's
    // weights still sum to 1; a vertex left without any follows the frame
    // the mesh hangs on, as it would unskinned.
    void AddBones(const aiMesh* source, xfile::Mesh& mesh)
    {
        // A mesh without bones stays unskinned and simply hangs on its frame.
        if (!source->mNumBones) return;
        const xfile::ModelData& model = out->model;
        const unsigned n = source->mNumVertices;
        std::string missing;
        size_t missingCount = 0;
        for (unsigned b = 0; b < source->mNumBones; ++b) {
            const aiBone* bone = source->mBones[b];
            if (!bone) continue;
            auto found = frameOfName.find(bone->mName.C_Str());
            if (found == frameOfName.end()) {
                // At most four names are quoted, though the counter goes on, so a rig with
                // hundreds of unmatched bones still gives a readable note.
                if (missingCount++ < 4) missing += std::string(missing.empty() ? "\"" : ", \"") + bone->mName.C_Str() + "\"";
                continue;
            }
            xfile::SkinBone skin;
            skin.frame = found->second;
            // The cleaned, unique name is used here, not the bone's source name, so that the skin
            // refers to the frame by the name it has in the model.
            skin.frameName = model.frames[size_t(skin.frame)].name;
            skin.offset = RowVector(bone->mOffsetMatrix);
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                // Written as !(weight > 0) so that a NaN is dropped along with zero and negative
                // weights. Dropping ids of n and above is what allows the sums below to be indexed
                // without further checks.
                if (bone->mWeights[w].mVertexId >= n || !(bone->mWeights[w].mWeight > 0)) continue;
                skin.vertices.push_back(bone->mWeights[w].mVertexId);
                skin.weights.push_back(bone->mWeights[w].mWeight);
            }
            mesh.bones.push_back(skin);
        }
        // Weights are stored bone by bone, so a vertex's total is known only after all bones are
        // in. If a left-out bone held 0.2 and the others 0.6 and 0.2, the sum is 0.8 and they
        // become 0.75 and 0.25.
        std::vector<double> sums(n, 0.0);
        for (const xfile::SkinBone& bone : mesh.bones)
            for (size_t i = 0; i < bone.vertices.size(); ++i) sums[bone.vertices[i]] += bone.weights[i];
        size_t scaled = 0;
        // An extra bone on the mesh's own frame for vertices that have no weight. Its identity
        // offset leaves them to be moved by that frame's matrix alone.
        xfile::SkinBone own;
        own.frame = mesh.frame;
        own.frameName = model.frames[size_t(mesh.frame)].name;
        own.offset = Identity();
        for (unsigned v = 0; v < n; ++v) {
            if (sums[v] > 0) {
                // Only a sum off by more than 0.01 is counted for the note. The division below
                // applies to smaller rounding differences too, without mention.
                scaled += std::fabs(sums[v] - 1) > 0.01;
                continue;
            }
            own.vertices.push_back(v);
            own.weights.push_back(1);
        }
        // Must run before `own` is appended: the vertices in `own` have a sum of 0, and its
        // weights of 1 must not be divided by that.
        for (xfile::SkinBone& bone : mesh.bones)
            for (size_t i = 0; i < bone.vertices.size(); ++i) bone.weights[i] = float(bone.weights[i] / sums[bone.vertices[i]]);
        if (!own.vertices.empty()) mesh.bones.push_back(own);
        if (!missingCount && !scaled && own.vertices.empty()) return;
        std::string note = "mesh \"" + mesh.name + "\": ";
        if (missingCount)
            note += Plural(missingCount, "bone", "bones") + " naming no node (" + missing +
                    (missingCount > 4 ? ", ..." : "") + ") left out; ";
        // The total takes in both kinds: 3 scaled and 2 without weight out of 100 read as "5
        // vertices of 100", and the lines below tell them apart.
        note += "the weights of " + Plural(scaled + own.vertices.size(), "vertex", "vertices") + " of " +
                std::to_string(n) + " did not sum to 1";
        if (scaled) note += ", " + std::to_string(scaled) + " scaled to 1";
        if (!own.vertices.empty())
            note += ", " + std::to_string(own.vertices.size()) + " with none now follow its frame \"" + own.frameName + "\"";
        out->notes.push_back(note);
    }

    // The file's own name for an embedded image when it has one, else
    // "texture<N>", with its format's extension when the name lacks an image's
    // (an exporter may name the image after the scene file: "hero.glb");
    // output_files.h keeps it inside OUT's folder.
    std::string EmbeddedName(const aiTexture& image, int index)
    {
        std::string name = image.mFilename.C_Str();
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        // Catches a name that is empty or made of dots alone, such as "..", which would be a
        // folder and not a file.
        if (name.find_first_not_of('.') == std::string::npos) name = "texture" + std::to_string(index);
        // The extension decides what happens: "skin.PNG" is kept as it is, while "hero.glb"
        // holding PNG bytes loses its ending and becomes "hero.png".
        const size_t dot = name.find_last_of('.');
        std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        static const char* const images[] = {"png", "jpg", "jpeg", "bmp", "tga", "gif", "psd", "hdr", "pic", "pnm"};
        if (std::find(std::begin(images), std::end(images), extension) != std::end(images)) return name;
        // The format hint comes from the file, so it is cut down to at most eight lowercase
        // letters and digits before it goes into a file name.
        std::string hint;
        for (const char* c = image.achFormatHint; *c && hint.size() < 8; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) hint += char(std::tolower(static_cast<unsigned char>(*c)));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image.pcData);
        // A height of 0 marks a compressed image file whose length in bytes is mWidth. Raw texels
        // have a real height and are not examined, since their first bytes are a colour.
        if (image.mHeight == 0 && image.mWidth >= 4) {  // the bytes tell better than a hint
            if (bytes[0] == 0x89 && bytes[1] == 'P') hint = "png";
            if (bytes[0] == 0xFF && bytes[1] == 0xD8) hint = "jpg";
        }
        // With neither a known signature nor a hint, "png" is the fallback.
        return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + (hint.empty() ? "png" : hint);
    }

    xfile::Material MaterialOf(const aiMaterial* source)
    {
        xfile::Material m;
        if (!source) return m;
        aiColor4D color;
        // Values are copied only when Get succeeds, so a property that the source lacks keeps
        // xfile::Material's default.
        if (source->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
            m.diffuse[0] = color.r, m.diffuse[1] = color.g, m.diffuse[2] = color.b, m.diffuse[3] = color.a;
        }
        // Read after the diffuse colour because it overrides that colour's alpha. A value outside
        // 0 to 1, or a NaN, fails the comparisons and leaves the alpha as it was.
        float opacity = 1;
        if (source->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity >= 0 && opacity <= 1)
            m.diffuse[3] = opacity;
        if (source->Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS)
            m.specular[0] = color.r, m.specular[1] = color.g, m.specular[2] = color.b;
        if (source->Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS)
            m.emissive[0] = color.r, m.emissive[1] = color.g, m.emissive[2] = color.b;
        float shininess = 0;
        if (source->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess) && shininess > 0)
            m.power = shininess;
        aiString path;
        // Base colour is the fallback for physically based materials, which may have no diffuse
        // texture.
        if ((source->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS ||
             source->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS) &&
            path.length > 0) {
            m.texture = path.C_Str();
            bool known = false;
            // Several materials may share one image; it is listed, and its bytes are copied, only
            // for the first of them.
            for (const SourceTexture& t : out->textures) known = known || t.written == m.texture;
            if (!known) {
                SourceTexture texture;
                texture.written = m.texture;
                // When the path matches no embedded image, the entry is still added below, with
                // just the path as written and no bytes.
                const auto [image, index] = scene->GetEmbeddedTextureAndIndex(path.C_Str());
                if (image && image->mHeight == 0 && image->mWidth > 0) {  // a whole image file, mWidth bytes long
                    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image->pcData);
                    texture.embedded.assign(bytes, bytes + image->mWidth);
                    texture.embeddedName = EmbeddedName(*image, index);
                } else if (image && image->pcData && image->mWidth > 0 && image->mHeight > 0 &&
                           image->mWidth <= 16384 && image->mHeight <= 16384) {
                    // Raw texels (a game format's own palette images): made a PNG.
                    texture.embedded = PngOf(*image);
                    std::string name = EmbeddedName(*image, index);
                    const size_t dot = name.find_last_of('.');
                    // The bytes are now a PNG whatever the source called them, so the ending is
                    // replaced: "skin.tga" becomes "skin.png".
                    texture.embeddedName = (dot == std::string::npos ? name : name.substr(0, dot)) + ".png";
                }
                out->textures.push_back(texture);
            }
        }
        return m;
    }

    void AddAnimation(const aiAnimation* source)
    {
        xfile::ModelData& model = out->model;
        xfile::AnimationSet set;
        set.name = names.Frame(source->mName.length ? source->mName.C_Str() : "animation");
        // `set` holds times in import ticks, while `about` keeps the source's own rate and key
        // times.
        SourceSet about;
        about.name = source->mName.C_Str();
        // Assimp's own default when a format gives no rate.
        about.rateGiven = source->mTicksPerSecond > 0;
        about.ticksPerSecond = about.rateGiven ? source->mTicksPerSecond : 25.0;
        // Converts source ticks to import ticks by way of seconds. At 30 source ticks a second, a
        // key at 15 lies at 0.5 s and becomes half of ImportTicksPerSecond.
        const double scale = ImportTicksPerSecond / about.ticksPerSecond;
        auto Tick = [&](double time) {
            const double t = std::round(time * scale);
            // Clamped before the cast, because converting a negative or too large double to
            // uint32_t is undefined. 4e9 lies just under the type's limit of 4294967295.
            return uint32_t(t < 0 ? 0 : t > 4e9 ? 4e9 : t);
        };
        // Collects source times over all channels that match a frame, for the distinct key count
        // and the first and last key.
        std::vector<double> times;
        for (unsigned c = 0; c < source->mNumChannels; ++c) {
            const aiNodeAnim* anim = source->mChannels[c];
            if (!anim) continue;
            auto found = frameOfName.find(anim->mNodeName.C_Str());
            if (found == frameOfName.end()) {
                out->notes.push_back("animation \"" + set.name + "\": channel for \"" + anim->mNodeName.C_Str() +
                                     "\", which names no node; left out");
                continue;
            }
            xfile::Channel channel;
            channel.frame = found->second;
            for (unsigned k = 0; k < anim->mNumRotationKeys; ++k) {
                const aiQuatKey& key = anim->mRotationKeys[k];
                times.push_back(key.mTime);
                // .X keeps the rotation whose column-vector matrix is the row-vector
                // frame matrix: the transpose of Assimp's, so the conjugate.
                channel.rotations.push_back({Tick(key.mTime), key.mValue.w, -key.mValue.x, -key.mValue.y, -key.mValue.z});
            }
            auto AddVector = [&](std::vector<xfile::VectorKey>& keys, const aiVectorKey& key) {
                times.push_back(key.mTime);
                keys.push_back({Tick(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
            };
            for (unsigned k = 0; k < anim->mNumScalingKeys; ++k) AddVector(channel.scales, anim->mScalingKeys[k]);
            for (unsigned k = 0; k < anim->mNumPositionKeys; ++k) AddVector(channel.positions, anim->mPositionKeys[k]);
            // .X times must increase: in time order, and keys closer than a
            // tick apart become one (the later).
            auto InOrder = [](auto& keys) {
                // Rounding can put two keys on one tick. The sort is stable, so among equals the
                // later stays last, and stepping `kept` back lets it overwrite the earlier: ticks
                // 10, 10, 12 leave the second 10 and the 12.
                std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
                size_t kept = 0;
                for (size_t i = 0; i < keys.size(); ++i) {
                    if (kept > 0 && keys[kept - 1].time == keys[i].time) --kept;
                    keys[kept++] = keys[i];
                }
                keys.resize(kept);
            };
            InOrder(channel.rotations);
            InOrder(channel.scales);
            InOrder(channel.positions);
            // A channel without any keys would move nothing, so it is not stored.
            if (channel.rotations.empty() && channel.scales.empty() && channel.positions.empty()) continue;
            // The length follows the last key kept, in import ticks; the source's stated duration
            // is not used.
            for (const auto& k : channel.rotations) set.length = std::fmax(set.length, float(k.time));
            for (const auto& k : channel.scales) set.length = std::fmax(set.length, float(k.time));
            for (const auto& k : channel.positions) set.length = std::fmax(set.length, float(k.time));
            set.channels.push_back(channel);
        }
        std::sort(times.begin(), times.end());
        // Counts moments, not keys: rotations at 0, 1, 2 and positions at 0, 2 make 3. Exact
        // comparison is enough for times that were written alike.
        times.erase(std::unique(times.begin(), times.end()), times.end());
        about.keys = times.size();
        if (!times.empty()) about.firstKey = times.front(), about.lastKey = times.back();
        if (source->mNumMorphMeshChannels || source->mNumMeshChannels)
            out->notes.push_back("animation \"" + set.name + "\": its morph or mesh channels left out (.X has none)");
        // Both lists grow together, even for a set without channels, so entry i of one describes
        // entry i of the other. UnpackScene refuses a scene where their sizes differ.
        model.animationSets.push_back(set);
        out->sets.push_back(about);
    }
};

// What Assimp's validation refuses in animations that the loaders games use
// take in their stride: keys past the duration, out of order, or twice at
// one time. Repaired in place; the counts say what was done.
struct Repairs {
    // Totals over all animations of the scene, not for a single one.
    size_t beyond = 0, unsorted = 0, duplicates = 0;
};

// Works inside Assimp's own array: keys move forward and `count` shrinks, but nothing is
// reallocated, so Assimp still frees the block it made. `duration` is the animation's own field
// and is shared by all its channels.
template <class Key>
void RepairKeys(Key* keys, unsigned& count, double& duration, Repairs& repairs)
{
    if (!keys || count == 0) return;
    if (!std::is_sorted(keys, keys + count, [](const Key& a, const Key& b) { return a.mTime < b.mTime; })) {
        // Stable, so that of two keys at one time the later in the file stays behind the earlier
        // and is the one the next loop keeps.
        std::stable_sort(keys, keys + count, [](const Key& a, const Key& b) { return a.mTime < b.mTime; });
        ++repairs.unsorted;
    }
    unsigned kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (kept > 0 && keys[kept - 1].mTime == keys[i].mTime) {
            --kept;
            ++repairs.duplicates;
        }
        keys[kept++] = keys[i];
    }
    count = kept;
    // Counted after duplicates are gone and before the duration grows. With keys at 10 and 12 and
    // a duration of 9, both count, and then the duration becomes 12.
    for (unsigned i = 0; i < count; ++i)
        if (keys[i].mTime > duration) ++repairs.beyond;
    // The keys are sorted and at least one remains, so the last one holds the greatest time.
    duration = std::max(duration, keys[count - 1].mTime);
}

std::string RepairAnimations(aiScene* scene)
{
    Repairs repairs;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
        aiAnimation* animation = scene->mAnimations[a];
        if (!animation) continue;
        for (unsigned c = 0; c < animation->mNumChannels; ++c) {
            aiNodeAnim* channel = animation->mChannels[c];
            if (!channel) continue;
            RepairKeys(channel->mPositionKeys, channel->mNumPositionKeys, animation->mDuration, repairs);
            RepairKeys(channel->mRotationKeys, channel->mNumRotationKeys, animation->mDuration, repairs);
            RepairKeys(channel->mScalingKeys, channel->mNumScalingKeys, animation->mDuration, repairs);
        }
    }
    // Stays empty when nothing was changed, which ReadSourceSceneHere takes to mean that the
    // refusal had another cause.
    std::string done;
    auto add = [&](size_t n, const std::string& what) {
        if (n) done += (done.empty() ? "" : ", ") + what;
    };
    add(repairs.beyond, Plural(repairs.beyond, "key", "keys") + " past its animation's duration (the duration now reaches them)");
    add(repairs.unsorted, "the keys of " + Plural(repairs.unsorted, "channel", "channels") + " put in time order");
    add(repairs.duplicates, Plural(repairs.duplicates, "key", "keys") + " at a time already keyed dropped (the later kept)");
    return done;
}

// Assimp's message on one line, with what to try after it.
std::string Refusal(const std::string& path, const std::string& message)
{
    std::string line;
    for (char c : message) line += c == '\n' || c == '\r' ? ' ' : c;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::string hint;
    // Returns early with a message of its own, since the bare exception name would tell the user
    // nothing about the limit. The shift turns bytes into MiB.
    if (line.find("bad_alloc") != std::string::npos)
        return path + ": Assimp ran out of the " + std::to_string(AssimpLimits.memoryBytes >> 20) +
               " MiB of memory it may take (nodes that share their children unfold into too many, or counts "
               "beyond what the file holds: export it again)";
    // The first letter is left out of some patterns so that "Unknown" and "unknown" both match.
    // The first branch that matches decides the hint.
    if (line.find("No suitable reader") != std::string::npos || line.find("nknown file format") != std::string::npos)
        hint = "Assimp does not read this kind of file: export the model as glTF 2.0 (.glb), FBX or Collada";
    else if (line.find("Unable to open") != std::string::npos || line.find("ailed to open") != std::string::npos ||
             line.find("could not open") != std::string::npos)
        hint = "check that the file and the files it names (buffers, textures) are there and readable";
    else if (line.find("Validation failed") != std::string::npos)
        hint = "the file contradicts itself in a way the import cannot repair: export it again from the modelling tool";
    else
        hint = "the file may be damaged or use what Assimp cannot read: export it again, as glTF 2.0 (.glb) if you can";
    return path + ": " + (line.empty() ? "Assimp could not read it" : line) + " (" + hint + ")";
}

}  // namespace

bool ReadSourceSceneHere(const std::string& path, SourceScene& scene, std::string& error)
{
    // Owns everything it reads and frees it on return, so Builder copies all it needs, and no
    // Assimp pointer may end up in the SourceScene.
    Assimp::Importer importer;
    // Pivots folded into their nodes: fewer helper frames between bones.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);  // what the demo's skinning takes
    const aiScene* source = importer.ReadFile(path, Steps | aiProcess_ValidateDataStructure);
    std::string repaired;
    // Only a validation failure gets a second try. Other failures drop through to the check for a
    // null source below.
    if (!source && std::string(importer.GetErrorString()).find("Validation failed") != std::string::npos) {
        // Read as it is, repair what games would load anyway, and only then
        // validate and run the steps, which assume valid data.
        const std::string refusal = importer.GetErrorString();
        source = importer.ReadFile(path, 0);
        // The scene belongs to the importer and is const only in the interface. It has to be
        // changed in place, since ApplyPostProcessing works on the scene that the importer holds.
        if (source) repaired = RepairAnimations(const_cast<aiScene*>(source));
        if (source) source = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure);
        if (source) source = importer.ApplyPostProcessing(Steps);
        // Success without a repair is still refused, with the first message, because nothing that
        // validation complained about was put right. A null source reports the newest error
        // instead.
        if (!source || repaired.empty()) {
            error = Refusal(path, source ? refusal : importer.GetErrorString());
            return false;
        }
    }
    if (!source || !source->mRootNode) {
        error = Refusal(path, importer.GetErrorString());
        return false;
    }
    // Checked before Builder starts, so a tree that is too deep costs no copying.
    const int depth = TreeDepth(source->mRootNode);
    if (depth > MaxFrameDepth) {
        error = path + ": its node tree is more than " + std::to_string(MaxFrameDepth) +
                " levels deep, more than a .X file holds (a character's skeleton needs far fewer)";
        return false;
    }
    // Earlier failures leave the caller's scene as it was. From here on its old content is gone,
    // and the check for meshes below can fail with the scene partly filled.
    scene = SourceScene();
    if (!repaired.empty()) scene.notes.push_back("repaired what Assimp's validation refused: " + repaired);
    Builder builder;
    builder.scene = source;
    builder.out = &scene;
    builder.AddNodes(source->mRootNode);
    for (unsigned a = 0; a < source->mNumAnimations; ++a)
        if (source->mAnimations[a]) builder.AddAnimation(source->mAnimations[a]);
    // Must match the rate that AddAnimation scaled the key times to, or the animations would play
    // at the wrong speed.
    scene.model.ticksPerSecond = ImportTicksPerSecond;
    scene.model.ticksPerSecondGiven = true;
    if (scene.model.meshes.empty()) {
        error = path + ": no meshes to draw";
        return false;
    }
    return true;
}

bool ReadSourceScene(const std::string& path, SourceScene& scene, std::string& error)
{
    // Carries the scene across as bytes: the work function reads and packs it under AssimpLimits,
    // and UnpackScene rebuilds it on this side.
    std::vector<uint8_t> packed;
    const auto work = [&](std::vector<uint8_t>& result, std::string& why) {
        SourceScene here;
        if (!ReadSourceSceneHere(path, here, why)) return false;
        result = PackScene(here);
        // Empty can stand for failure because a packed scene has at least its four 8-byte lengths,
        // even with no sets, textures or notes.
        if (result.empty()) why = path + ": its model cannot be written as .X";
        return !result.empty();
    };
    if (!RunInChild(work, AssimpLimits, "Assimp reading " + path, packed, error)) {
        // rfind at position 0 is a starts-with test for the label given to RunInChild. Errors from
        // ReadSourceSceneHere start with the path, so they do not get this hint on top of their
        // own.
        if (error.rfind("Assimp reading", 0) == 0)
            error += ": a frame tree too deep for its recursion, or a damaged file (export it again, as glTF 2.0 "
                     "(.glb) if you can)";
        return false;
    }
    return UnpackScene(packed, scene, error);
}

// ---- Crossing from the child: little-endian lengths, then the bytes ------

namespace {

void Put(std::vector<uint8_t>& out, uint64_t n)
{
    // Shifting fixes the byte order whatever the machine: 258 is written as 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(n >> (8 * i)));
}

void Put(std::vector<uint8_t>& out, const std::string& s)
{
    Put(out, uint64_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void Put(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    Put(out, uint64_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void Put(std::vector<uint8_t>& out, double d)
{
    uint64_t bits;
    // Moves the bit pattern, not a printed number, so key times and rates come back exactly.
    std::memcpy(&bits, &d, sizeof bits);
    Put(out, bits);
}

// Reads values back in the order Put wrote them. A failed read clears ok_ for good, so a caller
// may ignore single results and ask Ok once at the end. It refers to the buffer without copying
// it, so the buffer must outlive it.
class Unpacker {
public:
    explicit Unpacker(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Get(uint64_t& n)
    {
        // at_ does not pass the end, so the subtraction cannot wrap round.
        if (bytes_.size() - at_ < 8) return ok_ = false;
        n = 0;
        for (int i = 0; i < 8; ++i) n |= uint64_t(bytes_[at_++]) << (8 * i);
        return true;
    }
    bool Get(std::string& s)
    {
        uint64_t n = 0;
        // The length is compared with what is left, not added to at_, because a damaged, huge n
        // could overflow the sum and slip through.
        if (!Get(n) || n > bytes_.size() - at_) return ok_ = false;
        s.assign(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n));
        at_ += size_t(n);
        return true;
    }
    bool Get(std::vector<uint8_t>& v)
    {
        uint64_t n = 0;
        if (!Get(n) || n > bytes_.size() - at_) return ok_ = false;
        v.assign(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n));
        at_ += size_t(n);
        return true;
    }
    bool Get(double& d)
    {
        uint64_t bits = 0;
        if (!Get(bits)) return false;
        std::memcpy(&d, &bits, sizeof d);
        return true;
    }
    // Bytes left over count as damage too, since they mean that writer and reader disagree about
    // the layout.
    bool Ok() const { return ok_ && at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::vector<uint8_t> PackScene(const SourceScene& scene)
{
    std::vector<uint8_t> model, out;
    std::string error;
    // The model travels as a binary .X, which spares a second format for frames, meshes and keys.
    // The reason for a failure is dropped here; the caller sees only the empty result.
    if (!xwriter::Write(scene.model, xwriter::Encoding::Binary, model, error)) return out;
    Put(out, model);
    Put(out, uint64_t(scene.sets.size()));
    for (const SourceSet& s : scene.sets) {
        Put(out, s.name);
        Put(out, s.ticksPerSecond);
        // Casts like this one are needed: a bool or size_t could convert to uint64_t or double
        // equally well, and the call to Put would be ambiguous.
        Put(out, uint64_t(s.rateGiven));
        Put(out, s.firstKey);
        Put(out, s.lastKey);
        Put(out, uint64_t(s.keys));
    }
    Put(out, uint64_t(scene.textures.size()));
    for (const SourceTexture& t : scene.textures) {
        Put(out, t.written);
        Put(out, t.embedded);
        Put(out, t.embeddedName);
    }
    Put(out, uint64_t(scene.notes.size()));
    for (const std::string& note : scene.notes) Put(out, note);
    return out;
}

// Mirrors PackScene field by field. The bytes carry no tags, so a field added or moved there must
// change here in the same way.
bool UnpackScene(const std::vector<uint8_t>& bytes, SourceScene& scene, std::string& error)
{
    Unpacker in(bytes);
    std::vector<uint8_t> model;
    uint64_t count = 0;
    scene = SourceScene();
    in.Get(model);
    if (in.Get(count))
        for (uint64_t i = 0; i < count && in.Get(scene.sets.emplace_back().name); ++i) {
            SourceSet& s = scene.sets.back();
            uint64_t given = 0, keys = 0;
            // The comma operator evaluates left to right, which keeps these reads in the order
            // they were written.
            in.Get(s.ticksPerSecond), in.Get(given), in.Get(s.firstKey), in.Get(s.lastKey), in.Get(keys);
            s.rateGiven = given != 0;
            s.keys = size_t(keys);
        }
    if (in.Get(count))
        for (uint64_t i = 0; i < count && in.Get(scene.textures.emplace_back().written); ++i)
            in.Get(scene.textures.back().embedded), in.Get(scene.textures.back().embeddedName);
    if (in.Get(count))
        for (uint64_t i = 0; i < count && in.Get(scene.notes.emplace_back()); ++i) {
        }
    // One check covers all the reads above, and the model's bytes are parsed only once the layout
    // around them has proved whole.
    if (!in.Ok()) {
        error = "the imported scene came back from Assimp's process damaged";
        return false;
    }
    if (!xfile::ReadBuffer(model.data(), model.size(), "the imported model", scene.model, error)) return false;
    if (scene.sets.size() != scene.model.animationSets.size()) {
        error = "the imported scene came back from Assimp's process damaged";
        return false;
    }
    return true;
}

}  // namespace character_model
