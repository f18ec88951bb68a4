// The bundled character as the build writes it beside the demo: what the
// program relies on (frame names, five sets, a front along -Z), what makes it
// look right (a face in front, a front that differs from the back, smooth
// outward normals, at most four weights a vertex), and the run posed by the
// model system as the program poses it: a planted foot goes back exactly as
// fast as the program moves the character, and every set loops seamlessly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Platform.h"
#include "models/model_system.h"
#include "xfile/xfile_reader.h"

namespace {

const std::string BundledFile = BUNDLED_CHARACTER;
const std::string GeneratorProgram = CHARACTER_GENERATOR;
constexpr float TicksPerFrame = 200;
constexpr int RunSet = 1, StandSet = 4;

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class BundledCharacter : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        model_ = new xfile::ModelData;
        std::string error;
        loaded_ = xfile::ReadFile(BundledFile, *model_, error);
        if (!loaded_) std::fprintf(stderr, "%s\n", error.c_str());
    }
    static void TearDownTestSuite() { delete model_; }
    void SetUp() override { ASSERT_TRUE(loaded_) << BundledFile; }
    const xfile::ModelData& Model() const { return *model_; }
    const xfile::Mesh& Body() const { return model_->meshes[0]; }

    static xfile::ModelData* model_;
    static bool loaded_;
};
xfile::ModelData* BundledCharacter::model_ = nullptr;
bool BundledCharacter::loaded_ = false;

int FrameIndex(const xfile::ModelData& m, const std::string& name)
{
    for (size_t i = 0; i < m.frames.size(); ++i)
        if (m.frames[i].name == name) return static_cast<int>(i);
    return -1;
}

TEST_F(BundledCharacter, SkeletonHangsFromBasePoint)
{
    const char* expected[] = {"BasePoint", "Hips", "Spine", "Chest", "Neck", "Head",
                              "LeftUpperArm", "LeftForearm", "LeftHand", "RightUpperArm", "RightForearm",
                              "RightHand", "LeftThigh", "LeftShin", "LeftFoot", "RightThigh", "RightShin",
                              "RightFoot"};
    ASSERT_EQ(Model().frames.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Model().frames[i].name, expected[i]);
    EXPECT_EQ(Model().frames[0].parent, -1);
    EXPECT_EQ(Model().frames[1].parent, 0);
    for (size_t i = 1; i < Model().frames.size(); ++i) EXPECT_GE(Model().frames[i].parent, 0) << "one root only";
    // The left side is the character's left: +X, the viewer's right when it faces the camera.
    EXPECT_GT(Model().frames[FrameIndex(Model(), "LeftUpperArm")].local.m[3][0], 0);
}

TEST_F(BundledCharacter, FiveLoopingSetsAtTheProgramsClock)
{
    EXPECT_EQ(Model().ticksPerSecond, 12000u);  // 200 ticks per sixtieth of a second
    EXPECT_TRUE(Model().ticksPerSecondGiven);
    const struct {
        const char* name;
        float length;
    } sets[] = {{"Walk", 12800}, {"Run", 8000}, {"Jump", 16800}, {"Wave", 24000}, {"Stand", 48000}};
    ASSERT_EQ(Model().animationSets.size(), std::size(sets));
    for (size_t i = 0; i < std::size(sets); ++i) {
        const xfile::AnimationSet& set = Model().animationSets[i];
        EXPECT_EQ(set.name, sets[i].name);
        EXPECT_EQ(set.length, sets[i].length) << set.name;
        EXPECT_EQ(std::fmod(set.length, TicksPerFrame), 0.0f) << set.name << ": a whole number of frames";
        EXPECT_EQ(set.channels.size(), Model().frames.size()) << set.name << ": every frame animated";
    }
    EXPECT_GT(Model().animationSets[StandSet].length, TicksPerFrame);
}

TEST_F(BundledCharacter, BodyIsAboutEightHundredTallOnTheGround)
{
    ASSERT_EQ(Model().meshes.size(), 1u);
    float low = 1e9f, high = -1e9f;
    for (const Vec3& p : Body().positions) low = std::min(low, p.y), high = std::max(high, p.y);
    EXPECT_EQ(low, 0.0f);
    EXPECT_NEAR(high, 800, 30);
    const size_t triangles = Body().indices.size() / 3;
    EXPECT_GE(triangles, 2000u);
    EXPECT_LE(triangles, 12000u);
}

TEST_F(BundledCharacter, NoseIsTheFrontmostPointAlongMinusZ)
{
    size_t front = 0;
    for (size_t i = 0; i < Body().positions.size(); ++i)
        if (Body().positions[i].z < Body().positions[front].z) front = i;
    const Vec3 nose = Body().positions[front];
    EXPECT_NEAR(nose.x, 0, 1);
    EXPECT_GT(nose.y, 650);  // on the face, not a shoe
    EXPECT_LT(nose.y, 760);
    EXPECT_LT(Body().normals[front].z, -0.9f) << "the tip's normal looks forward";
    // And two eyes beside it, above it.
    std::set<uint32_t> pupilSides;
    for (size_t t = 0; t < Body().triangleMaterial.size(); ++t) {
        const xfile::Material& m = Body().materials[Body().triangleMaterial[t]];
        if (m.diffuse[0] + m.diffuse[1] + m.diffuse[2] > 0.5f) continue;  // pupils are the darkest
        const Vec3& p = Body().positions[Body().indices[3 * t]];
        EXPECT_GT(p.y, nose.y);
        EXPECT_LT(p.z, -40);
        pupilSides.insert(p.x > 0);
    }
    EXPECT_EQ(pupilSides.size(), 2u);
}

TEST_F(BundledCharacter, ChestFrontDiffersInColourFromTheBack)
{
    // The nearest triangle to the chest's front and to its back, at mid-chest.
    float frontZ = 1e9f, backZ = -1e9f;
    uint32_t frontMaterial = 0, backMaterial = 0;
    for (size_t t = 0; t < Body().indices.size() / 3; ++t) {
        Vec3 c{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = Body().positions[Body().indices[3 * t + k]];
            c.x += p.x / 3, c.y += p.y / 3, c.z += p.z / 3;
        }
        if (std::fabs(c.x) > 15 || c.y < 520 || c.y > 580) continue;
        if (c.z < frontZ) frontZ = c.z, frontMaterial = Body().triangleMaterial[t];
        if (c.z > backZ) backZ = c.z, backMaterial = Body().triangleMaterial[t];
    }
    const float* front = Body().materials[frontMaterial].diffuse;
    const float* back = Body().materials[backMaterial].diffuse;
    const float difference = std::fabs(front[0] - back[0]) + std::fabs(front[1] - back[1]) + std::fabs(front[2] - back[2]);
    EXPECT_GT(difference, 0.5f);
}

TEST_F(BundledCharacter, DistinctMaterialsForEachPart)
{
    std::set<std::vector<float>> colours;
    for (const xfile::Material& m : Body().materials)
        colours.insert({m.diffuse[0], m.diffuse[1], m.diffuse[2]});
    EXPECT_GE(colours.size(), 6u);  // skin, hair, shirt, trousers, shoes, eyes at least
    std::set<uint32_t> used(Body().triangleMaterial.begin(), Body().triangleMaterial.end());
    EXPECT_EQ(used.size(), Body().materials.size()) << "every material is used";
}

TEST_F(BundledCharacter, FacesTurnClockwiseOutwardWithSmoothNormals)
{
    // cross(v1 - v0, v2 - v0) points outward: it agrees with the vertex
    // normals, and the enclosed volume comes out positive.
    double volume = 0;
    size_t disagree = 0;
    const size_t triangles = Body().indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3& a = Body().positions[Body().indices[3 * t]];
        const Vec3& b = Body().positions[Body().indices[3 * t + 1]];
        const Vec3& c = Body().positions[Body().indices[3 * t + 2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        double dot = 0;
        for (int k = 0; k < 3; ++k) {
            const Vec3& n = Body().normals[Body().indices[3 * t + k]];
            dot += nx * n.x + ny * n.y + nz * n.z;
        }
        if (dot <= 0) ++disagree;
        volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
    EXPECT_EQ(disagree, 0u);
    EXPECT_GT(volume, 0);
    for (const Vec3& n : Body().normals) EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
    EXPECT_EQ(Body().normals.size(), Body().positions.size());
}

TEST_F(BundledCharacter, SmoothSkinWeightsOfAtMostFourBones)
{
    const xfile::Mesh& body = Body();
    ASSERT_TRUE(body.Skinned());
    EXPECT_EQ(body.bones.size(), Model().frames.size() - 1) << "every frame below BasePoint is a bone";
    std::vector<float> total(body.positions.size(), 0);
    std::vector<int> count(body.positions.size(), 0);
    size_t blended = 0;
    for (const xfile::SkinBone& bone : body.bones) {
        EXPECT_GE(bone.frame, 1) << bone.frameName;
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            total[bone.vertices[i]] += bone.weights[i];
            ++count[bone.vertices[i]];
            if (bone.weights[i] < 0.99f) ++blended;
        }
    }
    for (size_t v = 0; v < total.size(); ++v) {
        EXPECT_NEAR(total[v], 1.0f, 1e-5f) << "vertex " << v;
        EXPECT_GE(count[v], 1);
        EXPECT_LE(count[v], 4);
    }
    EXPECT_GT(blended, 200u) << "joints blend between bones instead of cutting";
}

TEST(CharacterGenerator, TwoRunsGiveTheSameBytesAsTheBuild)
{
    char pattern[] = "/tmp/character-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string first = dir + "/first.x", second = dir + "/second.x";
    ASSERT_EQ(std::system(("'" + GeneratorProgram + "' '" + first + "'").c_str()), 0);
    ASSERT_EQ(std::system(("'" + GeneratorProgram + "' '" + second + "'").c_str()), 0);
    const std::vector<char> a = Bytes(first), b = Bytes(second);
    EXPECT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == Bytes(BundledFile)) << "the build's DxChara.x is the generator's output";
    // Other encodings on request; a wrong one is refused with a reason.
    EXPECT_EQ(std::system(("'" + GeneratorProgram + "' '" + dir + "/packed.x' bzip").c_str()), 0);
    EXPECT_LT(Bytes(dir + "/packed.x").size(), a.size() / 4);
    EXPECT_NE(std::system(("'" + GeneratorProgram + "' '" + dir + "/bad.x' rle 2>/dev/null").c_str()), 0);
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove((dir + "/packed.x").c_str());
    rmdir(dir.c_str());
}

// ---- Posed by the model system, as the program poses it --------------------

class PosedCharacter : public testing::Test {
protected:
    void SetUp() override
    {
        model_ = LoadModel(BundledFile.c_str());
        ASSERT_GE(model_, 0);
        data_ = models::GetData(model_);
        ASSERT_NE(data_, nullptr);
    }
    void TearDown() override { models::ReleaseAll(); }

    // The program's start-up: stand at 0, pin BasePoint there.
    void PinLikeTheProgram()
    {
        const int stand = AttachAnimation(model_, StandSet, AnimationSourceSelf, true);
        ASSERT_GE(stand, 0);
        SetAnimationTime(model_, stand, 0);
        basePoint_ = FindFrame(model_, "BasePoint");
        ASSERT_GE(basePoint_, 0);
        const Matrix pinned = GetFrameLocalMatrix(model_, basePoint_);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(pinned.m[r][c], r == c ? 1.0f : 0.0f) << "stand at 0 is the origin";
        ASSERT_EQ(SetFrameUserMatrix(model_, basePoint_, pinned), 0);
        DetachAnimation(model_, stand);
    }

    // Where a rest-space point skinned rigidly by `bone` is now.
    Vec3 Skinned(const Vec3& p, const std::string& bone)
    {
        int count = 0;
        const Matrix* matrices = models::GetMeshMatrices(model_, 0, count);
        const std::vector<xfile::SkinBone>& bones = data_->meshes[0].bones;
        for (size_t b = 0; b < bones.size(); ++b) {
            if (bones[b].frameName != bone) continue;
            EXPECT_LT(b, size_t(count));
            const Matrix& m = matrices[b];
            return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                    p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                    p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
        }
        ADD_FAILURE() << "no bone " << bone;
        return {0, 0, 0};
    }

    std::vector<Matrix> MeshMatrices()
    {
        int count = 0;
        const Matrix* m = models::GetMeshMatrices(model_, 0, count);
        return std::vector<Matrix>(m, m + count);
    }

    int model_ = -1;
    int basePoint_ = -1;
    const xfile::ModelData* data_ = nullptr;
};

// The rest-space ankle of a foot (the foot bone's origin).
Vec3 RestAnkle(const xfile::ModelData& m, const std::string& foot)
{
    const xfile::SkinBone* bone = nullptr;
    for (const xfile::SkinBone& b : m.meshes[0].bones)
        if (b.frameName == foot) bone = &b;
    return {-bone->offset.m[3][0], -bone->offset.m[3][1], -bone->offset.m[3][2]};
}

TEST_F(PosedCharacter, PlantedFootGoesBackAsFastAsTheCharacterTravels)
{
    // Pinned, the character runs on the spot and the program moves it 10
    // units a frame toward its front (-Z): a foot on the ground must go back
    // (+Z) by just that much, or it would slide. Unpinned, the set's own
    // root motion carries the body instead, and the planted foot stands still.
    // The walk does the same at half the speed.
    const struct {
        int set;
        float length, speed;
        int minPlanted, maxPlanted;  // frames on the ground per stride
    } gaits[] = {{RunSet, 8000, 10, 10, 20}, {0, 12800, 5, 30, 42}};
    for (const auto& gait : gaits) {
        for (bool pinned : {true, false}) {
            SCOPED_TRACE(data_->animationSets[size_t(gait.set)].name + (pinned ? ", BasePoint pinned" : ", root motion"));
            if (pinned) PinLikeTheProgram();
            const int attachment = AttachAnimation(model_, gait.set, AnimationSourceSelf, true);
            ASSERT_GE(attachment, 0);
            const float length = GetAnimationTotalTime(model_, attachment);
            ASSERT_EQ(length, gait.length);
            for (const char* foot : {"LeftFoot", "RightFoot"}) {
                SCOPED_TRACE(foot);
                const Vec3 rest = RestAnkle(*data_, foot);
                const Vec3 sole = {rest.x, 0, rest.z - 30};  // under the ball of the foot
                std::vector<Vec3> ankles, soles;
                for (float t = 0; t <= length; t += TicksPerFrame) {
                    SetAnimationTime(model_, attachment, t);
                    ankles.push_back(Skinned(rest, foot));
                    soles.push_back(Skinned(sole, foot));
                }
                float lowest = 1e9f;
                for (const Vec3& a : ankles) lowest = std::min(lowest, a.y);
                EXPECT_NEAR(lowest, rest.y, 0.05f) << "the ankle comes down to its standing height";
                int planted = 0;
                for (size_t i = 0; i + 1 < ankles.size(); ++i) {
                    if (ankles[i].y > lowest + 0.05f || ankles[i + 1].y > lowest + 0.05f) continue;
                    ++planted;
                    const float expected = pinned ? gait.speed : 0.0f;
                    EXPECT_NEAR(ankles[i + 1].z - ankles[i].z, expected, 0.02f) << "frame " << i;
                    EXPECT_NEAR(ankles[i + 1].x - ankles[i].x, 0, 0.02f) << "frame " << i;
                    EXPECT_NEAR(soles[i + 1].z - soles[i].z, expected, 0.02f) << "frame " << i;
                    EXPECT_NEAR(soles[i].y, 0, 0.05f) << "the sole is flat on the ground, frame " << i;
                }
                EXPECT_GE(planted, gait.minPlanted);
                EXPECT_LE(planted, gait.maxPlanted);
            }
            DetachAnimation(model_, attachment);
            models::ReleaseAll();
            model_ = LoadModel(BundledFile.c_str());
            data_ = models::GetData(model_);
        }
    }
}

TEST_F(PosedCharacter, EverySetLoopsWithoutASeamAndStartsAtTheStandingOrigin)
{
    // The program wraps time at the length, so the pose there must be the
    // pose at 0 (BasePoint pinned: the root's own travel is not shown).
    PinLikeTheProgram();
    for (int set = 0; set < 5; ++set) {
        SCOPED_TRACE(data_->animationSets[size_t(set)].name);
        const int attachment = AttachAnimation(model_, set, AnimationSourceSelf, true);
        ASSERT_GE(attachment, 0);
        const float length = GetAnimationTotalTime(model_, attachment);
        SetAnimationTime(model_, attachment, 0);
        const std::vector<Matrix> start = MeshMatrices();
        SetAnimationTime(model_, attachment, length);
        const std::vector<Matrix> end = MeshMatrices();
        ASSERT_EQ(start.size(), end.size());
        for (size_t b = 0; b < start.size(); ++b)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(start[b].m[r][c], end[b].m[r][c], 1e-4f) << "bone " << b;
        // Frames 1 and length - 1 are one frame either side of the seam:
        // nothing jumps there more than within the clip.
        SetAnimationTime(model_, attachment, length - TicksPerFrame);
        const std::vector<Matrix> before = MeshMatrices();
        float seamStep = 0;
        for (size_t b = 0; b < start.size(); ++b)
            for (int c = 0; c < 3; ++c) seamStep = std::max(seamStep, std::fabs(before[b].m[3][c] - start[b].m[3][c]));
        EXPECT_LT(seamStep, 40.0f);
        DetachAnimation(model_, attachment);
    }
}

TEST_F(PosedCharacter, StandingFaceLooksAtTheCamera)
{
    // At facing 0 the program shows the model as is; the camera waits at -Z.
    PinLikeTheProgram();
    const int stand = AttachAnimation(model_, StandSet, AnimationSourceSelf, true);
    SetAnimationTime(model_, stand, TicksPerFrame);  // the first frame shown
    const xfile::Mesh& body = data_->meshes[0];
    int count = 0;
    const Matrix* matrices = models::GetMeshMatrices(model_, 0, count);
    ASSERT_EQ(size_t(count), body.bones.size());
    float frontZ = 1e9f;
    Vec3 front{};
    for (size_t v = 0; v < body.positions.size(); ++v) {
        const Vec3& p = body.positions[v];
        Vec3 q{0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const float w = body.influenceWeights[4 * v + k];
            const Matrix& m = matrices[body.influenceBones[4 * v + k]];
            q.x += w * (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]);
            q.y += w * (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]);
            q.z += w * (p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
        }
        if (q.z < frontZ) frontZ = q.z, front = q;
    }
    EXPECT_GT(front.y, 650) << "the nose leads, not a hand or a shoe";
    EXPECT_NEAR(front.x, 0, 10);
}

}  // namespace
