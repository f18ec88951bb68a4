// Failure values: every refused call returns its failure value and writes one
// diagnostic line, and a refusal repeated every frame is reported only once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "model_builder.h"

namespace {

using namespace testmodel;

// Drives the model system with calls it must refuse and checks both the returned value and the
// text written to stderr. The fixture starts each test with one small model at handle 0 and its
// animation at attachment 0, so the tests can pick arguments that miss them. The model table and
// the record of refusals already reported outlive a single call, so the order of calls within a
// test matters: an identical refusal made earlier would silence a later one.
int CountLines(const std::string& s)
{
    // Counts newline characters, so a last piece without one is not counted: "a\nb" gives 1.
    int lines = 0;
    for (char ch : s) lines += ch == '\n';
    return lines;
}

// Runs `call` with stderr captured; returns what it wrote.
std::string Stderr(const std::function<void()>& call)
{
    // GoogleTest allows one stderr capture at a time, so `call` must not use this helper itself.
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// Frame 0 is Root, frame 1 its Child, and there is one mesh and one animation set, so index 2 is
// the first bad frame and index 1 the first bad mesh or set.
xfile::ModelData SmallModel()
{
    xfile::ModelData data;
    int root = AddFrame(data, "Root", -1, Translation(1, 2, 3));
    AddFrame(data, "Child", root, Identity());
    AddProbeMesh(data, root);
    xfile::AnimationSet set;
    set.length = 10;
    xfile::Channel channel;
    channel.frame = root;
    // The keys replace Root's rest translation instead of adding to it: at time 10 its local
    // matrix is (1, 0, 0), not (2, 2, 3).
    channel.positions = {VKey(0, 0, 0, 0), VKey(10, 1, 0, 0)};
    set.channels = {channel};
    data.animationSets.push_back(set);
    return data;
}

class Failures : public ModelTable {
protected:
    void SetUp() override
    {
        ModelTable::SetUp();
        model = models::AddModel(SmallModel(), "", "small.x");
        ASSERT_EQ(model, 0);
        attachment = AttachAnimation(model, 0, AnimationSourceSelf, true);
        ASSERT_EQ(attachment, 0);
    }
    int model = -1;
    int attachment = -1;
};

// Each refused call: its result, and the words its one line must contain
// (Silent: no line at all).
struct Refusal {
    const char* what;
    std::function<bool()> refused;  // runs the call, true when it gave the failure value
    const char* mentions;
};
// Null marks a row that must write nothing; the loop tests for it before searching, because
// std::string::find must not be given a null pointer.
constexpr const char* Silent = nullptr;

TEST_F(Failures, EveryRefusalGivesItsFailureValueAndOneLine)
{
    const Matrix garbage = Translation(5, 5, 5);
    const int unused = 7;  // a handle inside the table with nothing loaded
    auto isIdentity = [](const Matrix& m) { return bool(MatrixNear(m, Identity(), 0)); };
    // Rows run in order against the same model and the same record of reports, so a row that
    // expects a line needs a refusal no earlier row has made. Handle or index -1 is expected to be
    // silent, while other bad handles such as -3 or 7 are expected to be named.
    const Refusal refusals[] = {
        {"load: missing file", [] { return LoadModel("/nonexistent/dir/missing.x") == -1; }, "missing.x"},
        {"load: null path", [] { return LoadModel(nullptr) == -1; }, "LoadModel"},
        {"load: empty path", [] { return LoadModel("") == -1; }, "LoadModel"},
        {"rotation: -1", [] { return SetModelRotation(-1, {0, 0, 0}) == -1; }, Silent},
        {"position: unused", [&] { return SetModelPosition(unused, {0, 0, 0}) == -1; }, "model 7"},
        {"attach: -1 model", [] { return AttachAnimation(-1, 0, AnimationSourceSelf, true) == -1; }, Silent},
        {"attach: bad model", [] { return AttachAnimation(-3, 0, AnimationSourceSelf, true) == -1; }, "model -3"},
        {"attach: missing index", [&] { return AttachAnimation(model, 4, AnimationSourceSelf, true) == -1; },
         "no animation set 4"},
        {"attach: negative index", [&] { return AttachAnimation(model, -2, AnimationSourceSelf, true) == -1; },
         "-2"},
        {"attach: bad source", [&] { return AttachAnimation(model, 0, 33, true) == -1; }, "source 33"},
        {"total: bad model", [] { return GetAnimationTotalTime(64, 0) == -1.0f; }, "model 64"},
        {"total: bad attachment", [&] { return GetAnimationTotalTime(model, 5) == -1.0f; }, "attachment 5"},
        {"total: -1 attachment", [&] { return GetAnimationTotalTime(model, -1) == -1.0f; }, Silent},
        {"time: bad model", [] { return SetAnimationTime(1000, 0, 0) == -1; }, "model 1000"},
        {"time: bad attachment", [&] { return SetAnimationTime(model, 3, 0) == -1; }, "attachment 3"},
        {"time: NaN", [&] { return SetAnimationTime(model, attachment, NAN) == -1; }, "not a number"},
        {"detach: bad model", [] { return DetachAnimation(-5, 0) == -1; }, "model -5"},
        {"detach: bad attachment", [&] { return DetachAnimation(model, 8) == -1; }, "attachment 8"},
        {"find: -1 model", [] { return FindFrame(-1, "Root") == -1; }, Silent},
        {"find: bad model", [] { return FindFrame(12, "Root") == -1; }, "FindFrame: model 12"},
        {"find: missing name", [&] { return FindFrame(model, "BasePoint") == -1; }, "\"BasePoint\""},
        {"find: null name", [&] { return FindFrame(model, nullptr) == -1; }, "no frame name"},
        {"local: bad model", [&] { return isIdentity(GetFrameLocalMatrix(-7, 0)); }, "GetFrameLocalMatrix"},
        {"local: bad frame", [&] { return isIdentity(GetFrameLocalMatrix(model, 2)); }, "frame 2"},
        {"local: -1 frame", [&] { return isIdentity(GetFrameLocalMatrix(model, -1)); }, Silent},
        {"pin: bad model", [&] { return SetFrameUserMatrix(unused, 0, garbage) == -1; }, "SetFrameUserMatrix"},
        {"pin: -1 frame", [&] { return SetFrameUserMatrix(model, -1, garbage) == -1; }, Silent},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        bool refused = false;
        std::string line = Stderr([&] { refused = r.refused(); });
        EXPECT_TRUE(refused);
        if (!r.mentions) {
            EXPECT_EQ(line, "") << "-1 is an earlier call's failure value, already reported";
            continue;
        }
        EXPECT_EQ(CountLines(line), 1) << line;
        EXPECT_NE(line.find(r.mentions), std::string::npos) << line;
    }

    // None of it changed the model: the attachment still poses it, nothing pinned.
    EXPECT_EQ(GetAnimationTotalTime(model, attachment), 10.0f);
    // Time 10 is the last key, so Root must read (1, 0, 0) next; a pin to `garbage` or a lost
    // attachment would give another value.
    SetAnimationTime(model, attachment, 10);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, 0), Translation(1, 0, 0)));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, 1), Identity()));
    // The internal queries answer an invalid handle or mesh without a crash.
    int count = 5;
    // The count starts at 5, so reading 0 afterwards proves that the refused call wrote it.
    EXPECT_EQ(models::GetMeshMatrices(-1, 0, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(models::GetMeshMatrices(model, 1, count), nullptr);
    EXPECT_EQ(models::GetData(unused), nullptr);
    EXPECT_EQ(models::GetFolder(-1), nullptr);
    Vec3 a, b;
    EXPECT_FALSE(models::GetPlacement(64, a, b));
}

TEST_F(Failures, DetachedAttachmentIsRefusedAndFullTableToo)
{
    ASSERT_EQ(DetachAnimation(model, attachment), 0);
    EXPECT_EQ(DetachAnimation(model, attachment), -1);
    EXPECT_EQ(GetAnimationTotalTime(model, attachment), -1.0f);
    EXPECT_EQ(SetAnimationTime(model, attachment, 1), -1);

    // The limit of 1000 ends the test with a failure if attaching is never refused, where the loop
    // would otherwise run on.
    int attached = 0;
    while (AttachAnimation(model, 0, AnimationSourceSelf, true) >= 0) ASSERT_LT(++attached, 1000);
    EXPECT_GE(attached, 2);
    // With the table full, slot 1 becomes the only free one, so the next attach must return
    // exactly 1.
    ASSERT_EQ(DetachAnimation(model, 1), 0);
    EXPECT_EQ(AttachAnimation(model, 0, AnimationSourceSelf, true), 1);  // the freed slot
}

TEST_F(Failures, ARefusalRepeatedEveryFrameIsReportedOnce)
{
    // A program that lost its model still calls these every frame.
    std::string out = Stderr([] {
        for (int frame = 0; frame < 120; ++frame) {
            // The time differs on each pass, yet the refusal must count as the same one; a record
            // that compared the time too would write 120 lines.
            SetAnimationTime(40, 0, float(frame));
            SetModelRotation(40, {0, 0, 0});
            SetModelPosition(40, {0, 0, 0});
            GetFrameLocalMatrix(40, 0);
            SetAnimationTime(-1, -1, float(frame));  // a failed load's handle: silent
            SetModelPosition(-1, {0, 0, 0});
        }
    });
    // Four different functions refuse model 40 and each writes once; the calls on -1 add nothing
    // to the total.
    EXPECT_EQ(CountLines(out), 4) << out;

    // A different handle or index is news and is reported.
    out = Stderr([&] {
        SetAnimationTime(model, 6, 0);
        SetAnimationTime(model, 6, 0);
        SetAnimationTime(model, 5, 0);
    });
    EXPECT_EQ(CountLines(out), 2) << out;

    // A slot filled again starts with a clean record.
    out = Stderr([] { SetModelRotation(1, {0, 0, 0}); });
    EXPECT_EQ(CountLines(out), 1);
    ASSERT_EQ(models::AddModel(SmallModel(), "", "again.x"), 1);
    out = Stderr([] { GetFrameLocalMatrix(1, 9); });
    EXPECT_EQ(CountLines(out), 1);
    // Empties slot 1, so the same rotation call that was reported before the slot was filled must
    // be reported anew.
    models::ReleaseAll();
    out = Stderr([] { SetModelRotation(1, {0, 0, 0}); });
    EXPECT_EQ(CountLines(out), 1) << "after release the handle is refused and reported again";
}

TEST_F(Failures, InconsistentDescriptionIsRefusedAtLoad)
{
    xfile::ModelData data = SmallModel();
    // Child already names frame 0 as its parent, so the two frames now form a loop.
    data.frames[0].parent = 1;  // a parent after its child
    std::string out = Stderr([&] { EXPECT_EQ(models::AddModel(data, "", "loop.x"), -1); });
    EXPECT_EQ(CountLines(out), 1);
    EXPECT_NE(out.find("loop.x"), std::string::npos);

    // Unresolved channel frames are only skipped.
    data = SmallModel();
    // With two frames, 99 is out of range. The load still succeeds, and since the channel is
    // dropped Root keeps its rest translation (1, 2, 3) even at time 10.
    data.animationSets[0].channels[0].frame = 99;
    int other = models::AddModel(data, "", "unresolved.x");
    ASSERT_GE(other, 0);
    int a = AttachAnimation(other, 0, AnimationSourceSelf, true);
    SetAnimationTime(other, a, 10);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(other, 0), Translation(1, 2, 3)));
}

TEST_F(Failures, NamesThatMatchNoFrameAreReportedButLoad)
{
    // A real exporter's file whose animations name two frames it lacks.
    const char* path = "/usr/share/assimp/models/X/anim_test.x";
    int loaded = -1;
    std::string out = Stderr([&] { loaded = LoadModel(path); });
    EXPECT_GE(loaded, 0);
    // One line for each missing name; unlike the refusals above, these accompany a load that
    // succeeds.
    EXPECT_EQ(CountLines(out), 2) << out;
    EXPECT_NE(out.find("LoadModel: /usr/share/assimp/models/X/anim_test.x: "), std::string::npos) << out;
    EXPECT_NE(out.find("joint3"), std::string::npos) << out;
}

TEST_F(Failures, FullTableRefusesToLoad)
{
    // The fixture holds slot 0, so filling starts at 1 and ends at MaxModels - 1, which leaves no
    // slot for the next model.
    for (int i = 1; i < models::MaxModels; ++i) ASSERT_EQ(models::AddModel(SmallModel(), "", "fill"), i);
    std::string out = Stderr([] { EXPECT_EQ(models::AddModel(SmallModel(), "", "one.too.many"), -1); });
    EXPECT_NE(out.find("one.too.many"), std::string::npos);
    EXPECT_EQ(CountLines(out), 1);
}

}  // namespace
