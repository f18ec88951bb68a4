// body_mesh.cpp: the character's skin as lathe shapes (a profile of elliptic
// rings swept along an axis, closed by poles) and one hair shell.
//
// Every part is a closed or nearly closed surface of its own; parts overlap
// where they meet (legs inside the hips, neck inside head and chest), which
// keeps each surface simple and the joins hidden. Normals are averaged per
// part from the faces around each vertex, so every part shades smoothly.
#include "body_mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "skeleton.h"

namespace bundled_character {
namespace {

constexpr double Pi = 3.14159265358979323846;

const MaterialLook Looks[MaterialCount] = {
    {"Skin", {0.98f, 0.80f, 0.66f, 1.0f}, 12.0f, {0.12f, 0.10f, 0.09f}},
    {"Hair", {0.30f, 0.18f, 0.10f, 1.0f}, 24.0f, {0.25f, 0.22f, 0.20f}},
    {"Shirt", {0.16f, 0.36f, 0.80f, 1.0f}, 10.0f, {0.10f, 0.10f, 0.12f}},
    {"ShirtFront", {1.00f, 0.80f, 0.18f, 1.0f}, 10.0f, {0.12f, 0.11f, 0.08f}},
    {"Trousers", {0.24f, 0.24f, 0.30f, 1.0f}, 8.0f, {0.06f, 0.06f, 0.07f}},
    {"Belt", {0.36f, 0.22f, 0.12f, 1.0f}, 30.0f, {0.30f, 0.28f, 0.25f}},
    {"Shoes", {0.74f, 0.16f, 0.12f, 1.0f}, 30.0f, {0.35f, 0.30f, 0.30f}},
    {"EyeWhite", {0.97f, 0.97f, 0.97f, 1.0f}, 40.0f, {0.50f, 0.50f, 0.50f}},
    {"Pupil", {0.07f, 0.09f, 0.16f, 1.0f}, 60.0f, {0.80f, 0.80f, 0.80f}},
    {"Mouth", {0.66f, 0.20f, 0.22f, 1.0f}, 16.0f, {0.15f, 0.10f, 0.10f}},
};

// One ring of a lathe: at distance s along the axis, semi-axes ru (along U)
// and rv (along V), centre shifted by (du, dv). ru = rv = 0 makes a pole.
struct Ring {
    double s, ru, rv, du = 0, dv = 0;
};
using Profile = std::vector<Ring>;

double Smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Samples a smooth curve through the control rings (a cubic Hermite spline
// in s, tangents from the neighbours) at about `step` spacing.
void AppendSmooth(Profile& out, const Profile& control, double step)
{
    const size_t n = control.size();
    auto tangent = [&](size_t k, double Ring::*field) {
        const size_t a = k == 0 ? 0 : k - 1, b = std::min(k + 1, n - 1);
        return (control[b].*field - control[a].*field) / (control[b].s - control[a].s);
    };
    for (size_t k = 0; k + 1 < n; ++k) {
        const Ring& r0 = control[k];
        const Ring& r1 = control[k + 1];
        const double span = r1.s - r0.s;
        const int steps = std::max(1, static_cast<int>(std::lround(span / step)));
        for (int i = (k == 0 ? 0 : 1); i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
            const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
            auto value = [&](double Ring::*field) {
                return h00 * (r0.*field) + h10 * span * tangent(k, field) + h01 * (r1.*field) +
                       h11 * span * tangent(k + 1, field);
            };
            out.push_back({r0.s + t * span, value(&Ring::ru), value(&Ring::rv), value(&Ring::du),
                           value(&Ring::dv)});
        }
    }
}

// A rounded end: quarter-ellipse rings from a pole `depth` beyond the end
// ring out to the end ring itself (which is not repeated).
void AppendCap(Profile& out, const Ring& end, double depth, int steps, bool atStart)
{
    std::vector<Ring> cap;
    for (int i = 0; i < steps; ++i) {
        const double a = 0.5 * Pi * i / steps;  // 0 at the pole
        const double along = depth * std::cos(a);
        cap.push_back({end.s + (atStart ? -along : along), end.ru * std::sin(a), end.rv * std::sin(a),
                       end.du, end.dv});
    }
    if (atStart)
        out.insert(out.begin(), cap.begin(), cap.end());
    else
        out.insert(out.end(), cap.rbegin(), cap.rend());
}

Profile Capped(const Profile& control, double step, double startDepth, double endDepth, int capSteps)
{
    Profile rings;
    AppendSmooth(rings, control, step);
    const Ring first = rings.front(), last = rings.back();
    AppendCap(rings, first, startDepth, capSteps, true);
    AppendCap(rings, last, endDepth, capSteps, false);
    return rings;
}

// An ellipsoid as a lathe along `axis`: half-length c, semi-axes a (along u)
// and b.
Profile EllipsoidProfile(double a, double b, double c, int rings)
{
    Profile p;
    for (int i = 0; i <= rings; ++i) {
        const double t = Pi * i / rings;
        p.push_back({-c * std::cos(t), a * std::sin(t), b * std::sin(t)});
    }
    p.front().ru = p.front().rv = 0;
    p.back().ru = p.back().rv = 0;
    return p;
}

class Builder {
public:
    using MaterialFn = std::function<uint32_t(const glm::dvec3& centre, double s)>;
    using WeightFn = std::function<Influences(double s)>;
    using DeformFn = std::function<glm::dvec3(const glm::dvec3&)>;

    BodyMesh mesh;

    // Sweeps the profile along `axis` from `origin`; U = `u`, V = u x axis.
    // Returns the index of the first vertex of the part.
    size_t Lathe(const glm::dvec3& origin, glm::dvec3 axis, glm::dvec3 u, const Profile& rings,
                 int segments, const MaterialFn& material, const WeightFn& weights,
                 const DeformFn& deform = nullptr)
    {
        axis = glm::normalize(axis);
        u = glm::normalize(u - glm::dot(u, axis) * axis);
        const glm::dvec3 v = glm::cross(u, axis);
        const size_t first = mesh.positions.size();
        std::vector<size_t> ringStart;
        std::vector<double> ringS;
        for (const Ring& r : rings) {
            ringStart.push_back(mesh.positions.size());
            ringS.push_back(r.s);
            const glm::dvec3 centre = origin + axis * r.s + u * r.du + v * r.dv;
            const bool pole = r.ru == 0 && r.rv == 0;
            for (int j = 0; j < (pole ? 1 : segments); ++j) {
                const double phi = 2 * Pi * j / segments;
                glm::dvec3 p = centre + u * (r.ru * std::cos(phi)) + v * (r.rv * std::sin(phi));
                if (deform) p = deform(p);
                AddVertex(p, weights(r.s));
            }
        }
        for (size_t i = 0; i + 1 < rings.size(); ++i) {
            const bool pole0 = rings[i].ru == 0 && rings[i].rv == 0;
            const bool pole1 = rings[i + 1].ru == 0 && rings[i + 1].rv == 0;
            const double sMid = 0.5 * (ringS[i] + ringS[i + 1]);
            for (int j = 0; j < segments; ++j) {
                const int jn = (j + 1) % segments;
                auto at = [&](size_t ring, int seg, bool pole) {
                    return static_cast<uint32_t>(ringStart[ring] + (pole ? 0 : seg));
                };
                const uint32_t a = at(i, j, pole0), b = at(i + 1, j, pole1);
                const uint32_t c = at(i, jn, pole0), d = at(i + 1, jn, pole1);
                // One material per quad, so colour borders follow the grid.
                const glm::dvec3 centre =
                    0.25 * (mesh.positions[a] + mesh.positions[b] + mesh.positions[c] + mesh.positions[d]);
                const uint32_t m = material(centre, sMid);
                if (!pole0 && !pole1) {
                    AddTriangle(a, b, c, m);
                    AddTriangle(b, d, c, m);
                } else if (pole0 && !pole1) {
                    AddTriangle(b, d, a, m);
                } else if (!pole0 && pole1) {
                    AddTriangle(a, b, c, m);
                }
            }
        }
        FinishPart(first, origin + axis * (0.5 * (rings.front().s + rings.back().s)));
        return first;
    }

    // A vertex grid that wraps around in j: rows[i][j] are positions; row 0
    // may be a single pole. Used for the hair shell.
    void Grid(const std::vector<std::vector<glm::dvec3>>& rows, uint32_t material,
              const Influences& weights, const glm::dvec3& inside)
    {
        const size_t first = mesh.positions.size();
        std::vector<size_t> start;
        for (const auto& row : rows) {
            start.push_back(mesh.positions.size());
            for (const glm::dvec3& p : row) AddVertex(p, weights);
        }
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const int segments = static_cast<int>(std::max(rows[i].size(), rows[i + 1].size()));
            const bool pole0 = rows[i].size() == 1;
            for (int j = 0; j < segments; ++j) {
                const int jn = (j + 1) % segments;
                const uint32_t a = static_cast<uint32_t>(start[i] + (pole0 ? 0 : j));
                const uint32_t c = static_cast<uint32_t>(start[i] + (pole0 ? 0 : jn));
                const uint32_t b = static_cast<uint32_t>(start[i + 1] + j);
                const uint32_t d = static_cast<uint32_t>(start[i + 1] + jn);
                if (!pole0) AddTriangle(a, b, c, material);
                AddTriangle(b, d, c, material);
            }
        }
        FinishPart(first, inside);
    }

private:
    void AddVertex(const glm::dvec3& p, const Influences& w)
    {
        mesh.positions.push_back(p);
        mesh.normals.push_back(glm::dvec3(0));
        mesh.influences.push_back(w);
    }

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, uint32_t material)
    {
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
        mesh.triangleMaterial.push_back(material);
    }

    // Orients the part's faces outward (away from `inside`, by majority, so
    // the sweep's handedness never matters) and gives it smooth normals.
    void FinishPart(size_t firstVertex, const glm::dvec3& inside)
    {
        size_t firstTriangle = partTriangles_;
        const size_t triangles = mesh.indices.size() / 3;
        double outward = 0;
        for (size_t t = firstTriangle; t < triangles; ++t) {
            const glm::dvec3 n = FaceNormal(t);
            const glm::dvec3 centroid =
                (mesh.positions[mesh.indices[3 * t]] + mesh.positions[mesh.indices[3 * t + 1]] +
                 mesh.positions[mesh.indices[3 * t + 2]]) / 3.0;
            outward += glm::dot(n, centroid - inside) > 0 ? 1 : -1;
        }
        if (outward < 0)
            for (size_t t = firstTriangle; t < triangles; ++t) std::swap(mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
        for (size_t t = firstTriangle; t < triangles; ++t) {
            const glm::dvec3 n = FaceNormal(t);  // length = twice the area: area weighting
            for (int k = 0; k < 3; ++k) mesh.normals[mesh.indices[3 * t + k]] += n;
        }
        for (size_t i = firstVertex; i < mesh.normals.size(); ++i) {
            const double length = glm::length(mesh.normals[i]);
            mesh.normals[i] = length > 0 ? mesh.normals[i] / length : glm::dvec3(0, 1, 0);
        }
        partTriangles_ = triangles;
    }

    glm::dvec3 FaceNormal(size_t t) const
    {
        const glm::dvec3& p0 = mesh.positions[mesh.indices[3 * t]];
        const glm::dvec3& p1 = mesh.positions[mesh.indices[3 * t + 1]];
        const glm::dvec3& p2 = mesh.positions[mesh.indices[3 * t + 2]];
        return glm::cross(p1 - p0, p2 - p0);
    }

    size_t partTriangles_ = 0;
};

// Weights along a chain of bones: bone k owns the stretch between blends,
// and blend k (s0, s1) hands bone k over to bone k + 1.
Influences Chain(double s, std::initializer_list<int> bones,
                 std::initializer_list<std::pair<double, double>> blends)
{
    const int* bone = bones.begin();
    int k = 0;
    for (const auto& blend : blends) {
        if (s <= blend.first) return {{bone[k], 1.0}};
        if (s < blend.second) {
            const double t = Smoothstep(blend.first, blend.second, s);
            return {{bone[k], 1.0 - t}, {bone[k + 1], t}};
        }
        ++k;
    }
    return {{bone[k], 1.0}};
}

Builder::MaterialFn Only(uint32_t material)
{
    return [material](const glm::dvec3&, double) { return material; };
}

Builder::WeightFn Rigid(int bone)
{
    return [bone](double) { return Influences{{bone, 1.0}}; };
}

// ---- Parts -----------------------------------------------------------------

void AddTorso(Builder& b)
{
    // y, half-width, half-depth; depth centre shifted back (+Z) at the seat.
    const Profile control = {
        {372, 64, 46, 0, 3}, {395, 86, 56, 0, 4}, {425, 84, 54, 0, 2}, {450, 77, 50, 0, 0},
        {472, 74, 48, 0, -1}, {510, 80, 52, 0, -2}, {550, 90, 56, 0, -3}, {590, 96, 56, 0, -2},
        {620, 94, 51, 0, 0}, {640, 78, 44, 0, 0}, {655, 50, 34, 0, 0},
    };
    const Profile rings = Capped(control, 14, 16, 16, 3);
    const auto material = [](const glm::dvec3& c, double y) -> uint32_t {
        if (y < 440) return Trousers;
        if (y < 456) return Belt;
        // The chest panel: the front third of the shirt between belly and collar.
        const double aroundFromFront = std::atan2(std::fabs(c.x), -c.z);
        if (y > 478 && y < 612 && aroundFromFront < 0.72) return ShirtFront;
        return Shirt;
    };
    const auto weights = [](double y) {
        return Chain(y, {Hips, Spine, Chest, Neck}, {{430, 475}, {505, 550}, {640, 668}});
    };
    b.Lathe({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, rings, 24, material, weights);
}

void AddNeck(Builder& b)
{
    const Profile control = {{628, 28, 26}, {665, 25, 24}, {705, 25, 24}};
    b.Lathe({0, 0, 4}, {0, 1, 0}, {1, 0, 0}, Capped(control, 12, 8, 8, 2), 16, Only(Skin),
            [](double y) { return Chain(y, {Chest, Neck, Head}, {{630, 652}, {684, 700}}); });
}

struct HeadShape {
    glm::dvec3 centre{0, 727, 0};
    glm::dvec3 radii{72, 78, 74};
    // Surface point and outward normal at an azimuth from the front (toward
    // +X) and an elevation.
    void At(double azimuth, double elevation, glm::dvec3& point, glm::dvec3& normal) const
    {
        const glm::dvec3 d(std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                           -std::cos(azimuth) * std::cos(elevation));
        point = centre + d * radii;
        normal = glm::normalize(d / radii);
    }
};

// A small ellipsoid set into the head's surface, its depth axis along the
// surface normal. Angles in radians: azimuth from the front toward +X,
// elevation above the head's centre; `sink` moves it in (negative) or out
// along the normal.
struct Feature {
    double azimuth, elevation, sink;
    double width, height, depth;
    uint32_t material;
    int rings, segments;
};

// The eyes and brows are mirrored to both sides (azimuth times -1 and 1).
//                               azimuth elevation sink  width height depth material  rings segments
const Feature EyeWhiteFeature = {0.36,   0.08,     -2.0, 14,   18,    8,    EyeWhite, 6,    12};
const Feature PupilFeature    = {0.36,   0.06,     4.5,  7.5,  10,    4,    Pupil,    5,    10};
const Feature BrowFeature     = {0.37,   0.30,     0.5,  15,   3.5,   3,    Hair,     4,    10};
const Feature MouthFeature    = {0,      -0.36,    0.5,  17,   4.5,   3,    Mouth,    4,    12};

size_t AddFeature(Builder& b, const HeadShape& head, const Feature& f, double side = 1.0)
{
    glm::dvec3 p, n;
    head.At(side * f.azimuth, f.elevation, p, n);
    const glm::dvec3 across = glm::normalize(glm::cross(glm::dvec3(0, 1, 0), n));
    return b.Lathe(p + n * f.sink, n, across, EllipsoidProfile(f.width, f.height, f.depth, f.rings), f.segments,
                   Only(f.material), Rigid(Head));
}

void AddHead(Builder& b)
{
    const HeadShape head;
    // A slightly narrower jaw than crown.
    Profile rings;
    const int count = 14;
    for (int i = 0; i <= count; ++i) {
        const double t = Pi * i / count;
        const double s = -head.radii.y * std::cos(t);
        const double jaw = s < 0 ? 1.0 - 0.12 * (s / head.radii.y) * (s / head.radii.y) : 1.0;
        rings.push_back({s, head.radii.x * std::sin(t) * jaw, head.radii.z * std::sin(t) * jaw});
    }
    rings.front().ru = rings.front().rv = rings.back().ru = rings.back().rv = 0;
    // U along +X, V = U x Y = -Z: rv is the depth toward the face.
    b.Lathe(head.centre, {0, 1, 0}, {1, 0, 0}, rings, 24, Only(Skin), Rigid(Head));

    for (double side : {-1.0, 1.0}) {
        for (const Feature* feature : {&EyeWhiteFeature, &PupilFeature, &BrowFeature})
            AddFeature(b, head, *feature, side);
        // Ears on the sides, a touch behind the middle.
        glm::dvec3 p, n;
        head.At(side * 1.62, 0.0, p, n);
        b.Lathe(p - n * 3.0, n, {0, 0, 1}, EllipsoidProfile(13, 19, 8, 6), 12, Only(Skin), Rigid(Head));
    }
    AddFeature(b, head, MouthFeature);

    // The nose: pointing forward and a little down, the front-most point of the body.
    glm::dvec3 p, n;
    head.At(0, -0.06, p, n);
    const glm::dvec3 axis = glm::normalize(glm::dvec3(0, -0.25, -1));
    b.Lathe(p + axis * 6.0, axis, {1, 0, 0}, EllipsoidProfile(11, 13, 20, 8), 12, Only(Skin), Rigid(Head));
}

void AddHair(Builder& b)
{
    const glm::dvec3 centre(0, 730, 3);
    const glm::dvec3 radii(79, 84, 81);
    const HeadShape head;
    const int rowsCount = 8, segments = 24;
    // The hairline: high on the forehead, over the ears, low at the nape.
    auto edge = [](double azimuth) { return 0.95 + (2.15 - 0.95) * 0.5 * (1 - std::cos(azimuth)); };
    std::vector<std::vector<glm::dvec3>> rows;
    rows.push_back({centre + glm::dvec3(0, radii.y, 0)});
    for (int i = 1; i <= rowsCount + 1; ++i) {
        std::vector<glm::dvec3> row;
        for (int j = 0; j < segments; ++j) {
            const double azimuth = 2 * Pi * j / segments;
            if (i <= rowsCount) {
                const double polar = edge(azimuth) * i / rowsCount;
                const glm::dvec3 d(std::sin(polar) * std::sin(azimuth), std::cos(polar),
                                   -std::sin(polar) * std::cos(azimuth));
                row.push_back(centre + d * radii);
            } else {
                // A lip folding back under the edge, into the head, so the
                // shell never shows its open rim.
                const double polar = edge(azimuth) + 0.05;
                const glm::dvec3 d(std::sin(polar) * std::sin(azimuth), std::cos(polar),
                                   -std::sin(polar) * std::cos(azimuth));
                row.push_back(head.centre + d * (head.radii - 4.0));
            }
        }
        rows.push_back(row);
    }
    b.Grid(rows, Hair, {{Head, 1.0}}, centre);
}

void AddArm(Builder& b, double side)
{
    const int upper = side > 0 ? LeftUpperArm : RightUpperArm;
    const int fore = side > 0 ? LeftForearm : RightForearm;
    const int hand = side > 0 ? LeftHand : RightHand;
    const glm::dvec3 shoulder = RestJoint(upper);
    const glm::dvec3 down = glm::normalize(RestJoint(hand) - shoulder);

    // A short sleeve, then the bare arm: one sweep, the sleeve's hem a step
    // in the profile.
    Profile sleeve, arm;
    AppendSmooth(sleeve, {{0, 34, 34}, {30, 33, 33}, {60, 31.5, 31.5}}, 10);
    AppendCap(sleeve, sleeve.front(), 34, 5, true);
    AppendSmooth(arm, {{63, 26.5, 26.5}, {95, 26, 25}, {130, 22.5, 21.5}, {168, 24, 22}, {210, 20, 18},
                       {246, 16.5, 14.5}}, 14);
    AppendCap(arm, arm.back(), 12, 3, false);
    Profile rings = sleeve;
    rings.insert(rings.end(), arm.begin(), arm.end());
    b.Lathe(shoulder, down, {0, 0, 1}, rings, 14,
            [](const glm::dvec3&, double s) -> uint32_t { return s < 62 ? Shirt : Skin; },
            [=](double s) { return Chain(s, {Chest, upper, fore, hand}, {{-24, 14}, {112, 148}, {236, 252}}); });

    // A mitten hand with a thumb toward the front.
    const glm::dvec3 wrist = RestJoint(hand);
    b.Lathe(wrist + down * 34.0, down, {0, 0, 1}, EllipsoidProfile(25, 16, 37, 8), 12, Only(Skin),
            Rigid(hand));
    const glm::dvec3 thumbAxis = glm::normalize(down + glm::dvec3(0, 0, -0.9));
    b.Lathe(wrist + down * 16.0 + glm::dvec3(0, 0, -18), thumbAxis, {1, 0, 0}, EllipsoidProfile(8, 8, 15, 5),
            8, Only(Skin), Rigid(hand));
}

void AddLeg(Builder& b, double side)
{
    const int thigh = side > 0 ? LeftThigh : RightThigh;
    const int shin = side > 0 ? LeftShin : RightShin;
    const int foot = side > 0 ? LeftFoot : RightFoot;
    const glm::dvec3 hip = RestJoint(thigh);
    const Profile control = {
        {0, 41, 42}, {40, 40, 41}, {100, 36, 37}, {170, 29, 30}, {215, 31, 33}, {280, 24, 25}, {330, 21, 22},
    };
    b.Lathe(hip, {0, -1, 0}, {1, 0, 0}, Capped(control, 16, 40, 12, 3), 16, Only(Trousers),
            [=](double s) { return Chain(s, {Hips, thigh, shin, foot}, {{-10, 35}, {150, 190}, {318, 338}}); });

    // The shoe: swept heel to toe, its bottom pressed flat onto the ground.
    const glm::dvec3 origin(hip.x, 28, 0);
    const Profile shoe = {
        {-22, 29, 38, 0, 8}, {0, 31, 40, 0, 6}, {25, 32, 34, 0, 2}, {50, 31, 28, 0, -1}, {62, 28, 25, 0, -2},
    };
    b.Lathe(origin, {0, 0, -1}, {1, 0, 0}, Capped(shoe, 12, 16, 13, 3), 16, Only(Shoes), Rigid(foot),
            [](const glm::dvec3& p) { return glm::dvec3(p.x, std::max(p.y, 0.0), p.z); });
}

}  // namespace

const MaterialLook& Look(int material) { return Looks[material]; }

BodyMesh BuildBody()
{
    Builder b;
    AddTorso(b);
    AddNeck(b);
    AddHead(b);
    AddHair(b);
    for (double side : {1.0, -1.0}) {
        AddArm(b, side);
        AddLeg(b, side);
    }
    return std::move(b.mesh);
}

}  // namespace bundled_character
