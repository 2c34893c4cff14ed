#include "engine/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qrn {

namespace {

// Below this length a row counts as degenerate and is cleared.
constexpr float kOrthonormalThreshold = 0.0001f;

void scale_row(float (&row)[4], float factor)
{
    for (float& value : row) value *= factor;
}

// row -= factor * source
void subtract_row(float (&row)[4], const float (&source)[4], float factor)
{
    for (int column = 0; column < 4; ++column) row[column] -= factor * source[column];
}

}  // namespace

const Matrix& Matrix::identity()
{
    static const Matrix shared;
    return shared;
}

bool Matrix::invert()
{
    Matrix result;
    for (int c = 0; c < 4; ++c) {
        // The pivot is the last row below c that beats the diagonal entry itself,
        // not the largest one: stored content depends on this exact choice.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[c][c])) pivot = r;
        }
        if (pivot != c) {
            std::swap(m[pivot], m[c]);
            std::swap(result.m[pivot], result.m[c]);
        }
        if (m[c][c] == 0.0f) return false;

        const float scale = 1.0f / m[c][c];
        scale_row(m[c], scale);
        scale_row(result.m[c], scale);
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const float factor = m[r][c];
            subtract_row(m[r], m[c], factor);
            subtract_row(result.m[r], result.m[c], factor);
        }
    }
    *this = result;
    return true;
}

void Matrix::invert_rigid()
{
    const Vector3 t = translation();
    set_translation({-dot(t, row(0)), -dot(t, row(1)), -dot(t, row(2))});
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
}

void Matrix::orthonormalize()
{
    const Vector3 x = normalized_or_zero(row(0), kOrthonormalThreshold);
    const Vector3 y = normalized_or_zero(row(1) - x * dot(row(1), x), kOrthonormalThreshold);
    set_row(0, x);
    set_row(1, y);
    set_row(2, cross(x, y));
}

void Matrix::set_rotation(float a, float b, float c)
{
    const float s1 = std::sin(a), c1 = std::cos(a);
    const float s2 = std::sin(b), c2 = std::cos(b);
    const float s3 = std::sin(c), c3 = std::cos(c);
    *this = Matrix(c2 * c3, c2 * s3, -s2, 0,                                    //
                   s1 * s2 * c3 - c1 * s3, s1 * s2 * s3 + c1 * c3, s1 * c2, 0,  //
                   c1 * s2 * c3 + s1 * s3, c1 * s2 * s3 - s1 * c3, c1 * c2, 0,  //
                   0, 0, 0, 1);
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    Matrix product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            product.m[r][c] =
                a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
    return product;
}

bool operator==(const Matrix& a, const Matrix& b) { return std::equal(&a.m[0][0], &a.m[0][0] + 16, &b.m[0][0]); }

}  // namespace qrn
