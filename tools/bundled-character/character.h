// character.h: the bundled character as an in-memory .X description.
#pragma once

#include <string>

#include "xfile/model_data.h"

namespace bundled_character {

// Builds the whole character: skeleton under "BasePoint", one skinned mesh,
// and the animation sets Walk, Run, Jump, Wave, Stand (indices 0 to 4).
// Deterministic. False with a reason in `error` if an animation cannot be
// posed.
bool BuildCharacter(xfile::ModelData& model, std::string& error);

}  // namespace bundled_character
