// orientation.cpp: travel, ground contact and shape, weighed in that order.
#include "orientation.h"

#include <cmath>
#include <cstdio>

namespace character_model {

namespace {

// Judges from a model's movement and geometry which way the figure faces, whether it stands up and
// whether it is a flat sheet seen from one side only. TravelOf measures how far the skeleton's
// root goes during the moving set; EstimateFrontOfCharacter and JudgeUpright combine that with the
// size and shape of the standing pose, taking Y as up. No state is kept between calls, so each of
// them poses the model anew, while IsFlatOneSided works on triangles its caller has posed.
std::string Number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, std::fabs(v) >= 100 ? "%.0f" : "%.3g", v);
    return buffer;
}

// The horizontal axis a direction leans along, or Unknown when it leans
// between two (the larger part under 1.5 times the smaller).
Facing Along(double x, double z)
{
    const double major = std::fmax(std::fabs(x), std::fabs(z)), minor = std::fmin(std::fabs(x), std::fabs(z));
    // Written as a negated comparison so that NaN is refused along with zero. For x = 3 and z =
    // -4, 4 is under 4.5 and the answer is Unknown; for x = 2 and z = -4, 4 is over 3 and it is
    // MinusZ.
    if (!(major > 0) || major < 1.5 * minor) return Facing::Unknown;
    if (std::fabs(z) >= std::fabs(x)) return z < 0 ? Facing::MinusZ : Facing::PlusZ;
    return x < 0 ? Facing::MinusX : Facing::PlusX;
}

// Level means at least twice as far along the ground as up or down: 10 along and 5 up passes, 10
// along and 6 up does not. No movement at all passes too, so callers look at `travels` first.
bool Level(const Travel& t) { return std::hypot(t.way.x, t.way.z) >= 2 * std::fabs(t.way.y); }

}  // namespace

Travel TravelOf(const xfile::ModelData& model)
{
    Travel travel;
    Poser poser(model);
    const float length = poser.Length(MovingAnimation);
    const Extent standing = ExtentOf(poser.At(StandingAnimation, 0));
    // Without a length there is no end to compare with the start, and without a standing figure no
    // size to measure the distance against. The early returns leave `travels` false, which sends
    // callers to the pose instead.
    if (!(length > 0) || standing.empty) return travel;
    // Where the skeleton's root goes: the figure's own movements (a bend, a
    // swing of the arms) leave it where it is.
    const int root = SkeletonRoot(model);
    if (root < 0) return travel;
    // PlaceOf reads the pose that the last Compute made, so the start must be copied out before
    // the end is computed.
    poser.Compute(MovingAnimation, 0);
    const Vec3 from = poser.PlaceOf(root);
    poser.Compute(MovingAnimation, length);
    const Vec3 to = poser.PlaceOf(root);
    travel.way = {to.x - from.x, to.y - from.y, to.z - from.z};
    travel.distance = std::sqrt(double(travel.way.x) * travel.way.x + double(travel.way.y) * travel.way.y +
                                double(travel.way.z) * travel.way.z);
    const Vec3 size = standing.Size();
    // A figure whose largest extent is 600 has to move more than 100 units; the share makes the
    // test independent of the model's scale.
    travel.travels = travel.distance > std::fmax(size.x, std::fmax(size.y, size.z)) / 6;
    return travel;
}

FrontEstimate EstimateFrontOfCharacter(const xfile::ModelData& model)
{
    FrontEstimate front;
    const Travel travel = TravelOf(model);
    // Travel that counts is final here: a steep or diagonal path returns its reason and does not
    // fall back to the standing pose.
    if (travel.travels) {
        if (!Level(travel)) {
            front.how = "its moving set travels up or down, not along the ground";
            return front;
        }
        front.facing = Along(travel.way.x, travel.way.z);
        front.how = front.facing == Facing::Unknown ? "its moving set travels diagonally, between two axes"
                                                    : "the way its moving set travels (" + Number(travel.distance) +
                                                          " units)";
        return front;
    }
    const std::vector<PosedTriangle> triangles = PoseStanding(model);
    const Vec3 size = ExtentOf(triangles).Size();
    // The second argument says whether the figure is tall enough for its ground contact to count.
    // The limit is the one JudgeUpright uses for "tallest along Y": 80 high and 100 long still
    // passes.
    return EstimateFront(triangles, size.y >= 0.8 * std::fmax(size.x, size.z));
}

Upright JudgeUpright(const xfile::ModelData& model)
{
    Upright upright;
    const Vec3 size = ExtentOf(PoseStanding(model)).Size();
    const double height = size.y, length = std::fmax(size.x, size.z);
    const Travel travel = TravelOf(model);
    const std::string shape = Number(height) + " tall, " + Number(size.z) + " deep and " + Number(size.x) + " wide";
    // Tested before the height, because a run that climbs shows a wrong up axis even when the
    // figure is tallest along Y.
    if (travel.travels && !Level(travel)) {
        upright.verdict = Verdict::Bad;
        upright.how = "its moving set travels " + Number(std::fabs(travel.way.y)) + " units " +
                      (travel.way.y > 0 ? "up" : "down") + " but " + Number(std::hypot(travel.way.x, travel.way.z)) +
                      " along the ground: it stands on its back, front or tail (made with another axis up?)";
        return upright;
    }
    if (height >= 0.8 * length) {
        upright.verdict = Verdict::Good;
        upright.how = "tallest along Y" + std::string(travel.travels ? ", and its run is level" : "");
        return upright;
    }
    if (travel.travels) {
        // Compares axes, not directions: a figure 40 wide and 120 deep that moves by x = 5, z =
        // -90 has both along Z and is Good, while x = 90, z = 5 runs across its length and stays
        // Unknown.
        const bool alongLength = (size.z >= size.x) == (std::fabs(travel.way.z) >= std::fabs(travel.way.x));
        upright.verdict = alongLength ? Verdict::Good : Verdict::Unknown;
        upright.how = alongLength ? "longer than tall (" + shape + ") and it runs along its length, level: a "
                                    "four-legged figure"
                                  : "longer than tall (" + shape + ") and it runs across its length";
        return upright;
    }
    // 30 high and 100 long lies down; 60 high and 100 long is between the two limits and falls
    // through with the verdict still Unknown.
    if (height < 0.4 * length) {
        upright.verdict = Verdict::Bad;
        upright.how = "it is " + shape + ": it lies down (made with Z up?)";
        return upright;
    }
    upright.how = "it is " + shape + ", and does not travel to tell by: a four-legged figure stands so, "
                  "a lying one too";
    return upright;
}

bool IsFlatOneSided(const std::vector<PosedTriangle>& triangles)
{
    double area = 0, net[3] = {0, 0, 0};
    for (const PosedTriangle& t : triangles) {
        const Vec3 a = {t.p[1].x - t.p[0].x, t.p[1].y - t.p[0].y, t.p[1].z - t.p[0].z};
        const Vec3 b = {t.p[2].x - t.p[0].x, t.p[2].y - t.p[0].y, t.p[2].z - t.p[0].z};
        const double c[3] = {double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
                             double(a.x) * b.y - double(a.y) * b.x};
        const double twice = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        area += twice / 2;
        // `area` adds up sizes while `net` adds up directed areas, so surfaces facing opposite
        // ways cancel: a single quad has a net as large as its area, a closed box has a net of
        // zero.
        for (int k = 0; k < 3; ++k) net[k] += c[k] / 2;
    }
    // The net's Y part is left out, so a sheet facing up or down does not count. Thickness is then
    // taken along the axis the net leans to: a sheet facing Z, 50 wide, 100 tall and 20 deep,
    // passes because 20 is under 25.
    if (!(area > 0) || std::hypot(net[0], net[2]) < 0.6 * area) return false;
    const Vec3 size = ExtentOf(triangles).Size();
    const double thickness = std::fabs(net[2]) >= std::fabs(net[0]) ? size.z : size.x;
    return thickness < 0.25 * std::fmax(size.x, std::fmax(size.y, size.z));
}

}  // namespace character_model
