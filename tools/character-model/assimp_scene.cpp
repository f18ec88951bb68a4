// assimp_scene.cpp: Assimp's scene graph copied into ModelData's shapes.
#include "assimp_scene.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace character_model {

namespace {

// Assimp's matrices are column-vector (translation in the last column);
// ModelData's are row-vector: the same numbers, transposed.
Matrix RowVector(const aiMatrix4x4& a)
{
    const float c[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                           {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = c[k][r];
    return m;
}

// A .X name: one run of the characters a .X reader takes as a name, not all
// digits, unique in the file (bones and animations refer to frames by name).
class Names {
public:
    std::string Frame(const std::string& source)
    {
        std::string name;
        for (char c : source) {
            const unsigned char u = static_cast<unsigned char>(c);
            name += u <= ' ' || u == 127 || std::strchr("{}[]();,<>\"#/", c) ? '_' : c;
        }
        if (name.empty()) name = "frame";
        char* end = nullptr;
        std::strtod(name.c_str(), &end);
        if (*end == '\0') name = "_" + name;  // would read as a number
        std::string unique = name;
        for (int n = 2; !used_.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
        return unique;
    }

private:
    std::set<std::string> used_;
};

struct Builder {
    const aiScene* scene = nullptr;
    SourceScene* out = nullptr;
    Names names;
    std::map<std::string, int> frameOfName;  // source node name -> frame (the first of that name, as Assimp finds bones)
    std::map<const aiNode*, int> frameOfNode;

    void AddNode(const aiNode* node, int parent)
    {
        xfile::ModelData& model = out->model;
        const int index = int(model.frames.size());
        xfile::Frame frame;
        frame.name = names.Frame(node->mName.C_Str());
        frame.parent = parent;
        frame.local = RowVector(node->mTransformation);
        model.frames.push_back(frame);
        frameOfName.emplace(node->mName.C_Str(), index);
        frameOfNode.emplace(node, index);
        for (unsigned i = 0; i < node->mNumChildren; ++i) AddNode(node->mChildren[i], index);
    }

    void AddMeshes(const aiNode* node)
    {
        const int frame = frameOfNode.at(node);
        for (unsigned i = 0; i < node->mNumMeshes; ++i) AddMesh(scene->mMeshes[node->mMeshes[i]], frame);
        for (unsigned i = 0; i < node->mNumChildren; ++i) AddMeshes(node->mChildren[i]);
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
            mesh.originalVertex.push_back(v);
            if (source->mNormals) {
                const aiVector3D& q = source->mNormals[v];
                mesh.normals.push_back({q.x, q.y, q.z});
            }
            if (source->mTextureCoords[0]) {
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
            if (face.mNumIndices != 3) {
                ++skipped;  // points and lines draw nothing
                continue;
            }
            mesh.triangleFace.push_back(uint32_t(mesh.indices.size() / 3));
            for (int k = 0; k < 3; ++k) mesh.indices.push_back(face.mIndices[k]);
            mesh.triangleMaterial.push_back(0);
        }
        if (skipped)
            out->notes.push_back("mesh \"" + mesh.name + "\": " + std::to_string(skipped) +
                                 " points or lines left out (only triangles are drawn)");

        mesh.materials.push_back(MaterialOf(scene->mMaterials[source->mMaterialIndex], int(model.meshes.size())));

        for (unsigned b = 0; b < source->mNumBones; ++b) {
            const aiBone* bone = source->mBones[b];
            xfile::SkinBone skin;
            auto found = frameOfName.find(bone->mName.C_Str());
            if (found == frameOfName.end()) {
                out->notes.push_back("mesh \"" + mesh.name + "\": bone \"" + bone->mName.C_Str() +
                                     "\" names no node; left out");
                continue;
            }
            skin.frame = found->second;
            skin.frameName = model.frames[size_t(skin.frame)].name;
            skin.offset = RowVector(bone->mOffsetMatrix);
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                if (bone->mWeights[w].mVertexId >= n) continue;
                skin.vertices.push_back(bone->mWeights[w].mVertexId);
                skin.weights.push_back(bone->mWeights[w].mWeight);
            }
            mesh.bones.push_back(skin);
        }
        model.meshes.push_back(mesh);
    }

    // The file's own name for an embedded image when it has one, else
    // "texture<N>.<its format>"; only characters safe in any file name.
    std::string EmbeddedName(const aiTexture& image, int index)
    {
        std::string name = image.mFilename.C_Str();
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        if (name.empty() || name.find('.') == std::string::npos) {
            std::string hint;
            for (const char* c = image.achFormatHint; *c && hint.size() < 8; ++c)
                if (std::isalnum(static_cast<unsigned char>(*c))) hint += *c;
            name = "texture" + std::to_string(index) + "." + (hint.empty() ? "png" : hint);
        }
        for (char& c : name)
            if (static_cast<unsigned char>(c) < ' ' || std::strchr("\\/:*?\"<>|", c)) c = '_';
        return name;
    }

    xfile::Material MaterialOf(const aiMaterial* source, int meshIndex)
    {
        xfile::Material m;
        aiColor4D color;
        if (source->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
            m.diffuse[0] = color.r, m.diffuse[1] = color.g, m.diffuse[2] = color.b, m.diffuse[3] = color.a;
        }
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
        if (source->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS ||
            source->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS) {
            SourceTexture texture;
            texture.mesh = meshIndex;
            texture.written = path.C_Str();
            const auto [image, index] = scene->GetEmbeddedTextureAndIndex(path.C_Str());
            if (image && image->mHeight == 0 && image->mWidth > 0) {  // a whole image file, mWidth bytes long
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image->pcData);
                texture.embedded.assign(bytes, bytes + image->mWidth);
                texture.embeddedName = EmbeddedName(*image, index);
            }
            out->textures.push_back(texture);
        }
        return m;
    }

    void AddAnimation(const aiAnimation* source)
    {
        xfile::ModelData& model = out->model;
        xfile::AnimationSet set;
        set.name = names.Frame(source->mName.length ? source->mName.C_Str() : "animation");
        out->animations.push_back(source->mName.C_Str());
        // Assimp's own default when a format gives no rate.
        const double ticksPerSecond = source->mTicksPerSecond > 0 ? source->mTicksPerSecond : 25.0;
        const double scale = ImportTicksPerSecond / ticksPerSecond;
        auto Tick = [&](double time) {
            const double t = std::round(time * scale);
            return uint32_t(t < 0 ? 0 : t > 4e9 ? 4e9 : t);
        };
        for (unsigned c = 0; c < source->mNumChannels; ++c) {
            const aiNodeAnim* anim = source->mChannels[c];
            auto found = frameOfName.find(anim->mNodeName.C_Str());
            if (found == frameOfName.end()) {
                out->notes.push_back("animation \"" + set.name + "\": channel for \"" + anim->mNodeName.C_Str() +
                                     "\", which names no node; left out");
                continue;
            }
            xfile::Channel channel;
            channel.frame = found->second;
            // Keys closer than a tick apart become one (the later), as .X times must increase.
            for (unsigned k = 0; k < anim->mNumRotationKeys; ++k) {
                const aiQuatKey& key = anim->mRotationKeys[k];
                // .X keeps the rotation whose column-vector matrix is the row-vector
                // frame matrix: the transpose of Assimp's, so the conjugate.
                xfile::RotationKey x{Tick(key.mTime), key.mValue.w, -key.mValue.x, -key.mValue.y, -key.mValue.z};
                if (!channel.rotations.empty() && channel.rotations.back().time >= x.time) channel.rotations.pop_back();
                if (channel.rotations.empty() || channel.rotations.back().time < x.time) channel.rotations.push_back(x);
            }
            auto AddVector = [&](std::vector<xfile::VectorKey>& keys, const aiVectorKey& key) {
                xfile::VectorKey x{Tick(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}};
                if (!keys.empty() && keys.back().time >= x.time) keys.pop_back();
                if (keys.empty() || keys.back().time < x.time) keys.push_back(x);
            };
            for (unsigned k = 0; k < anim->mNumScalingKeys; ++k) AddVector(channel.scales, anim->mScalingKeys[k]);
            for (unsigned k = 0; k < anim->mNumPositionKeys; ++k) AddVector(channel.positions, anim->mPositionKeys[k]);
            if (channel.rotations.empty() && channel.scales.empty() && channel.positions.empty()) continue;
            for (const auto& k : channel.rotations) set.length = std::fmax(set.length, float(k.time));
            for (const auto& k : channel.scales) set.length = std::fmax(set.length, float(k.time));
            for (const auto& k : channel.positions) set.length = std::fmax(set.length, float(k.time));
            set.channels.push_back(channel);
        }
        if (source->mNumMorphMeshChannels || source->mNumMeshChannels)
            out->notes.push_back("animation \"" + set.name + "\": its morph or mesh channels left out (.X has none)");
        model.animationSets.push_back(set);
    }
};

}  // namespace

bool ReadSourceScene(const std::string& path, SourceScene& scene, std::string& error)
{
    Assimp::Importer importer;
    // Pivots folded into their nodes: fewer helper frames between bones.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);  // what the demo's skinning takes
    const aiScene* source = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights |
                  aiProcess_JoinIdenticalVertices | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (!source || !source->mRootNode) {
        error = path + ": " + importer.GetErrorString();
        return false;
    }
    scene = SourceScene();
    Builder builder;
    builder.scene = source;
    builder.out = &scene;
    builder.AddNode(source->mRootNode, -1);
    builder.AddMeshes(source->mRootNode);
    for (unsigned a = 0; a < source->mNumAnimations; ++a) builder.AddAnimation(source->mAnimations[a]);
    scene.model.ticksPerSecond = ImportTicksPerSecond;
    scene.model.ticksPerSecondGiven = true;
    if (scene.model.meshes.empty()) {
        error = path + ": no meshes to draw";
        return false;
    }
    return true;
}

}  // namespace character_model
