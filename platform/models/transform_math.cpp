// transform_math.cpp: see transform_math.h.
#include "models/transform_math.h"

#include <algorithm>
#include <cmath>

namespace models {

// Builds, multiplies, splits and blends row-vector transforms, with no state kept between calls.
// MatrixFromScaleRotationTranslation and DecomposeMatrix are a pair: the second takes scales from
// row lengths and a quaternion from the normalised rows, then rebuilds the matrix through the
// first to test its own answer. Normalized sits under both directions and under Slerp, so rounding
// drift in a quaternion does not build up from one step to the next.
Matrix IdentityMatrix()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Vec3 TransformPoint(const Vec3& p, const Matrix& m)
{
    // The last column of m is ignored and nothing is divided by w, so this holds for affine
    // matrices and not for projections.
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Quat Normalized(const Quat& q)
{
    float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // Written as a negated comparison so that a NaN length also ends in the identity, not just a
    // length near zero.
    if (!(length > 1e-20f)) return Quat{};
    float inverse = 1.0f / length;
    return {q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse};
}

Matrix MatrixFromScaleRotationTranslation(const Float3& scale, const Quat& rotation, const Float3& translation)
{
    // The products below give a rotation only for a unit quaternion; another length would leak
    // into the result as extra scale or skew.
    Quat q = Normalized(rotation);
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;

    // R(q) of the column-vector convention, row by row (see the header).
    const float r[3][3] = {
        {1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
        {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
        {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)},
    };
    Matrix m{};
    for (int i = 0; i < 3; ++i) {
        // S stands on the left of the product, so scale i multiplies the whole of row i, not
        // column i.
        for (int j = 0; j < 3; ++j) m.m[i][j] = scale.v[i] * r[i][j];
        m.m[3][i] = translation.v[i];
    }
    m.m[3][3] = 1.0f;
    return m;
}

namespace {

// The quaternion whose R(q) is the rotation matrix r (rows orthonormal,
// determinant +1), by the largest-diagonal method so no division is small.
Quat QuatFromRotationRows(const float r[3][3])
{
    Quat q;
    float trace = r[0][0] + r[1][1] + r[2][2];
    // For a rotation the trace is 4w² - 1, so a positive one means |w| > 0.5 and a divisor above
    // 2. A quarter turn about Z has rows (0,-1,0), (1,0,0), (0,0,1): trace 1, s = 2.828, w =
    // 0.707, z = 2 / 2.828 = 0.707.
    if (trace > 0.0f) {
        float s = 2.0f * std::sqrt(trace + 1.0f);  // 4w
        q.w = 0.25f * s;
        q.x = (r[2][1] - r[1][2]) / s;
        q.y = (r[0][2] - r[2][0]) / s;
        q.z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        // DecomposeMatrix calls this before it has ruled out shear, so the rows may not be a true
        // rotation. The clamp keeps the root real and the zero test below prevents a division by
        // zero. A half turn about X, diagonal (1,-1,-1), gives s = 4, x = 1, w = 0.
        float s = 2.0f * std::sqrt(std::max(0.0f, 1.0f + r[0][0] - r[1][1] - r[2][2]));  // 4x
        if (s == 0.0f) return Quat{};
        q.w = (r[2][1] - r[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (r[0][1] + r[1][0]) / s;
        q.z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        float s = 2.0f * std::sqrt(std::max(0.0f, 1.0f + r[1][1] - r[0][0] - r[2][2]));  // 4y
        if (s == 0.0f) return Quat{};
        q.w = (r[0][2] - r[2][0]) / s;
        q.x = (r[0][1] + r[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (r[1][2] + r[2][1]) / s;
    } else {
        float s = 2.0f * std::sqrt(std::max(0.0f, 1.0f + r[2][2] - r[0][0] - r[1][1]));  // 4z
        if (s == 0.0f) return Quat{};
        q.w = (r[1][0] - r[0][1]) / s;
        q.x = (r[0][2] + r[2][0]) / s;
        q.y = (r[1][2] + r[2][1]) / s;
        q.z = 0.25f * s;
    }
    q = Normalized(q);
    // q and -q are the same rotation; choosing w >= 0 gives equal matrices equal quaternions,
    // except that a half turn (w = 0) may keep either sign.
    if (q.w < 0) q = {-q.w, -q.x, -q.y, -q.z};
    return q;
}

}  // namespace

bool DecomposeMatrix(const Matrix& m, Float3& scale, Quat& q, Float3& translation)
{
    float rows[3][3];
    bool degenerate = false;
    for (int i = 0; i < 3; ++i) {
        translation.v[i] = m.m[3][i];
        float length = std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2]);
        scale.v[i] = length;
        // A collapsed row has no direction to recover. Dividing by 1 avoids infinities and lets
        // the remaining outputs still be filled in before the function returns false.
        if (!(length > 1e-12f)) {
            degenerate = true;
            length = 1.0f;
        }
        for (int j = 0; j < 3; ++j) rows[i][j] = m.m[i][j] / length;
    }
    float determinant = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                        rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                        rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    // For the diagonal (2, 3, -4) the normalised rows have determinant -1. The scale becomes (-2,
    // 3, 4) and the rows (-1, 1, -1), a half turn about Y, and their product is the original
    // matrix again.
    if (determinant < 0) {
        // A mirror: carry it in the first scale so the rest is a rotation.
        scale.v[0] = -scale.v[0];
        for (int j = 0; j < 3; ++j) rows[0][j] = -rows[0][j];
    }
    q = QuatFromRotationRows(rows);
    if (degenerate) return false;

    // Accept only what rebuilds: anything else (shear, a projective column)
    // is not an S, R, T product.
    Matrix rebuilt = MatrixFromScaleRotationTranslation(scale, q, translation);
    // The tolerance grows with the largest entry, translation included, and never drops below
    // 1e-4: a frame moved by 500 units may differ by 0.05 in each element.
    float size = 1.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) size = std::max(size, std::fabs(m.m[i][j]));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The negated test also rejects a NaN, which would pass a plain "greater than" check.
            if (!(std::fabs(rebuilt.m[i][j] - m.m[i][j]) <= 1e-4f * size)) return false;
        }
    }
    return true;
}

Quat Slerp(const Quat& a, const Quat& b, float f)
{
    float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    Quat target = b;
    if (dot < 0) {  // q and -q are the same rotation: take the short way round
        dot = -dot;
        target = {-b.w, -b.x, -b.y, -b.z};
    }
    float wa, wb;
    // Near dot = 1 the sine below goes to zero, so plain weights are used and the final Normalized
    // restores the length. This branch also catches a dot that rounding pushed above 1, for which
    // acos has no result.
    if (dot > 0.9995f) {
        wa = 1.0f - f;
        wb = f;
    } else {
        float angle = std::acos(dot);
        float inverseSine = 1.0f / std::sin(angle);
        // The weights need not add up to 1: with 60 degrees between the quaternions and f = 0.5,
        // both are 0.5 / 0.866 = 0.577.
        wa = std::sin((1.0f - f) * angle) * inverseSine;
        wb = std::sin(f * angle) * inverseSine;
    }
    return Normalized({wa * a.w + wb * target.w, wa * a.x + wb * target.x, wa * a.y + wb * target.y,
                       wa * a.z + wb * target.z});
}

Float3 Lerp(const Float3& a, const Float3& b, float f)
{
    Float3 r;
    for (int i = 0; i < 3; ++i) r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
    return r;
}

Matrix LerpMatrix(const Matrix& a, const Matrix& b, float f)
{
    Matrix r;
    // Blending elements does not keep a rotation rigid: halfway between the identity and a half
    // turn about Z, the X and Y rows are zero.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] + (b.m[i][j] - a.m[i][j]) * f;
    return r;
}

}  // namespace models
