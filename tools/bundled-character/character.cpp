// character.cpp: turns the skeleton, the body mesh and the clips into the
// .X description: row-vector matrices, w,x,y,z rotation keys, tick times.
#include "character.h"

#include <algorithm>
#include <cmath>

#include "animations.h"
#include "body_mesh.h"
#include "skeleton.h"

namespace bundled_character {
namespace {

// Every number is rounded to a millionth first: the text form then prints
// it exactly with six decimals, and the output cannot drift with the last
// bits of the maths.
float Q(double v)
{
    const double r = std::round(v * 1e6) / 1e6;
    return static_cast<float>(r == 0 ? 0.0 : r);  // no negative zero
}

Vec3 Q(const glm::dvec3& v) { return {Q(v.x), Q(v.y), Q(v.z)}; }

Matrix Translation(const glm::dvec3& t)
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    m.m[3][0] = Q(t.x);
    m.m[3][1] = Q(t.y);
    m.m[3][2] = Q(t.z);
    return m;
}

// A .X rotation key holds the rotation whose column-vector matrix, written
// row by row, is the row-vector frame matrix: the transpose of ours, i.e.
// our quaternion's conjugate.
xfile::RotationKey RotationKey(uint32_t time, const glm::dquat& q)
{
    xfile::RotationKey k;
    k.time = time;
    k.w = Q(q.w);
    k.x = Q(-q.x);
    k.y = Q(-q.y);
    k.z = Q(-q.z);
    return k;
}

xfile::VectorKey PositionKey(uint32_t time, const glm::dvec3& p)
{
    xfile::VectorKey k;
    k.time = time;
    k.value[0] = Q(p.x);
    k.value[1] = Q(p.y);
    k.value[2] = Q(p.z);
    return k;
}

void AddMesh(xfile::ModelData& model)
{
    const BodyMesh body = BuildBody();
    xfile::Mesh mesh;
    mesh.name = "Body";
    mesh.frame = BasePoint;
    const size_t n = body.positions.size();
    for (size_t i = 0; i < n; ++i) {
        mesh.positions.push_back(Q(body.positions[i]));
        mesh.normals.push_back(Q(body.normals[i]));
        // A front projection: the model carries no texture, but a UV set
        // keeps it ready for one.
        mesh.uvs.push_back(Q(0.5 + body.positions[i].x / 900.0));
        mesh.uvs.push_back(Q(1.0 - body.positions[i].y / 900.0));
        mesh.originalVertex.push_back(static_cast<uint32_t>(i));
    }
    mesh.indices = body.indices;
    mesh.triangleMaterial = body.triangleMaterial;
    for (uint32_t t = 0; t < body.indices.size() / 3; ++t) mesh.triangleFace.push_back(t);
    for (int m = 0; m < static_cast<int>(MaterialCount); ++m) {
        const MaterialLook& look = Look(m);
        xfile::Material material;
        std::copy(look.diffuse, look.diffuse + 4, material.diffuse);
        material.power = look.power;
        std::copy(look.specular, look.specular + 3, material.specular);
        mesh.materials.push_back(material);
    }

    // One SkinWeights per bone below the root, vertices in ascending order.
    std::vector<int> boneSlot(BoneCount, -1);
    for (int b = Hips; b < BoneCount; ++b) {
        xfile::SkinBone bone;
        bone.frameName = BoneName(b);
        bone.frame = b;
        bone.offset = Translation(-RestJoint(b));  // inverse of the rest world: rests are pure translations
        boneSlot[b] = static_cast<int>(mesh.bones.size());
        mesh.bones.push_back(bone);
    }
    mesh.influenceBones.assign(4 * n, 0);
    mesh.influenceWeights.assign(4 * n, 0.0f);
    for (size_t v = 0; v < n; ++v) {
        Influences w = body.influences[v];
        std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t k = 0; k < w.size() && k < 4; ++k) {
            const int slot = boneSlot[w[k].first];
            const float weight = Q(w[k].second);
            if (weight <= 0) continue;
            mesh.bones[static_cast<size_t>(slot)].vertices.push_back(static_cast<uint32_t>(v));
            mesh.bones[static_cast<size_t>(slot)].weights.push_back(weight);
            mesh.influenceBones[4 * v + k] = static_cast<uint8_t>(slot);
            mesh.influenceWeights[4 * v + k] = weight;
        }
    }
    model.meshes.push_back(std::move(mesh));
}

void AddAnimationSet(xfile::ModelData& model, const Clip& clip)
{
    xfile::AnimationSet set;
    set.name = clip.name;
    const uint32_t length = static_cast<uint32_t>(clip.frames) * TicksPerFrame;
    for (int b = 0; b < BoneCount; ++b) {
        xfile::Channel channel;
        channel.frame = b;
        if (b == BasePoint) {
            // Root motion: a straight line toward the front over the clip.
            // The program pins this frame and moves the character itself.
            channel.rotations = {RotationKey(0, glm::dquat(1, 0, 0, 0)), RotationKey(length, glm::dquat(1, 0, 0, 0))};
            channel.positions = {PositionKey(0, {0, 0, 0}),
                                 PositionKey(length, {0, 0, -clip.travelPerFrame * clip.frames})};
        } else {
            glm::dquat previous(1, 0, 0, 0);
            for (int f = 0; f <= clip.frames; ++f) {
                glm::dquat q = clip.poses[static_cast<size_t>(f)].rotation[b];
                if (f < clip.frames && glm::dot(q, previous) < 0) q = -q;  // no long way round between keys
                previous = q;
                const uint32_t time = static_cast<uint32_t>(f) * TicksPerFrame;
                channel.rotations.push_back(RotationKey(time, q));
            }
            // The loop closes exactly, sign included.
            channel.rotations.back() = channel.rotations.front();
            channel.rotations.back().time = length;
            if (b == Hips) {
                for (int f = 0; f <= clip.frames; ++f)
                    channel.positions.push_back(PositionKey(static_cast<uint32_t>(f) * TicksPerFrame,
                                                            clip.poses[static_cast<size_t>(f)].translation[b]));
            } else {
                // Bones keep their length: the rest offset, held over the clip.
                const glm::dvec3 offset = RestJoint(b) - RestJoint(BoneParent(b));
                channel.positions = {PositionKey(0, offset), PositionKey(length, offset)};
            }
        }
        set.channels.push_back(std::move(channel));
    }
    set.length = static_cast<float>(length);
    model.animationSets.push_back(std::move(set));
}

}  // namespace

bool BuildCharacter(xfile::ModelData& model, std::string& error)
{
    model = xfile::ModelData{};
    for (int b = 0; b < BoneCount; ++b) {
        xfile::Frame frame;
        frame.name = BoneName(b);
        frame.parent = BoneParent(b);
        frame.local = Translation(frame.parent < 0 ? RestJoint(b) : RestJoint(b) - RestJoint(frame.parent));
        model.frames.push_back(frame);
    }
    AddMesh(model);
    std::vector<Clip> clips;
    if (!BuildClips(clips, error)) return false;
    for (const Clip& clip : clips) AddAnimationSet(model, clip);
    model.ticksPerSecond = TicksPerSecond;
    model.ticksPerSecondGiven = true;
    return true;
}

}  // namespace bundled_character
