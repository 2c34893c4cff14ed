#pragma once

#include "engine/math/vector3.h"

namespace qrn {

// A 4x4 float matrix for row vectors: a point transforms as p' = p * M. Rows 0
// to 2 hold the transformed x, y and z axes, row 3 the translation; column 3 is
// (0, 0, 0, 1) for affine transforms. In a product A * B, A applies first.
class Matrix {
public:
    // m[row][column], stored row by row.
    float m[4][4];

    // The identity.
    Matrix() : Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}
    // Sixteen values, row by row.
    Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21,
           float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }

    // One identity shared by the whole program.
    static const Matrix& identity();

    // General inverse in place by Gauss-Jordan elimination. A singular matrix
    // stops the elimination where it is found and is left as far as it got;
    // the answer is false then, true otherwise.
    bool invert();

    // Inverse in place of a rotation plus translation (3x3 block orthonormal,
    // column 3 (0, 0, 0, 1)): the block is transposed, the translation becomes -t * R^T.
    void invert_rigid();

    // Makes rows 0 to 2 an orthonormal right-handed basis again (Gram-Schmidt on
    // rows 0 and 1, row 2 = row 0 x row 1); a row shorter than 0.0001 becomes
    // zero. Row 3 and column 3 are left alone.
    void orthonormalize();

    // Sets the whole matrix to the rotation by a about x, then b about y, then c
    // about z (radians, applied in that order to row vectors); no translation.
    void set_rotation(float a, float b, float c);

    Vector3 row(int index) const { return {m[index][0], m[index][1], m[index][2]}; }
    void set_row(int index, const Vector3& v)
    {
        m[index][0] = v.x;
        m[index][1] = v.y;
        m[index][2] = v.z;
    }
    Vector3 translation() const { return row(3); }
    void set_translation(const Vector3& t) { set_row(3, t); }

    // p * M with w = 1 (translation applied) and with w = 0 (direction only).
    // Inline: scene updates and collision tests run them per object and shape.
    Vector3 transform_point(const Vector3& p) const { return transform_direction(p) + translation(); }
    Vector3 transform_direction(const Vector3& d) const
    {
        return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],  //
                d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],  //
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
    }

    friend Matrix operator*(const Matrix& a, const Matrix& b);
    friend bool operator==(const Matrix& a, const Matrix& b);
};

}  // namespace qrn
