// model_walk.h: the walk over a model that writes its objects to a Sink.
#pragma once

#include "sink.h"
#include "xfile/model_data.h"

namespace xwriter {

// Templates, AnimTicksPerSecond when given, the frame tree depth-first with
// each frame's meshes inside it (meshes of no frame at the top), then the
// animation sets. `model` must have passed Validate.
void WriteModel(Sink& s, const xfile::ModelData& model);

}  // namespace xwriter
