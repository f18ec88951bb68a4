// Pose: world matrices through the hierarchy, pinning, skinning matrices,
// several attachments at once, another model's animation, and the table's
// bookkeeping (serials, folders, placement).
#include <gtest/gtest.h>

#include "models/transform_math.h"
#include "model_builder.h"

namespace {

using namespace testmodel;
using models::Multiply;

// Root at (0,0,100) with three children in a chain: Base (moved by the
// animation from x=0 to x=10 over 0..100), Limb under it (moved from y=0 to
// y=20), and Tip under Limb (never animated). One probe mesh on each.
struct Chain {
    int root, base, limb, tip;
    int rootMesh, baseMesh, limbMesh, tipMesh;
};

xfile::ModelData ChainModel(Chain& c)
{
    xfile::ModelData data;
    c.root = AddFrame(data, "Root", -1, Translation(0, 0, 100));
    c.base = AddFrame(data, "Base", c.root, Translation(1, 0, 0));
    c.limb = AddFrame(data, "Limb", c.base, Translation(0, 1, 0));
    c.tip = AddFrame(data, "Tip", c.limb, Translation(0, 0, 1));
    c.rootMesh = AddProbeMesh(data, c.root);
    c.baseMesh = AddProbeMesh(data, c.base);
    c.limbMesh = AddProbeMesh(data, c.limb);
    c.tipMesh = AddProbeMesh(data, c.tip);

    xfile::AnimationSet move;
    move.length = 100;
    xfile::Channel base;
    base.frame = c.base;
    base.positions = {VKey(0, 0, 0, 0), VKey(100, 10, 0, 0)};
    xfile::Channel limb;
    limb.frame = c.limb;
    limb.positions = {VKey(0, 0, 0, 0), VKey(100, 0, 20, 0)};
    move.channels = {base, limb};
    data.animationSets.push_back(move);

    // A second set that also moves Limb (along z) but not Base.
    xfile::AnimationSet other;
    other.length = 50;
    xfile::Channel limbToo;
    limbToo.frame = c.limb;
    limbToo.positions = {VKey(0, 0, 0, 5), VKey(50, 0, 0, 7)};
    other.channels = {limbToo};
    data.animationSets.push_back(other);
    return data;
}

class Poses : public ModelTable {
protected:
    void SetUp() override
    {
        ModelTable::SetUp();
        model = models::AddModel(ChainModel(c), "", "chain");
        ASSERT_GE(model, 0);
    }
    Chain c{};
    int model = -1;
};

TEST_F(Poses, WorldIsLocalTimesParentWorld)
{
    int move = AttachAnimation(model, 0, AnimationSourceSelf, true);
    SetAnimationTime(model, move, 50);
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.rootMesh), Translation(0, 0, 100)));
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.baseMesh), Translation(5, 0, 100)));
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.limbMesh), Translation(5, 10, 100)));
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.tipMesh), Translation(5, 10, 101)));

    // A rotated parent carries its children round: order matters here.
    Matrix turn = Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1});  // 90 degrees about Z
    ASSERT_EQ(SetFrameUserMatrix(model, c.root, turn), 0);
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.baseMesh), Multiply(Translation(5, 0, 0), turn)));
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.baseMesh), Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 100, 1})));
}

TEST_F(Poses, PinnedFrameStaysWhileItsChildKeepsMoving)
{
    int move = AttachAnimation(model, 0, AnimationSourceSelf, true);
    ASSERT_EQ(SetAnimationTime(model, move, 30), 0);
    // What the program does at start-up: pin a frame to its current pose.
    Matrix pinned = GetFrameLocalMatrix(model, c.base);
    EXPECT_TRUE(MatrixNear(pinned, Translation(3, 0, 0)));
    ASSERT_EQ(SetFrameUserMatrix(model, c.base, pinned), 0);

    for (float time : {0.0f, 30.0f, 80.0f, 100.0f}) {
        SCOPED_TRACE(time);
        ASSERT_EQ(SetAnimationTime(model, move, time), 0);
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.base), pinned, 0));
        EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.baseMesh), Translation(3, 0, 100)));
        EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.limbMesh), Translation(3, time / 5, 100)));
    }

    // A pin outlasts the attachment: a new animation does not move it either.
    DetachAnimation(model, move);
    move = AttachAnimation(model, 0, AnimationSourceSelf, true);
    SetAnimationTime(model, move, 100);
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.baseMesh), Translation(3, 0, 100)));
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, c.limbMesh), Translation(3, 20, 100)));
}

TEST_F(Poses, LatestAttachmentWinsForTheFramesItAnimates)
{
    int first = AttachAnimation(model, 0, AnimationSourceSelf, true);
    int second = AttachAnimation(model, 1, AnimationSourceSelf, true);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    SetAnimationTime(model, first, 100);  // Base x = 10, Limb y = 20
    SetAnimationTime(model, second, 50);  // Limb z = 7
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.base), Translation(10, 0, 0)));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.limb), Translation(0, 0, 7)));

    // Detaching the later one hands Limb back; the freed index is reused, and
    // the re-attached set counts as the latest again.
    ASSERT_EQ(DetachAnimation(model, second), 0);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.limb), Translation(0, 20, 0)));
    ASSERT_EQ(DetachAnimation(model, first), 0);
    EXPECT_EQ(AttachAnimation(model, 1, AnimationSourceSelf, true), 0);
    EXPECT_EQ(AttachAnimation(model, 0, AnimationSourceSelf, true), 1);
    SetAnimationTime(model, 1, 100);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.limb), Translation(0, 20, 0)));
    EXPECT_EQ(GetAnimationTotalTime(model, 0), 50.0f);  // a fresh attachment: its own length, time 0
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.tip), Translation(0, 0, 1)));
}

TEST_F(Poses, AnotherModelsAnimationMatchedByNameOrByIndex)
{
    // Same names, other order: Limb is frame 1 here, Base frame 2.
    xfile::ModelData other;
    int root = AddFrame(other, "Root", -1, Identity());
    int limb = AddFrame(other, "Limb", root, Identity());
    int base = AddFrame(other, "Base", root, Identity());
    AddFrame(other, "Extra", root, Identity());
    int target = models::AddModel(other, "", "other");
    ASSERT_GE(target, 0);

    int byName = AttachAnimation(target, 0, model, true);
    ASSERT_GE(byName, 0);
    EXPECT_EQ(GetAnimationTotalTime(target, byName), 100.0f);
    SetAnimationTime(target, byName, 100);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(target, base), Translation(10, 0, 0)));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(target, limb), Translation(0, 20, 0)));
    DetachAnimation(target, byName);

    // By index the channels land on frames 1 and 2 whatever their names.
    int byIndex = AttachAnimation(target, 0, model, false);
    SetAnimationTime(target, byIndex, 100);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(target, 1), Translation(10, 0, 0)));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(target, 2), Translation(0, 20, 0)));
    // The source model itself is untouched.
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, c.base), Translation(1, 0, 0)));
}

// A skinned mesh on a frame that is turned and moved: its bone matrices are
// offset * bone world, with nothing of the mesh's own frame in them.
TEST(SkinnedPose, BonesAloneOnlyPlaceASkinnedMesh)
{
    models::ReleaseAll();
    xfile::ModelData data;
    int holder = AddFrame(data, "Holder", -1, Rows({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 50, 50, 50, 1}));
    int hip = AddFrame(data, "Hip", -1, Translation(0, 10, 0));
    int knee = AddFrame(data, "Knee", hip, Translation(0, -5, 0));
    xfile::Mesh mesh;
    mesh.frame = holder;
    mesh.positions = {{0, 10, 0}, {0, 5, 0}};
    xfile::SkinBone hipBone;
    hipBone.frameName = "Hip";
    hipBone.frame = hip;
    hipBone.offset = Translation(0, -10, 0);  // inverse of the bind world
    xfile::SkinBone kneeBone;
    kneeBone.frameName = "Knee";
    kneeBone.frame = knee;
    kneeBone.offset = Translation(0, -5, 0);
    xfile::SkinBone lost;  // names no frame
    lost.frameName = "Nowhere";
    lost.offset = Translation(9, 9, 9);
    mesh.bones = {hipBone, kneeBone, lost};
    mesh.influenceBones = {0, 0, 0, 0, 1, 0, 0, 0};
    mesh.influenceWeights = {1, 0, 0, 0, 1, 0, 0, 0};
    data.meshes.push_back(mesh);
    AddProbeMesh(data, holder);

    xfile::AnimationSet kick;
    kick.length = 10;
    xfile::Channel knee90;
    knee90.frame = knee;
    knee90.rotations = {RKey(0, 1, 0, 0, 0), RKey(10, std::sqrt(0.5f), std::sqrt(0.5f), 0, 0)};
    kick.channels = {knee90};
    data.animationSets.push_back(kick);

    int model = models::AddModel(data, "", "skinned");
    ASSERT_GE(model, 0);
    int count = 0;
    const Matrix* bones = models::GetMeshMatrices(model, 0, count);
    ASSERT_EQ(count, 3);
    // In the bind pose every bone matrix is the identity; the lost bone too.
    for (int b = 0; b < 3; ++b) EXPECT_TRUE(MatrixNear(bones[b], Identity())) << b;
    // The unskinned probe on the same frame does take the frame's world.
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, 1), data.frames[size_t(holder)].local));

    int a = AttachAnimation(model, 0, AnimationSourceSelf, true);
    SetAnimationTime(model, a, 10);
    bones = models::GetMeshMatrices(model, 0, count);
    // Knee world: R(90 about X) at (0,5,0); offset moves the vertex at (0,5,0) to its origin.
    Matrix kneeWorld = Rows({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 5, 0, 1});
    EXPECT_TRUE(MatrixNear(bones[1], Multiply(Translation(0, -5, 0), kneeWorld)));
    EXPECT_TRUE(MatrixNear(bones[0], Identity()));
    EXPECT_TRUE(MatrixNear(bones[2], Identity()));
    Vec3 moved = models::TransformPoint({0, 4, 0}, bones[1]);  // 1 below the knee
    EXPECT_NEAR(moved.x, 0, 1e-5);
    EXPECT_NEAR(moved.y, 5, 1e-5);
    EXPECT_NEAR(moved.z, 1, 1e-5);
    models::ReleaseAll();
}

TEST_F(Poses, TableKeepsFolderSerialAndPlacement)
{
    Vec3 rotation{9, 9, 9}, position{9, 9, 9};
    ASSERT_TRUE(models::GetPlacement(model, rotation, position));
    EXPECT_EQ(rotation.y, 0.0f);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(SetModelRotation(model, {0, 1.5f, 0}), 0);
    EXPECT_EQ(SetModelPosition(model, {1, 2, 3}), 0);
    ASSERT_TRUE(models::GetPlacement(model, rotation, position));
    EXPECT_EQ(rotation.y, 1.5f);
    EXPECT_EQ(position.z, 3.0f);

    Chain c2;
    int second = models::AddModel(ChainModel(c2), "some/folder", "second");
    EXPECT_EQ(second, model + 1);
    EXPECT_EQ(*models::GetFolder(second), "some/folder");
    EXPECT_EQ(*models::GetFolder(model), "");
    uint32_t serial = models::GetSerial(model);
    EXPECT_NE(serial, 0u);
    EXPECT_NE(models::GetSerial(second), serial);

    // Released and filled again: the same handle, a new serial.
    models::ReleaseAll();
    EXPECT_EQ(models::GetData(model), nullptr);
    EXPECT_EQ(models::GetSerial(model), 0u);
    EXPECT_EQ(models::AddModel(ChainModel(c2), "", "again"), model);
    EXPECT_NE(models::GetSerial(model), serial);
    EXPECT_NE(models::GetSerial(model), 0u);
}

}  // namespace
