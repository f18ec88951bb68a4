// model_builder.h: small hand-built models for the model system's tests, and
// matrix comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform.h"
#include "models/model_system.h"
#include "xfile/model_data.h"

namespace testmodel {

// Builds model descriptions in memory and compares the matrices the model system makes of them.
// The Add helpers append to a ModelData and return the new index, which callers pass on as a
// parent, channel or mesh number, so a parent frame is added before its children. Once the
// description is loaded into the table, a probe mesh exposes its frame's world matrix, and the
// fixture empties that table around each test.
inline Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

inline Matrix Rows(std::vector<float> r)  // 16 values, row by row
{
    Matrix m{};
    // Needs at least 16 values; r[6], for example, lands in row 1, column 2.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = r[size_t(i)];
    return m;
}

inline Matrix Translation(float x, float y, float z)
{
    Matrix m = Identity();
    // Translation sits in the last row, as for row vectors multiplied from the left.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

inline int AddFrame(xfile::ModelData& data, const std::string& name, int parent, const Matrix& local)
{
    xfile::Frame f;
    f.name = name;
    f.parent = parent;
    f.local = local;
    data.frames.push_back(f);
    return int(data.frames.size()) - 1;
}

inline xfile::VectorKey VKey(uint32_t time, float x, float y, float z)
{
    xfile::VectorKey k;
    k.time = time;
    k.value[0] = x;
    k.value[1] = y;
    k.value[2] = z;
    return k;
}

inline xfile::RotationKey RKey(uint32_t time, float w, float x, float y, float z)
{
    xfile::RotationKey k;
    k.time = time;
    k.w = w;
    k.x = x;
    k.y = y;
    k.z = z;
    return k;
}

inline xfile::MatrixKey MKey(uint32_t time, const Matrix& m)
{
    xfile::MatrixKey k;
    k.time = time;
    k.value = m;
    return k;
}

// An unskinned mesh hanging on `frame`, so its one matrix is that frame's world.
inline int AddProbeMesh(xfile::ModelData& data, int frame)
{
    xfile::Mesh mesh;
    mesh.frame = frame;
    mesh.positions = {{0, 0, 0}};
    data.meshes.push_back(mesh);
    return int(data.meshes.size()) - 1;
}

// The one matrix of an unskinned mesh (the world of its frame).
inline Matrix ProbeWorld(int model, int mesh)
{
    int count = 0;
    const Matrix* m = models::GetMeshMatrices(model, mesh, count);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(count, 1);
    // A failed EXPECT does not stop the function, so a null result must not be read here; the
    // identity is returned for it.
    return m ? m[0] : Identity();
}

inline ::testing::AssertionResult MatrixNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Written as a negated <= so that a NaN element fails: an ordered comparison with NaN
            // is false, and a plain > would let it pass.
            if (!(std::fabs(actual.m[i][j] - expected.m[i][j]) <= tolerance)) {
                ::testing::AssertionResult r = ::testing::AssertionFailure();
                r << "element [" << i << "][" << j << "] is " << actual.m[i][j] << ", expected "
                  << expected.m[i][j] << "\nactual:";
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b) r << (b == 0 ? "\n  " : " ") << actual.m[a][b];
                return r;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Every test starts and ends with an empty model table.
class ModelTable : public ::testing::Test {
protected:
    // A fixture that overrides SetUp must call this one before it loads a model, or the load may
    // not start from an empty table.
    void SetUp() override { models::ReleaseAll(); }
    void TearDown() override { models::ReleaseAll(); }
};

}  // namespace testmodel
