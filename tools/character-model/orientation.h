// orientation.h: which way a character faces and whether it stands up,
// from the best evidence its file gives, strongest first.
//
// 1. Travel. When the moving set carries the figure along (its skeleton's
//    root moves from the set's start to its end by more than a sixth of the
//    figure's largest extent, BasePoint not pinned), the way it goes is its
//    front and that way is level: a run that rises or sinks says the up
//    axis is wrong. A four-legged figure, longer than tall, is upright when
//    it runs along its length.
// 2. The ground contact of the standing pose: its lowest points, where an
//    upright figure's toes reach out past its shins to the front, and the
//    normals of a flat one (standing_shape.h's EstimateFront). Trusted only
//    for a figure taller than it is long.
// 3. Shape, last: taller than long stands; less than 0.4 times as tall as
//    it is long lies down; in between (a four-legged figure, or one lying
//    on its side?) it cannot tell without travel.
// What none of them decides is said to be unknown, never taken as good.
#pragma once

#include <string>

#include "standing_shape.h"
#include "xfile/model_data.h"

namespace character_model {

struct Travel {
    bool travels = false;  // far enough to count
    Vec3 way{0, 0, 0};     // from the moving set's start to its end
    double distance = 0;
};
Travel TravelOf(const xfile::ModelData& model);

// The front after the evidence above; `how` says which decided, or why none did.
FrontEstimate EstimateFrontOfCharacter(const xfile::ModelData& model);

enum class Verdict { Good, Bad, Unknown };
struct Upright {
    Verdict verdict = Verdict::Unknown;
    std::string how;  // the evidence, for the report
};
Upright JudgeUpright(const xfile::ModelData& model);

// Most of the surface faces one horizontal way and it is thin that way: seen
// from behind (culled) or edge on, it vanishes.
bool IsFlatOneSided(const std::vector<PosedTriangle>& triangles);

}  // namespace character_model
