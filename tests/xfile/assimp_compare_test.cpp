// Every .X sample of Debian's assimp-testmodels, read by our reader and by
// Assimp, compared where the two describe the same thing.
//
// Assimp's result is brought back to the file's terms: it converts to
// right-handed on import, ConvertToLeftHanded undoes that (mirroring and
// winding twice cancel out); its matrices are column-vector, so transposed;
// its quaternions are the conjugate (up to sign) of the file's.
// What is not comparable: Assimp drops empty AnimationSets (we keep them and
// match sets by name); it splits a mesh into one mesh per material and
// gives every face corner its own vertex (we compare corner by corner,
// faces grouped by material the way it groups them); it decomposes matrix
// keys (we rebuild them and compare the ones that are not mirrored, which
// it cannot represent).
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "xfile/xfile_reader.h"

namespace {

std::vector<std::string> SampleFiles()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(ASSIMP_SAMPLES)) {
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            // The folder also holds textures and text sources of the samples.
            bool image = n.size() > 4 && (n.substr(n.size() - 4) == ".tga" || n.substr(n.size() - 4) == ".png");
            bool source = n.size() > 4 && n.substr(n.size() - 4) == ".txt";
            if (n[0] != '.' && !image && !source) names.push_back(n);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Samples that are damaged on purpose (a regression file for a tokenizer
// overrun): both readers must refuse them.
bool Damaged(const std::string& name) { return name == "OV_GetNextToken"; }

Matrix Transposed(const aiMatrix4x4& a)
{
    Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = a[c][r];
    return m;
}

void ExpectNear(const Matrix& a, const Matrix& b, float tolerance, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(a.m[r][c], b.m[r][c], tolerance) << what << " element " << r << "," << c;
}

// Row-vector local matrix S * R * T from a scale, a file-order quaternion
// and a translation (the rule the format gives for building keys).
Matrix Compose(const aiVector3D& s, float w, float x, float y, float z, const aiVector3D& t)
{
    float n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n, x /= n, y /= n, z /= n;
    float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                     {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                     {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    float sc[3] = {s.x, s.y, s.z};
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j] * sc[i];
    m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z, m.m[3][3] = 1;
    return m;
}

float Determinant3(const Matrix& m)
{
    const auto& a = m.m;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Our faces as corner lists (final vertex indices), rebuilt from the fan.
std::vector<std::vector<uint32_t>> Polygons(const xfile::Mesh& mesh)
{
    std::vector<std::vector<uint32_t>> faces;
    for (size_t t = 0; t < mesh.triangleFace.size(); ++t) {
        uint32_t f = mesh.triangleFace[t];
        if (faces.size() <= f) faces.resize(f + 1);
        if (faces[f].empty())
            faces[f] = {mesh.indices[t * 3], mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]};
        else
            faces[f].push_back(mesh.indices[t * 3 + 2]);
    }
    return faces;
}

uint32_t FaceMaterial(const xfile::Mesh& mesh, size_t face)
{
    for (size_t t = 0; t < mesh.triangleFace.size(); ++t)
        if (mesh.triangleFace[t] == face) return mesh.triangleMaterial[t];
    return 0;
}

class AssimpSample : public ::testing::TestWithParam<std::string> {};

TEST_P(AssimpSample, MatchesAssimp)
{
    const std::string path = std::string(ASSIMP_SAMPLES) + "/" + GetParam();
    xfile::ModelData model;
    std::string error;
    bool ours = xfile::ReadFile(path, model, error);

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_ConvertToLeftHanded);
    if (Damaged(GetParam())) {
        EXPECT_FALSE(ours);
        EXPECT_EQ(scene, nullptr);
        EXPECT_NE(error.find(path + ": byte "), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(ours) << error;
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();

    // Frame tree: names, parents, local matrices. Assimp adds a nameless root
    // above several top-level frames.
    std::map<std::string, int> frameOf;
    for (size_t i = 0; i < model.frames.size(); ++i) frameOf.emplace(model.frames[i].name, static_cast<int>(i));
    size_t assimpNodes = 0;
    std::vector<const aiNode*> stack{scene->mRootNode};
    while (!stack.empty()) {
        const aiNode* node = stack.back();
        stack.pop_back();
        for (unsigned i = 0; i < node->mNumChildren; ++i) stack.push_back(node->mChildren[i]);
        auto found = frameOf.find(node->mName.C_Str());
        if (found == frameOf.end()) {
            EXPECT_EQ(node, scene->mRootNode) << "Assimp node '" << node->mName.C_Str() << "' is not a frame";
            continue;
        }
        ++assimpNodes;
        const xfile::Frame& frame = model.frames[static_cast<size_t>(found->second)];
        ExpectNear(frame.local, Transposed(node->mTransformation), 1e-5f, "frame " + frame.name);
        std::string parentName = frame.parent < 0 ? "" : model.frames[static_cast<size_t>(frame.parent)].name;
        std::string assimpParent = node->mParent && frameOf.count(node->mParent->mName.C_Str())
                                       ? node->mParent->mName.C_Str()
                                       : "";
        EXPECT_EQ(parentName, assimpParent) << "parent of " << frame.name;
    }
    EXPECT_EQ(assimpNodes, model.frames.size());

    // Meshes, corner by corner: Assimp's meshes on a node are ours on that
    // frame, split by material in material order.
    std::map<std::string, std::vector<const xfile::Mesh*>> meshesOn;
    for (const xfile::Mesh& mesh : model.meshes)
        meshesOn[mesh.frame < 0 ? std::string() : model.frames[static_cast<size_t>(mesh.frame)].name].push_back(&mesh);
    size_t comparedFaces = 0;
    for (auto& [frameName, meshes] : meshesOn) {
        const aiNode* node = frameName.empty() ? scene->mRootNode : scene->mRootNode->FindNode(frameName.c_str());
        ASSERT_NE(node, nullptr) << frameName;
        struct Corner { const xfile::Mesh* mesh; uint32_t vertex; };
        std::vector<std::vector<Corner>> ourFaces;
        std::vector<const xfile::Material*> ourMaterials;
        for (const xfile::Mesh* mesh : meshes) {
            auto polygons = Polygons(*mesh);
            size_t nMaterials = std::max<size_t>(1, mesh->materials.size());
            for (uint32_t m = 0; m < nMaterials; ++m)
                for (size_t f = 0; f < polygons.size(); ++f) {
                    if (FaceMaterial(*mesh, f) != m) continue;
                    std::vector<Corner> corners;
                    for (uint32_t v : polygons[f]) corners.push_back({mesh, v});
                    ourFaces.push_back(corners);
                    ourMaterials.push_back(mesh->materials.empty() ? nullptr : &mesh->materials[m]);
                }
        }
        size_t face = 0;
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* am = scene->mMeshes[node->mMeshes[k]];
            // Bone weights per Assimp vertex, by bone name.
            std::vector<std::map<std::string, float>> aiWeights(am->mNumVertices);
            for (unsigned b = 0; b < am->mNumBones; ++b)
                for (unsigned w = 0; w < am->mBones[b]->mNumWeights; ++w)
                    aiWeights[am->mBones[b]->mWeights[w].mVertexId][am->mBones[b]->mName.C_Str()] +=
                        am->mBones[b]->mWeights[w].mWeight;
            for (unsigned f = 0; f < am->mNumFaces; ++f, ++face) {
                ASSERT_LT(face, ourFaces.size()) << "Assimp has more faces on " << frameName;
                const aiFace& af = am->mFaces[f];
                const auto& corners = ourFaces[face];
                ASSERT_EQ(af.mNumIndices, corners.size()) << "face " << face << " on " << frameName;
                if (ourMaterials[face]) {
                    aiColor4D diffuse;
                    scene->mMaterials[am->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
                    EXPECT_NEAR(diffuse.r, ourMaterials[face]->diffuse[0], 1e-6f);
                    EXPECT_NEAR(diffuse.g, ourMaterials[face]->diffuse[1], 1e-6f);
                    EXPECT_NEAR(diffuse.b, ourMaterials[face]->diffuse[2], 1e-6f);
                }
                for (unsigned c = 0; c < af.mNumIndices; ++c) {
                    const xfile::Mesh& mesh = *corners[c].mesh;
                    uint32_t v = corners[c].vertex, a = af.mIndices[c];
                    const Vec3& p = mesh.positions[v];
                    ASSERT_NEAR(p.x, am->mVertices[a].x, 1e-5f);
                    ASSERT_NEAR(p.y, am->mVertices[a].y, 1e-5f);
                    ASSERT_NEAR(p.z, am->mVertices[a].z, 1e-5f);
                    if (!mesh.normals.empty() && am->HasNormals()) {
                        ASSERT_NEAR(mesh.normals[v].x, am->mNormals[a].x, 1e-5f);
                        ASSERT_NEAR(mesh.normals[v].y, am->mNormals[a].y, 1e-5f);
                        ASSERT_NEAR(mesh.normals[v].z, am->mNormals[a].z, 1e-5f);
                    }
                    ASSERT_EQ(mesh.uvs.empty(), !am->HasTextureCoords(0));
                    if (!mesh.uvs.empty()) {
                        ASSERT_NEAR(mesh.uvs[v * 2], am->mTextureCoords[0][a].x, 1e-5f);
                        ASSERT_NEAR(mesh.uvs[v * 2 + 1], am->mTextureCoords[0][a].y, 1e-5f);
                    }
                    if (!mesh.colors.empty() && am->HasVertexColors(0)) {
                        for (int i = 0; i < 4; ++i) ASSERT_NEAR(mesh.colors[v * 4 + i], (&am->mColors[0][a].r)[i], 1e-5f);
                    }
                    // Skin weights of the file vertex this corner came from.
                    std::map<std::string, float> ourWeights;
                    for (const xfile::SkinBone& bone : mesh.bones)
                        for (size_t i = 0; i < bone.vertices.size(); ++i)
                            if (bone.vertices[i] == mesh.originalVertex[v]) ourWeights[bone.frameName] += bone.weights[i];
                    // (Assimp leaves zero weights out.)
                    for (auto it = ourWeights.begin(); it != ourWeights.end();)
                        it = it->second == 0 ? ourWeights.erase(it) : std::next(it);
                    ASSERT_EQ(ourWeights.size(), aiWeights[a].size()) << "corner " << c << " of face " << face;
                    for (auto& [bone, w] : ourWeights) ASSERT_NEAR(w, aiWeights[a][bone], 1e-6f) << bone;
                }
                ++comparedFaces;
            }
            // Bone offset matrices.
            for (unsigned b = 0; b < am->mNumBones; ++b) {
                const xfile::SkinBone* bone = nullptr;
                for (const xfile::Mesh* mesh : meshes)
                    for (const xfile::SkinBone& sb : mesh->bones)
                        if (sb.frameName == am->mBones[b]->mName.C_Str()) bone = &sb;
                ASSERT_NE(bone, nullptr) << am->mBones[b]->mName.C_Str();
                ExpectNear(bone->offset, Transposed(am->mBones[b]->mOffsetMatrix), 1e-5f, bone->frameName);
            }
        }
        EXPECT_EQ(face, ourFaces.size()) << "faces on " << frameName;
    }
    size_t ourFaceCount = 0;
    for (const xfile::Mesh& mesh : model.meshes) ourFaceCount += Polygons(mesh).size();
    EXPECT_EQ(comparedFaces, ourFaceCount);

    // Animation: Assimp's sets are our non-empty ones, by name.
    size_t nonEmpty = 0;
    for (const xfile::AnimationSet& set : model.animationSets) nonEmpty += !set.channels.empty();
    EXPECT_EQ(scene->mNumAnimations, nonEmpty);
    if (scene->mNumAnimations) {
        EXPECT_DOUBLE_EQ(scene->mAnimations[0]->mTicksPerSecond, model.ticksPerSecond);
    }
    for (unsigned i = 0; i < scene->mNumAnimations; ++i) {
        const aiAnimation* anim = scene->mAnimations[i];
        const xfile::AnimationSet* set = nullptr;
        for (const xfile::AnimationSet& s : model.animationSets)
            if (s.name == anim->mName.C_Str()) set = &s;
        ASSERT_NE(set, nullptr) << anim->mName.C_Str();
        EXPECT_FLOAT_EQ(set->length, static_cast<float>(anim->mDuration)) << set->name;
        ASSERT_EQ(set->channels.size(), anim->mNumChannels) << set->name;
        for (unsigned c = 0; c < anim->mNumChannels; ++c) {
            const aiNodeAnim* track = anim->mChannels[c];
            const xfile::Channel& ch = set->channels[c];
            ASSERT_EQ(model.frames[static_cast<size_t>(ch.frame)].name, track->mNodeName.C_Str());
            if (!ch.matrices.empty()) {
                ASSERT_EQ(track->mNumRotationKeys, ch.matrices.size());
                for (size_t k = 0; k < ch.matrices.size(); ++k) {
                    EXPECT_EQ(ch.matrices[k].time, track->mRotationKeys[k].mTime);
                    if (Determinant3(ch.matrices[k].value) <= 0) continue;  // mirrored: Assimp cannot decompose
                    const aiQuaternion& q = track->mRotationKeys[k].mValue;
                    Matrix rebuilt = Compose(track->mScalingKeys[k].mValue, q.w, -q.x, -q.y, -q.z,
                                             track->mPositionKeys[k].mValue);
                    ExpectNear(ch.matrices[k].value, rebuilt, 1e-3f, set->name + " matrix key");
                }
                continue;
            }
            ASSERT_EQ(track->mNumPositionKeys, ch.positions.size());
            for (size_t k = 0; k < ch.positions.size(); ++k) {
                EXPECT_EQ(ch.positions[k].time, track->mPositionKeys[k].mTime);
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(ch.positions[k].value[j], (&track->mPositionKeys[k].mValue.x)[j], 1e-5f);
            }
            ASSERT_EQ(track->mNumScalingKeys, ch.scales.size());
            for (size_t k = 0; k < ch.scales.size(); ++k) {
                EXPECT_EQ(ch.scales[k].time, track->mScalingKeys[k].mTime);
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(ch.scales[k].value[j], (&track->mScalingKeys[k].mValue.x)[j], 1e-5f);
            }
            ASSERT_EQ(track->mNumRotationKeys, ch.rotations.size());
            for (size_t k = 0; k < ch.rotations.size(); ++k) {
                const xfile::RotationKey& key = ch.rotations[k];
                const aiQuaternion& q = track->mRotationKeys[k].mValue;
                EXPECT_EQ(key.time, track->mRotationKeys[k].mTime);
                // Assimp holds the conjugate, possibly negated (the same rotation).
                float sign = (key.w * q.w - key.x * q.x - key.y * q.y - key.z * q.z) < 0 ? -1.0f : 1.0f;
                EXPECT_NEAR(key.w, sign * q.w, 1e-5f);
                EXPECT_NEAR(key.x, -sign * q.x, 1e-5f);
                EXPECT_NEAR(key.y, -sign * q.y, 1e-5f);
                EXPECT_NEAR(key.z, -sign * q.z, 1e-5f);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, AssimpSample, ::testing::ValuesIn(SampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The one-key bind set of a real skinned file repeats every frame matrix:
// its keys, built with the format's rule (R of the quaternion as stored,
// row i scaled by scale i, translation in the last row), must rebuild each
// FrameTransformMatrix. This pins down the quaternion convention.
TEST(AssimpSampleConventions, BindSetKeysRebuildTheFrameMatrices)
{
    xfile::ModelData model;
    std::string error;
    ASSERT_TRUE(xfile::ReadFile(std::string(ASSIMP_SAMPLES) + "/Testwuson.X", model, error)) << error;
    const xfile::AnimationSet* bind = nullptr;
    for (const xfile::AnimationSet& set : model.animationSets)
        if (set.name == "Wuson_Bind") bind = &set;
    ASSERT_NE(bind, nullptr);
    ASSERT_EQ(bind->channels.size(), model.frames.size());
    for (const xfile::Channel& ch : bind->channels) {
        ASSERT_EQ(ch.rotations.size(), 1u);
        ASSERT_EQ(ch.scales.size(), 1u);
        ASSERT_EQ(ch.positions.size(), 1u);
        const xfile::RotationKey& q = ch.rotations[0];
        const float* s = ch.scales[0].value;
        const float* t = ch.positions[0].value;
        Matrix rebuilt = Compose(aiVector3D(s[0], s[1], s[2]), q.w, q.x, q.y, q.z, aiVector3D(t[0], t[1], t[2]));
        ExpectNear(rebuilt, model.frames[static_cast<size_t>(ch.frame)].local, 1e-5f,
                   model.frames[static_cast<size_t>(ch.frame)].name);
    }
}

}  // namespace
