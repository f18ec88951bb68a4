// model_compare.h: one model description against another, field by field.
//
// Floats compare by their bits (signed zeros and NaN patterns included), so
// "reads back the same" means exactly the same; every difference is named
// with the frame, mesh, set or key it is in.
#pragma once

#include <cstring>
#include <vector>

#include "xfile/model_data.h"

namespace support {

// Bitwise equality of two arrays of plain values (floats compared exactly,
// NaN patterns and signed zeros included).
template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

enum class ModelFields {
    // What a file states: a description against what the reader makes of
    // it. A mesh whose description lists no triangle materials reads back
    // as material 0 for every triangle.
    Written,
    // Also what the reader derives (vertex splits, triangle faces, bone
    // influences) and its warnings: two readings of one model.
    All,
};

void ExpectSameModel(const xfile::ModelData& want, const xfile::ModelData& got, ModelFields fields);

}  // namespace support
