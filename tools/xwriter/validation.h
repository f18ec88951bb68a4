// validation.h: what a description must hold for the writer to write it faithfully.
#pragma once

#include <string>

#include "xfile/model_data.h"

namespace xwriter {

// Everything the walk indexes, and everything a reader could not give back:
// true, or false with a one-line reason in `error`.
bool Validate(const xfile::ModelData& model, std::string& error);

}  // namespace xwriter
