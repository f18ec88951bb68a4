// model_compare.cpp: see model_compare.h.
#include "model_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace support {
namespace {

// Walks two model descriptions side by side and records each difference as a gtest failure that
// says where it is. ExpectSameModel goes through frames, meshes and animation sets in that order
// and hands each pair to a helper. List sizes are asserted before the lists are indexed together.
// A failed ASSERT leaves only the function it stands in, so a helper that stops early does not
// keep its caller from going on to the next item.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Goes element by element so that the message can name the row and column. Because bits are
// compared, 0.0 against -0.0 fails here although == would accept it.
void ExpectMatrix(const Matrix& a, const Matrix& b, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(SameBits(a.m[r][c], b.m[r][c]))
                << what << " [" << r << "][" << c << "]: " << a.m[r][c] << " against " << b.m[r][c];
}

// Keys of one kind (time and value, all 4-byte fields), key by key.
template <typename Key>
void ExpectKeys(const std::vector<Key>& a, const std::vector<Key>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        // The bit comparison below covers the time as well, so a wrong time fails twice; this
        // check is the one that prints both times.
        EXPECT_EQ(a[i].time, b[i].time) << what << " key " << i;
        EXPECT_TRUE(SameBits(a[i], b[i])) << what << " key " << i;
    }
}

void ExpectMesh(const xfile::Mesh& a, const xfile::Mesh& b, ModelFields fields)
{
    const std::string what = "mesh " + a.name;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.frame, b.frame) << what;
    EXPECT_TRUE(SameBytes(a.positions, b.positions)) << what;
    EXPECT_TRUE(SameBytes(a.normals, b.normals)) << what;
    EXPECT_TRUE(SameBytes(a.uvs, b.uvs)) << what;
    EXPECT_TRUE(SameBytes(a.colors, b.colors)) << what;
    EXPECT_EQ(a.indices, b.indices) << what;
    std::vector<uint32_t> materials = a.triangleMaterial;
    // Only a, the wanted side, is filled in, so swapping the arguments changes the result. With 12
    // indices and no list, a gets 12 / 3 = 4 zeros, which b must then state. With All, an empty
    // list matches only an empty list.
    if (fields == ModelFields::Written && materials.empty()) materials.assign(a.indices.size() / 3, 0);
    EXPECT_EQ(materials, b.triangleMaterial) << what;
    // A different material count ends this mesh here: its bones and derived fields are then not
    // compared.
    ASSERT_EQ(a.materials.size(), b.materials.size()) << what;
    for (size_t k = 0; k < a.materials.size(); ++k) {
        const xfile::Material& x = a.materials[k];
        const xfile::Material& y = b.materials[k];
        const std::string material = what + " material " + std::to_string(k);
        EXPECT_TRUE(SameBits(x.diffuse, y.diffuse)) << material;
        EXPECT_TRUE(SameBits(x.power, y.power)) << material;
        EXPECT_TRUE(SameBits(x.specular, y.specular)) << material;
        EXPECT_TRUE(SameBits(x.emissive, y.emissive)) << material;
        EXPECT_EQ(x.texture, y.texture) << material;
    }
    ASSERT_EQ(a.bones.size(), b.bones.size()) << what;
    for (size_t k = 0; k < a.bones.size(); ++k) {
        const std::string bone = what + " bone " + a.bones[k].frameName;
        EXPECT_EQ(a.bones[k].frameName, b.bones[k].frameName) << what;
        EXPECT_EQ(a.bones[k].frame, b.bones[k].frame) << bone;
        EXPECT_EQ(a.bones[k].vertices, b.bones[k].vertices) << bone;
        EXPECT_TRUE(SameBytes(a.bones[k].weights, b.bones[k].weights)) << bone;
        ExpectMatrix(a.bones[k].offset, b.bones[k].offset, bone + " offset");
    }
    if (fields == ModelFields::All) {
        EXPECT_EQ(a.originalVertex, b.originalVertex) << what;
        EXPECT_EQ(a.triangleFace, b.triangleFace) << what;
        EXPECT_EQ(a.influenceBones, b.influenceBones) << what;
        EXPECT_TRUE(SameBytes(a.influenceWeights, b.influenceWeights)) << what;
    }
}

void ExpectAnimationSet(const xfile::AnimationSet& a, const xfile::AnimationSet& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_TRUE(SameBits(a.length, b.length)) << a.name << ": length " << a.length << " against " << b.length;
    ASSERT_EQ(a.channels.size(), b.channels.size()) << a.name;
    for (size_t k = 0; k < a.channels.size(); ++k) {
        // Channels are paired by position, so the same channels in another order count as
        // different.
        const xfile::Channel& x = a.channels[k];
        const xfile::Channel& y = b.channels[k];
        const std::string what = a.name + " channel " + std::to_string(k);
        EXPECT_EQ(x.frame, y.frame) << what;
        ExpectKeys(x.rotations, y.rotations, what + " rotations");
        ExpectKeys(x.scales, y.scales, what + " scales");
        ExpectKeys(x.positions, y.positions, what + " positions");
        ExpectKeys(x.matrices, y.matrices, what + " matrices");
        EXPECT_EQ(x.open, y.open) << what;
        EXPECT_EQ(x.linearPositions, y.linearPositions) << what;
    }
}

}  // namespace

// Pass the description first and what was read second: with Written, a missing material list is
// allowed for in want alone. A different number of frames, meshes or animation sets returns at
// once, so the parts after it go unreported until the count is right.
void ExpectSameModel(const xfile::ModelData& want, const xfile::ModelData& got, ModelFields fields)
{
    ASSERT_EQ(want.frames.size(), got.frames.size());
    for (size_t i = 0; i < want.frames.size(); ++i) {
        EXPECT_EQ(want.frames[i].name, got.frames[i].name) << "frame " << i;
        EXPECT_EQ(want.frames[i].parent, got.frames[i].parent) << "frame " << i;
        ExpectMatrix(want.frames[i].local, got.frames[i].local, "frame " + std::to_string(i));
    }
    ASSERT_EQ(want.meshes.size(), got.meshes.size());
    for (size_t i = 0; i < want.meshes.size(); ++i) ExpectMesh(want.meshes[i], got.meshes[i], fields);
    ASSERT_EQ(want.animationSets.size(), got.animationSets.size());
    for (size_t i = 0; i < want.animationSets.size(); ++i) ExpectAnimationSet(want.animationSets[i], got.animationSets[i]);
    EXPECT_EQ(want.ticksPerSecond, got.ticksPerSecond);
    EXPECT_EQ(want.ticksPerSecondGiven, got.ticksPerSecondGiven);
    if (fields == ModelFields::All) {
        EXPECT_EQ(want.warnings, got.warnings);
    }
}

}  // namespace support
