// Sampling: local matrices at key times, between keys, before the first and
// after the last key, with missing key types and with matrix keys, checked
// against values worked out by hand from local = S * R(q) * T.
#include <gtest/gtest.h>

#include <cmath>

#include "models/transform_math.h"
#include "model_builder.h"

namespace {

using namespace testmodel;

const float C45 = std::sqrt(0.5f);            // cos 45 = sin 45
const float C22 = std::cos(0.3926990817f);   // cos 22.5
const float S22 = std::sin(0.3926990817f);   // sin 22.5

struct Frames {
    int hip, spin, still, keyed, sheared;
};

// Frames and their one animation set (length 100):
//   Hip     scale 2 at (1,2,3); position and rotation keys at 10 and 30 only.
//   Spin    at (7,8,9); rotation keys only, from the identity written as
//           (-1,0,0,0) at 0 to 90 degrees about Y at 100.
//   Still   a sheared matrix, no keys.
//   Keyed   matrix keys: identity at 0, 90 degrees about Y at (10,0,0) at 100.
//   Sheared matrix keys: identity at 0, a shear at (4,0,0) at 100.
xfile::ModelData SamplingModel(Frames& f)
{
    xfile::ModelData data;
    f.hip = AddFrame(data, "Hip", -1, Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
    f.spin = AddFrame(data, "Spin", -1, Translation(7, 8, 9));
    f.still = AddFrame(data, "Still", -1, Rows({1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 3, 3, 1}));
    f.keyed = AddFrame(data, "Keyed", -1, Identity());
    f.sheared = AddFrame(data, "Sheared", -1, Identity());

    xfile::AnimationSet set;
    set.name = "Walk";
    set.length = 100;
    xfile::Channel hip;
    hip.frame = f.hip;
    hip.positions = {VKey(10, 0, 0, 0), VKey(30, 10, 20, 30)};
    hip.rotations = {RKey(10, 1, 0, 0, 0), RKey(30, C45, 0, 0, C45)};
    xfile::Channel spin;
    spin.frame = f.spin;
    spin.rotations = {RKey(0, -1, 0, 0, 0), RKey(100, C45, 0, C45, 0)};
    xfile::Channel keyed;
    keyed.frame = f.keyed;
    keyed.matrices = {MKey(0, Identity()), MKey(100, Rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 0, 1}))};
    xfile::Channel sheared;
    sheared.frame = f.sheared;
    sheared.matrices = {MKey(0, Identity()), MKey(100, Rows({1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1}))};
    set.channels = {hip, spin, keyed, sheared};
    data.animationSets.push_back(set);

    xfile::AnimationSet empty;
    empty.name = "Nothing";
    data.animationSets.push_back(empty);
    return data;
}

class Sampling : public ModelTable {
protected:
    void SetUp() override
    {
        ModelTable::SetUp();
        model = models::AddModel(SamplingModel(f), "", "sampling");
        ASSERT_GE(model, 0);
    }
    Frames f{};
    int model = -1;
};

TEST_F(Sampling, LocalsAtKeysBetweenKeysAndOutsideThem)
{
    const Matrix hipFirst = Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    const Matrix hipLast = Rows({0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1});
    struct Case {
        float time;
        int Frames::*frame;
        Matrix expected;
    };
    const Case cases[] = {
        // Before the first key (at 10) the first key holds; scale 2 comes from the frame.
        {0, &Frames::hip, hipFirst},
        {10, &Frames::hip, hipFirst},
        // Halfway: half the translation, 45 degrees about Z as R(q) writes it.
        {20, &Frames::hip, Rows({2 * C45, -2 * C45, 0, 0, 2 * C45, 2 * C45, 0, 0, 0, 0, 2, 0, 5, 10, 15, 1})},
        {30, &Frames::hip, hipLast},
        {75, &Frames::hip, hipLast},  // after the last key the last holds
        // (-1,0,0,0) is the identity: the short way to 90 degrees passes 45, and
        // the translation (no position keys) stays the frame's own.
        {50, &Frames::spin, Rows({C45, 0, C45, 0, 0, 1, 0, 0, -C45, 0, C45, 0, 7, 8, 9, 1})},
        {0, &Frames::spin, Translation(7, 8, 9)},
        // Decomposable matrix keys turn and move evenly: 45 degrees, halfway.
        {50, &Frames::keyed, Rows({C45, 0, C45, 0, 0, 1, 0, 0, -C45, 0, C45, 0, 5, 0, 0, 1})},
        {100, &Frames::keyed, Rows({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 0, 1})},
        // A shear cannot be decomposed: blended element by element, keys exact.
        {50, &Frames::sheared, Rows({1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1})},
        {100, &Frames::sheared, Rows({1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1})},
        // A frame without a channel keeps its matrix exactly, shear included.
        {50, &Frames::still, Rows({1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 3, 3, 1})},
    };
    int walk = AttachAnimation(model, 0, AnimationSourceSelf, true);
    ASSERT_EQ(walk, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " frame " << f.*c.frame);
        ASSERT_EQ(SetAnimationTime(model, walk, c.time), 0);
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, f.*c.frame), c.expected));
    }
}

TEST_F(Sampling, TimeIsClampedToTheSetLength)
{
    int walk = AttachAnimation(model, 0, AnimationSourceSelf, true);
    EXPECT_EQ(GetAnimationTotalTime(model, walk), 100.0f);

    ASSERT_EQ(SetAnimationTime(model, walk, 100), 0);
    Matrix atEnd = GetFrameLocalMatrix(model, f.keyed);
    ASSERT_EQ(SetAnimationTime(model, walk, 0), 0);
    Matrix atStart = GetFrameLocalMatrix(model, f.keyed);
    ASSERT_FALSE(MatrixNear(atStart, atEnd));

    for (float beyond : {100.5f, 1e9f, INFINITY}) {
        ASSERT_EQ(SetAnimationTime(model, walk, beyond), 0);
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, f.keyed), atEnd)) << beyond;
    }
    for (float before : {-0.5f, -1e9f, -INFINITY}) {
        ASSERT_EQ(SetAnimationTime(model, walk, before), 0);
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, f.keyed), atStart)) << before;
    }
}

TEST_F(Sampling, WithoutAnAnimationEveryFrameKeepsItsOwnMatrix)
{
    const xfile::ModelData& data = *models::GetData(model);
    auto expectFilePose = [&] {
        for (size_t i = 0; i < data.frames.size(); ++i)
            EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, int(i)), data.frames[i].local, 0)) << i;
    };
    expectFilePose();

    int walk = AttachAnimation(model, 0, AnimationSourceSelf, true);
    SetAnimationTime(model, walk, 50);
    EXPECT_FALSE(MatrixNear(GetFrameLocalMatrix(model, f.hip), data.frames[size_t(f.hip)].local));
    EXPECT_EQ(DetachAnimation(model, walk), 0);
    expectFilePose();

    // An empty set has length 0 and moves nothing.
    int nothing = AttachAnimation(model, 1, AnimationSourceSelf, true);
    EXPECT_EQ(GetAnimationTotalTime(model, nothing), 0.0f);
    EXPECT_EQ(SetAnimationTime(model, nothing, 10), 0);
    expectFilePose();
}

// Decomposition is what matrix keys and missing key types rest on.
TEST(TransformMath, DecomposeRebuildsScaleRotationTranslationProducts)
{
    using namespace models;
    const Quat rotations[] = {{1, 0, 0, 0}, {C45, 0, 0, C45}, {0, 1, 0, 0}, {0.5f, 0.5f, -0.5f, 0.5f},
                              {0.1f, 0.7f, 0.7f, 0.1f}, {C22, S22, 0, 0}};
    const Float3 scales[] = {{{1, 1, 1}}, {{2, 3, 0.5f}}, {{-1, 1, 1}}, {{0.01f, 100, 1}}};
    for (const Quat& q : rotations) {
        for (const Float3& s : scales) {
            Matrix m = MatrixFromScaleRotationTranslation(s, q, {{4, -5, 6}});
            Float3 scale, translation;
            Quat rotation;
            EXPECT_TRUE(DecomposeMatrix(m, scale, rotation, translation));
            EXPECT_TRUE(MatrixNear(MatrixFromScaleRotationTranslation(scale, rotation, translation), m, 1e-4f));
        }
    }
    Float3 scale, translation;
    Quat rotation;
    EXPECT_FALSE(DecomposeMatrix(Rows({1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), scale, rotation, translation));
    EXPECT_FALSE(DecomposeMatrix(Rows({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), scale, rotation, translation));
}

}  // namespace
