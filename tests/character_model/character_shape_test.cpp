// The import's edits on a small skinned model: an axis change moves every
// pose exactly as it moves the bind pose (keys of every kind included), and
// BasePoint takes the travel off the skeleton root without changing any pose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character_shape.h"
#include "standing_shape.h"

namespace {

using character_model::PosedTriangle;

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// A leaning, turning, stretching one-triangle-fan figure on a root that
// walks 300 units along +X while bobbing up and down, with a child bone.
xfile::ModelData Walker()
{
    xfile::ModelData model;
    Matrix offsetRoot = Identity();
    model.frames.push_back({"Scene", -1, Identity()});
    model.frames.push_back({"Root", 0, Identity()});
    Matrix arm = Identity();
    // Translation sits in row 3 of a matrix, so Arm rests 50 units above Root.
    arm.m[3][1] = 50;
    model.frames.push_back({"Arm", 1, arm});

    xfile::Mesh mesh;
    mesh.name = "Body";
    mesh.frame = 0;
    mesh.positions = {{0, 0, 0}, {40, 0, 5}, {10, 100, -7}, {-30, 60, 20}};
    mesh.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh.indices = {0, 2, 1, 0, 3, 2};
    for (uint32_t i = 0; i < 4; ++i) mesh.originalVertex.push_back(i);
    mesh.triangleMaterial = {0, 0};
    mesh.triangleFace = {0, 1};
    // Vertices 0 and 1 follow Root alone; 2 and 3 are split half and half with Arm, so the weights
    // of each vertex sum to 1 over the two bones.
    xfile::SkinBone root{"Root", 1, {0, 1, 2, 3}, {1, 1, 0.5f, 0.5f}, offsetRoot};
    Matrix offsetArm = Identity();
    // Cancels Arm's rest height of 50, so that with both bones at rest the skinned figure equals
    // the mesh positions.
    offsetArm.m[3][1] = -50;
    xfile::SkinBone child{"Arm", 2, {2, 3}, {0.5f, 0.5f}, offsetArm};
    mesh.bones = {root, child};
    model.meshes.push_back(mesh);

    xfile::AnimationSet walk;
    walk.name = "Walk";
    xfile::Channel rootKeys;
    rootKeys.frame = 1;
    for (uint32_t k = 0; k <= 4; ++k) {
        // Runs 0, 0.25, 0.5, 0.75, 1 over ticks 0 to 4000, which puts the bob at 0, 20, 0, -20 and
        // about 0.
        const float f = k / 4.0f;
        rootKeys.positions.push_back({k * 1000, {300 * f, 20 * std::sin(6.2831853f * f), 4 * f}});
        rootKeys.rotations.push_back({k * 1000, std::cos(0.2f * f), 0.1f * f, std::sin(0.2f * f), -0.05f * f});
        // Stretches x to 1.1 and narrows z to 0.95 by the last key. The uneven factors make a
        // scale left on the wrong axis show up in the poses.
        rootKeys.scales.push_back({k * 1000, {1 + 0.1f * f, 1, 1 - 0.05f * f}});
    }
    xfile::Channel armKeys;
    armKeys.frame = 2;
    Matrix bent = arm;
    // A turn about z (0.64 + 0.36 = 1, so lengths hold); row 3 still carries the 50 units copied
    // from the rest matrix.
    bent.m[0][0] = 0.8f, bent.m[0][1] = 0.6f, bent.m[1][0] = -0.6f, bent.m[1][1] = 0.8f;
    // Whole-matrix keys here, separate position, rotation and scale keys on Root: the tests need
    // both kinds in one figure.
    armKeys.matrices = {{0, arm}, {4000, bent}};
    walk.channels = {rootKeys, armKeys};
    walk.length = 4000;
    model.animationSets.push_back(walk);
    model.ticksPerSecond = 12000;
    model.ticksPerSecondGiven = true;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(character_model::Reread(model, error)) << error;  // influences, as the reader makes them
    return model;
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CharacterShape, AnAxisChangeMovesEveryPoseAsItMovesTheModel)
{
    const struct {
        const char* name;
        character_model::Axes axes;
        float scale;
    } cases[] = {
        {"mirrored in Z", character_model::MirrorZ(), 1},
        {"Z up to Y up, mirrored, scaled", character_model::Multiply({{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
                                                                     character_model::MirrorZ()), 2.5f},
        {"turned to face -Z from +X", {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const xfile::ModelData before = Walker();
        xfile::ModelData after = before;
        character_model::ChangeAxes(after, c.axes, c.scale);
        // The expected result worked out independently of ChangeAxes. Row k of the axes is where
        // source axis k goes, so the third case takes (300, 0, 4) to (4, 0, -300).
        auto moved = [&](Vec3 p) {
            float out[3] = {0, 0, 0};
            const float v[3] = {p.x, p.y, p.z};
            for (int col = 0; col < 3; ++col)
                for (int k = 0; k < 3; ++k) out[col] += v[k] * float(c.axes.m[k][col]) * c.scale;
            return Vec3{out[0], out[1], out[2]};
        };
        // 700 and 3300 fall between Root's keys, so interpolated poses are compared as well as
        // keyed ones.
        for (float time : {0.0f, 700.0f, 2000.0f, 3300.0f, 4000.0f}) {
            const std::vector<PosedTriangle> a = character_model::PoseAt(before, 0, time);
            const std::vector<PosedTriangle> b = character_model::PoseAt(after, 0, time);
            // Must stop the test on a mismatch, since the loop below indexes both lists by the
            // size of the first.
            ASSERT_EQ(a.size(), b.size());
            for (size_t t = 0; t < a.size(); ++t) {
                // A mirroring change reverses each triangle to keep its front.
                const bool mirrors = c.axes.Determinant() < 0;
                ExpectNear(b[t].p[0], moved(a[t].p[0]), 1e-3f);
                // Corner 0 stays first under a mirror while the other two trade places, so corner
                // 1 is compared with the old corner 2.
                ExpectNear(b[t].p[1], moved(a[t].p[mirrors ? 2 : 1]), 1e-3f);
                ExpectNear(b[t].p[2], moved(a[t].p[mirrors ? 1 : 2]), 1e-3f);
            }
        }
    }
}

TEST(CharacterShape, BasePointTakesTheTravelAndNoPoseChanges)
{
    const xfile::ModelData before = Walker();
    xfile::ModelData after = before;
    std::vector<std::string> notes;
    character_model::InsertBasePoint(after, notes);
    std::string error;
    ASSERT_TRUE(character_model::Reread(after, error)) << error;

    // Walker's three frames plus the new one, which goes in at index 1 between Scene and Root and
    // so shifts Root to 2.
    ASSERT_EQ(after.frames.size(), 4u);
    EXPECT_EQ(after.frames[1].name, "BasePoint");
    EXPECT_EQ(after.frames[1].parent, 0);
    EXPECT_EQ(after.frames[2].name, "Root");
    EXPECT_EQ(after.frames[2].parent, 1);
    const xfile::AnimationSet& walk = after.animationSets[0];
    // Walker's two channels plus one for BasePoint, which is expected ahead of Root's.
    ASSERT_EQ(walk.channels.size(), 3u);
    const xfile::Channel& base = walk.channels[0];
    ASSERT_EQ(base.frame, 1);
    ASSERT_EQ(base.positions.size(), 5u);
    EXPECT_EQ(base.positions.back().value[0], 300);  // the travel, level: the bob is not part of it
    // Compared exactly: Root's own last y key is a sine that rounds to nearly 0, not 0, so a
    // copied height would fail here.
    EXPECT_EQ(base.positions.back().value[1], 0);
    EXPECT_EQ(base.positions.back().value[2], 4);
    const xfile::Channel& root = walk.channels[1];
    EXPECT_EQ(root.positions.back().value[0], 0);
    // Key 1 is at tick 1000, where f = 0.25 and the sine peaks at 1, giving 20 up to rounding.
    EXPECT_NEAR(root.positions[1].value[1], 20, 1e-4);  // the bob stays on the root

    for (float time : {0.0f, 500.0f, 1000.0f, 2500.0f, 4000.0f}) {
        SCOPED_TRACE(time);
        const std::vector<PosedTriangle> a = character_model::PoseAt(before, 0, time);
        const std::vector<PosedTriangle> b = character_model::PoseAt(after, 0, time);
        ASSERT_EQ(a.size(), b.size());
        // Corners are compared in the same order, as inserting a frame mirrors nothing.
        for (size_t t = 0; t < a.size(); ++t)
            for (int k = 0; k < 3; ++k) ExpectNear(b[t].p[k], a[t].p[k], 1e-3f);
    }
}

}  // namespace
