// xfile_reader.h: reads .X model files (text, binary, MSZIP-compressed; 32- or
// 64-bit floats; versions 0302 and 0303) into a ModelData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "xfile/model_data.h"

namespace xfile {

// Read a whole file. True on success; false with a one-line message in
// `error` ("<file>: line N: expected ..." for text, "<file>: byte N: ..." for
// binary; in a compressed file "line N of the inflated text" or "byte N of
// the inflated data"), and `out` left empty. Nothing is printed and nothing
// is thrown. Unresolvable names are not errors: see ModelData::warnings.
bool ReadFile(const std::string& path, ModelData& out, std::string& error);

// Read from memory; `name` is used in error messages only.
bool ReadBuffer(const uint8_t* data, size_t size, const std::string& name, ModelData& out,
                std::string& error);

}  // namespace xfile
