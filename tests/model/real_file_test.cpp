// Real .X files: a small hand-written fixture (keys from tick 10, matrix
// keys, the program's pinning sequence, load failures) and Testwuson.X from
// Debian's assimp-testmodels, whose bind set must rebuild every frame matrix
// and whose skinned vertices must match an evaluation built on Assimp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "models/transform_math.h"
#include "model_builder.h"

namespace {

using namespace testmodel;

// Paths are built as Fixtures + "/rig.x", and one test expects GetFolder to return exactly this
// text, so MODEL_FIXTURES must be a string without a trailing slash. It must also be absolute,
// because it is used again after the working directory has changed.
const std::string Fixtures = MODEL_FIXTURES;
// Installed on the system, not kept with the fixtures. Where it is absent the load assertions
// fail; the tests do not skip themselves.
const std::string Wuson = "/usr/share/assimp/models/X/Testwuson.X";
const float C45 = std::sqrt(0.5f);

// Runs one load with stderr captured, returning the text and handing the load's own result back
// through `result`. The capture has to start before the call and be fetched after it, and gtest
// allows only one capture at a time.
std::string Stderr(int (*load)(const char*), const char* path, int& result)
{
    testing::internal::CaptureStderr();
    result = load(path);
    return testing::internal::GetCapturedStderr();
}

// Changes the working directory for one scope.
class InDirectory {
public:
    // Notes the current directory before leaving it, or "/" if it cannot be read. The working
    // directory belongs to the whole process, so a relative path used while this object lives
    // resolves against `dir`.
    explicit InDirectory(const std::string& dir)
    {
        char buffer[4096];
        previous_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    // Nested objects are destroyed innermost first, so each one returns to the directory that its
    // enclosing scope had set.
    ~InDirectory() { EXPECT_EQ(chdir(previous_.c_str()), 0); }

private:
    std::string previous_;
};

using RigFile = ModelTable;

TEST_F(RigFile, RelativePathsComeFromTheWorkingDirectory)
{
    // The parent of the fixture directory, so that "fixtures/rig.x" resolves. This needs the
    // directory itself to be named fixtures.
    InDirectory here(Fixtures + "/..");
    int model = LoadModel("fixtures/rig.x");
    ASSERT_GE(model, 0);
    // The folder is the directory part of the path as it was passed in, not made absolute:
    // "fixtures" here, empty for a bare file name, the full path for an absolute one.
    EXPECT_EQ(*models::GetFolder(model), "fixtures");
    {
        // This scope has to close before the last load below: its destructor brings back the outer
        // directory, where a bare rig.x is not found.
        InDirectory inside(Fixtures);
        int again = LoadModel("rig.x");
        ASSERT_GE(again, 0);
        EXPECT_EQ(*models::GetFolder(again), "");
    }
    int absolute = LoadModel((Fixtures + "/rig.x").c_str());
    ASSERT_GE(absolute, 0);
    EXPECT_EQ(*models::GetFolder(absolute), Fixtures);
    int result = 0;
    std::string out = Stderr(LoadModel, "rig.x", result);  // not in this directory
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("rig.x"), std::string::npos) << out;
}

TEST_F(RigFile, LocalsAndPinningAsTheProgramDoesAtStartUp)
{
    int model = LoadModel((Fixtures + "/rig.x").c_str());
    ASSERT_GE(model, 0);
    int basePoint = FindFrame(model, "BasePoint");
    int arm = FindFrame(model, "Arm");
    int hand = FindFrame(model, "Hand");
    // The checks below depend on these indices and on the chain they form: Hand hangs on Arm, and
    // Arm on BasePoint.
    ASSERT_EQ(basePoint, 0);
    ASSERT_EQ(arm, 1);
    ASSERT_EQ(hand, 2);

    int slide = AttachAnimation(model, 0, AnimationSourceSelf, true);
    // The length is the time of the last key, 110, not the span of 100 between the first key and
    // the last.
    EXPECT_EQ(GetAnimationTotalTime(model, slide), 110.0f);
    // Halfway through the keys (10..110): x 5, 45 degrees, hand at y 2.
    SetAnimationTime(model, slide, 60);
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, basePoint), Translation(5, 0, 0)));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, arm),
                           Rows({C45, -C45, 0, 0, C45, C45, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1})));
    EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, hand), Translation(0, 2, 0)));
    // The row-vector product hand * arm * base. The hand's (0, 2) turned by the arm becomes (2 *
    // C45, 2 * C45); the arm's own (0, 2) and the base's (5, 0) then give (5 + 2 * C45, 2 + 2 *
    // C45).
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, 0),
                           Rows({C45, -C45, 0, 0, C45, C45, 0, 0, 0, 0, 1, 0, 5 + 2 * C45, 2 + 2 * C45, 0, 1})));

    // Time 0 lies before the first key: the first keys hold. Pin BasePoint there.
    SetAnimationTime(model, slide, 0);
    // Taken by value while the animation still drives the frame, so the later time changes cannot
    // alter what is pinned.
    Matrix pinned = GetFrameLocalMatrix(model, basePoint);
    EXPECT_TRUE(MatrixNear(pinned, Identity()));
    ASSERT_EQ(SetFrameUserMatrix(model, basePoint, pinned), 0);
    // The last pass leaves the time at 500, past the last key, and the check after the loop relies
    // on that. The hand's (0, 3) turned by 90 degrees is (3, 0), the arm adds (0, 2), and the
    // pinned BasePoint adds nothing, which gives (3, 2).
    for (float time : {60.0f, 110.0f, 500.0f}) {
        SCOPED_TRACE(time);
        SetAnimationTime(model, slide, time);
        // With a tolerance of 0 the pinned matrix has to come back exactly, whatever the keys say
        // at this time.
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, basePoint), pinned, 0));
    }
    // At the end the arm has turned 90 degrees and the hand sits 3 along it.
    EXPECT_TRUE(MatrixNear(ProbeWorld(model, 0), Rows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 3, 2, 0, 1})));
}

TEST_F(RigFile, UnreadableFilesAreRefusedWithTheReadersReason)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/model_tests_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::ifstream in(Fixtures + "/rig.x");
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    std::string truncated = std::string(dir) + "/truncated.x";
    // Keeps the text up to the Hand frame, so the file starts properly and then breaks off. The
    // temporary stream is destroyed at the end of the statement, which flushes and closes the file
    // before it is loaded.
    std::ofstream(truncated) << text.substr(0, text.find("Frame Hand"));
    std::string notX = std::string(dir) + "/not_x.x";
    std::ofstream(notX) << "hello\n";

    // Four ways to fail: a file that breaks off, a file that is not .X at all, a directory, and a
    // path that does not exist.
    for (const std::string& path : {truncated, notX, std::string(dir), std::string(dir) + "/absent.x"}) {
        SCOPED_TRACE(path);
        int result = 0;
        std::string out = Stderr(LoadModel, path.c_str(), result);
        EXPECT_EQ(result, -1);
        // One newline means one line of message per failed load.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("LoadModel: " + path), std::string::npos) << out;
    }
    std::remove(truncated.c_str());
    std::remove(notX.c_str());
    // rmdir removes only an empty directory, so both files have to go first.
    rmdir(dir);
}

// ---- Testwuson.X --------------------------------------------------------

using WusonFile = ModelTable;

// Finds a set by its exact name, the first one if names repeat. The -1 for an unknown name goes
// straight into AttachAnimation, whose result the callers then assert.
int SetIndex(const xfile::ModelData& data, const std::string& name)
{
    for (size_t i = 0; i < data.animationSets.size(); ++i)
        if (data.animationSets[i].name == name) return int(i);
    return -1;
}

TEST_F(WusonFile, BindSetRebuildsEveryFrameMatrixAndUndoesEveryOffset)
{
    int model = LoadModel(Wuson.c_str());
    ASSERT_GE(model, 0);
    const xfile::ModelData& data = *models::GetData(model);
    ASSERT_EQ(data.frames.size(), 39u);
    int bind = AttachAnimation(model, SetIndex(data, "Wuson_Bind"), AnimationSourceSelf, true);
    ASSERT_GE(bind, 0);
    SetAnimationTime(model, bind, 0);
    for (size_t f = 0; f < data.frames.size(); ++f)
        EXPECT_TRUE(MatrixNear(GetFrameLocalMatrix(model, int(f)), data.frames[f].local, 5e-6f)) << data.frames[f].name;

    // offset = inverse bind world: every bone matrix is the identity, which
    // also shows that the rotated frame holding the mesh is not applied.
    int count = 0;
    const Matrix* bones = models::GetMeshMatrices(model, 0, count);
    ASSERT_EQ(count, 37);
    for (int b = 0; b < count; ++b) EXPECT_TRUE(MatrixNear(bones[b], Identity(), 1e-5f)) << b;
}

// An evaluation of the same pose on Assimp's reading of the file, in its own
// column-vector maths: node locals from its keys (T * R * S), globals from
// the root down, and v' = sum of w * (global * offset) * v.
class AssimpPose {
public:
    // Keeps a reference, and the scene belongs to its Importer, so the Importer has to outlive
    // this object.
    explicit AssimpPose(const aiScene& scene) : scene_(scene) {}

    // Chooses the animation, lets Walk fill globals_, then blends the first mesh's vertices bone
    // by bone. `time` is in the unit of the keys. A vertex that no bone influences stays at the
    // origin.
    std::vector<aiVector3D> SkinnedVertices(const std::string& animation, double time)
    {
        anim_ = nullptr;
        for (unsigned a = 0; a < scene_.mNumAnimations; ++a)
            if (animation == scene_.mAnimations[a]->mName.C_Str()) anim_ = scene_.mAnimations[a];
        EXPECT_NE(anim_, nullptr) << animation;
        globals_.clear();
        Walk(scene_.mRootNode, aiMatrix4x4(), time);

        const aiMesh& mesh = *scene_.mMeshes[0];
        std::vector<aiVector3D> out(mesh.mNumVertices, aiVector3D(0, 0, 0));
        std::vector<float> total(mesh.mNumVertices, 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            // Bones and nodes are matched by name; at() throws if a bone has no node of that name.
            // The offset is on the right, so it is applied first and takes the vertex from mesh
            // space to bone space.
            aiMatrix4x4 skin = globals_.at(bone.mName.C_Str()) * bone.mOffsetMatrix;
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& weight = bone.mWeights[w];
                out[weight.mVertexId] += weight.mWeight * (skin * mesh.mVertices[weight.mVertexId]);
                total[weight.mVertexId] += weight.mWeight;
            }
        }
        // Dividing by the sum makes up for weights that do not add up to 1; the test avoids
        // dividing by zero for vertices without weights.
        for (size_t v = 0; v < out.size(); ++v)
            if (total[v] > 0) out[v] /= total[v];
        return out;
    }

private:
    // Finds the pair of keys k and k + 1 around `time` and how far between them it lies. With keys
    // at 0, 100 and 200, time 150 gives k = 1 and f = 0.5. Needs at least one key, in ascending
    // order of time.
    template <class Key>
    static size_t Segment(const Key* keys, unsigned count, double time, double& f)
    {
        f = 0;
        if (count == 1 || time <= keys[0].mTime) return 0;
        for (unsigned k = 0; k + 1 < count; ++k) {
            if (time < keys[k + 1].mTime) {
                f = (time - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime);
                return k;
            }
        }
        // Past the last key the last pair is returned with f = 1, which yields the last key while
        // k + 1 stays inside the array.
        f = 1;
        return count - 2;
    }
    static aiVector3D Vector(const aiVectorKey* keys, unsigned count, double time)
    {
        double f;
        size_t k = Segment(keys, count, time, f);
        // With a single key there is no keys[k + 1] to read, so this has to come before the blend.
        if (count == 1) return keys[0].mValue;
        return keys[k].mValue + float(f) * (keys[k + 1].mValue - keys[k].mValue);
    }
    static aiQuaternion Rotation(const aiQuatKey* keys, unsigned count, double time)
    {
        double f;
        size_t k = Segment(keys, count, time, f);
        if (count == 1) return keys[0].mValue;
        aiQuaternion out;
        // Spherical interpolation along the shorter arc; the normalisation afterwards removes
        // rounding drift.
        aiQuaternion::Interpolate(out, keys[k].mValue, keys[k + 1].mValue, float(f));
        return out.Normalize();
    }

    // Visits parents before children, since a child's global needs its parent's. A channel
    // replaces the node's local matrix completely, while a node without one keeps the matrix from
    // the file.
    void Walk(const aiNode* node, const aiMatrix4x4& parent, double time)
    {
        aiMatrix4x4 local = node->mTransformation;
        for (unsigned c = 0; c < anim_->mNumChannels; ++c) {
            const aiNodeAnim& ch = *anim_->mChannels[c];
            if (node->mName != ch.mNodeName) continue;
            local = aiMatrix4x4(Vector(ch.mScalingKeys, ch.mNumScalingKeys, time),
                                Rotation(ch.mRotationKeys, ch.mNumRotationKeys, time),
                                Vector(ch.mPositionKeys, ch.mNumPositionKeys, time));
        }
        // With column vectors the parent stands on the left, the reverse of the row-vector order
        // used by the model code.
        aiMatrix4x4 global = parent * local;
        globals_[node->mName.C_Str()] = global;
        for (unsigned i = 0; i < node->mNumChildren; ++i) Walk(node->mChildren[i], global, time);
    }

    const aiScene& scene_;
    // Set by SkinnedVertices before it calls Walk, which reads it without a check.
    const aiAnimation* anim_ = nullptr;
    std::map<std::string, aiMatrix4x4> globals_;
};

// Our skinned position of every vertex: the influences with our bone matrices.
std::vector<Vec3> OurSkinnedVertices(int model)
{
    const xfile::Mesh& mesh = models::GetData(model)->meshes[0];
    int count = 0;
    const Matrix* bones = models::GetMeshMatrices(model, 0, count);
    std::vector<Vec3> out;
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        Vec3 sum{0, 0, 0};
        // Each vertex owns four consecutive slots in the flat arrays: vertex 2 uses 8 to 11. Slots
        // with weight 0 are skipped before their bone index is read.
        for (int k = 0; k < 4; ++k) {
            float w = mesh.influenceWeights[4 * v + size_t(k)];
            if (w == 0) continue;
            Vec3 p = models::TransformPoint(mesh.positions[v], bones[mesh.influenceBones[4 * v + size_t(k)]]);
            // Not divided by the total weight, unlike the Assimp side, so the two agree only if
            // the stored weights already add up to 1.
            sum = {sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z};
        }
        out.push_back(sum);
    }
    return out;
}

TEST_F(WusonFile, SkinnedVerticesMatchAnAssimpEvaluation)
{
    int model = LoadModel(Wuson.c_str());
    ASSERT_GE(model, 0);
    const xfile::ModelData& data = *models::GetData(model);
    ASSERT_EQ(data.meshes.size(), 1u);
    const xfile::Mesh& mesh = data.meshes[0];
    ASSERT_EQ(mesh.bones.size(), 37u);

    // Assimp splits vertices per corner and would turn the scene right-handed;
    // MakeLeftHanded keeps the file's own space.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(Wuson, aiProcess_MakeLeftHanded);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiMesh& theirs = *scene->mMeshes[0];

    // Each of Assimp's vertices stands on one or more of ours at the same bind position.
    std::vector<std::vector<size_t>> same(theirs.mNumVertices);
    for (unsigned i = 0; i < theirs.mNumVertices; ++i) {
        const aiVector3D& p = theirs.mVertices[i];
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            const Vec3& q = mesh.positions[v];
            // Several of our vertices can share a position and still have different influences, so
            // all the candidates are kept.
            if (std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z) < 1e-5f) same[i].push_back(v);
        }
        ASSERT_FALSE(same[i].empty()) << "assimp vertex " << i;
    }

    AssimpPose oracle(*scene);
    struct Moment {
        const char* set;
        float time;
    };
    for (const Moment& m : {Moment{"Wuson_Run", 1000}, Moment{"Wuson_Run", 2555.5f}, Moment{"Wuson_Walk", 7777},
                            Moment{"Wuson_Walk", 99999}}) {
        SCOPED_TRACE(testing::Message() << m.set << " at " << m.time);
        int a = AttachAnimation(model, SetIndex(data, m.set), AnimationSourceSelf, true);
        ASSERT_GE(a, 0);
        SetAnimationTime(model, a, m.time);
        // Has to follow SetAnimationTime and come before DetachAnimation, as it reads the bone
        // matrices of the current pose.
        std::vector<Vec3> ours = OurSkinnedVertices(model);
        // The model clamps the time to the set's length, so the Assimp side has to be given the
        // same clamped time.
        float clamped = std::fmin(m.time, GetAnimationTotalTime(model, a));
        std::vector<aiVector3D> expected = oracle.SkinnedVertices(m.set, clamped);
        DetachAnimation(model, a);

        float worst = 0, moved = 0;
        for (unsigned i = 0; i < theirs.mNumVertices; ++i) {
            // Replaced in the loop below, because same[i] was asserted not to be empty.
            float best = 1e30f;
            for (size_t v : same[i]) {
                const aiVector3D& e = expected[i];
                // Position alone does not tell which of our coinciding vertices matches this one,
                // so the nearest counts.
                best = std::fmin(best, std::fabs(ours[v].x - e.x) + std::fabs(ours[v].y - e.y) +
                                           std::fabs(ours[v].z - e.z));
                moved = std::fmax(moved, std::fabs(ours[v].x - mesh.positions[v].x) +
                                             std::fabs(ours[v].y - mesh.positions[v].y) +
                                             std::fabs(ours[v].z - mesh.positions[v].z));
            }
            worst = std::fmax(worst, best);
        }
        EXPECT_LT(worst, 2e-4f);
        // Without this check, two evaluations that both stayed in the bind pose would pass as a
        // match.
        EXPECT_GT(moved, 0.05f) << "the pose should differ from the bind pose";
    }
}

}  // namespace
