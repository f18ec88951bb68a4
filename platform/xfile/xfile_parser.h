// xfile_parser.h: turns the token stream of a .X body into a ModelData.
#pragma once

#include "xfile/model_data.h"
#include "xfile/xfile_tokenizer.h"

namespace xfile {

// Reads every data object of the body. The standard templates are built in,
// so template declarations in the file are skipped, as are data objects of
// unknown types (with their children). False on malformed input, with the
// one-line reason in tokens.Error().
bool ParseModel(Tokenizer& tokens, ModelData& out);

}  // namespace xfile
