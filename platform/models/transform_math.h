// transform_math.h: the few row-vector transform operations the model system
// needs, written out in the file's own convention.
//
// Everything here is row-vector maths (v' = v * M, translation in the last
// row), the convention of .X files and of Platform.h, so matrices from the
// file are used as they are and products read in the order the format states
// them (world = local * parentWorld). glm is column-vector; mixing the two
// would mean transposing at every boundary and reversing every product, so the
// model system keeps to these functions instead.
//
// Quaternions are kept as the file stores them, (w, x, y, z). The file's
// rotation keys are defined through the standard column-vector rotation
// matrix R(q), written row by row into the local matrix; in row-vector maths
// that matrix rotates by the conjugate of q. MatrixFromScaleRotationTranslation
// therefore writes R(q) itself, never its transpose.
#pragma once

#include "Platform.h"

namespace models {

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
};

struct Float3 {
    float v[3] = {0, 0, 0};
};

Matrix IdentityMatrix();

// a * b in row-vector terms: v * (a * b) == (v * a) * b.
Matrix Multiply(const Matrix& a, const Matrix& b);

// The point p transformed by m (w = 1).
Vec3 TransformPoint(const Vec3& p, const Matrix& m);

// S * R(q) * T: rows 0..2 are the rows of R(q) scaled by the scale components,
// row 3 the translation. q need not be normalised (a zero q gives identity R).
Matrix MatrixFromScaleRotationTranslation(const Float3& scale, const Quat& q, const Float3& translation);

// The inverse of MatrixFromScaleRotationTranslation for a matrix without
// shear: scale = row lengths (the first one negative for a mirroring matrix),
// q normalised with w >= 0, translation = last row. Returns false when the
// rebuilt matrix differs from m by more than a small tolerance (shear,
// perspective or a zero scale); the outputs are then the nearest guess.
bool DecomposeMatrix(const Matrix& m, Float3& scale, Quat& q, Float3& translation);

Quat Normalized(const Quat& q);  // identity for a zero quaternion

// Shortest-path spherical interpolation from a to b by f in [0, 1]; a and b
// normalised. Falls back to a normalised linear blend when they nearly agree.
Quat Slerp(const Quat& a, const Quat& b, float f);

Float3 Lerp(const Float3& a, const Float3& b, float f);
Matrix LerpMatrix(const Matrix& a, const Matrix& b, float f);  // element by element

}  // namespace models
