#include "engine/math/gquat.h"

#include <cmath>

namespace qrn {

namespace {

// The single-precision pi the stored animations were made with.
constexpr float kPi = 3.1415927f;
// Below this distance from 1 the cosine counts as 1 (float epsilon).
constexpr float kSpinEpsilon = 1.1920929e-7f;
// From this cosine on slerp blends linearly: sin(omega) gets too small to divide by.
constexpr float kLinearBlendCosine = 0.95f;

}  // namespace

GQuat GQuat::from_axis_angle(const Vector3& axis, float angle)
{
    const float s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

float GQuat::length() const { return std::sqrt(dot(*this, *this)); }

void GQuat::normalize()
{
    const float l = length();
    if (l == 0.0f) {
        *this = GQuat();
        return;
    }
    *this = *this / l;
}

Matrix GQuat::to_matrix() const
{
    const float n = dot(*this, *this);
    const float s = n == 0.0f ? 1.0f : 2.0f / n;
    return Matrix(1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0,  //
                  s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x), 0,  //
                  s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y), 0,  //
                  0, 0, 0, 1);
}

void GQuat::from_matrix(const Matrix& matrix)
{
    const auto& m = matrix.m;
    const float trace = m[0][0] + m[1][1] + m[2][2] + m[3][3];
    if (trace >= 1.0f) {
        const float r = std::sqrt(trace);
        const float f = 1.0f / (2.0f * r);
        w = -r / 2.0f;
        x = (m[2][1] - m[1][2]) * f;
        y = (m[0][2] - m[2][0]) * f;
        z = (m[1][0] - m[0][1]) * f;
        return;
    }
    // Work from the axis with the largest diagonal entry, where r is far from 0.
    const int a = m[0][0] <= m[1][1] ? 1 : 0;
    const int i = m[2][2] > m[a][a] ? 2 : a;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float f = 1.0f / (2.0f * r);
    float q[3];
    q[i] = r / 2.0f;
    q[j] = (m[j][i] + m[i][j]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
    x = q[0];
    y = q[1];
    z = q[2];
    w = (m[j][k] - m[k][j]) * f;
}

GQuat GQuat::slerp(const GQuat& q1, const GQuat& q2, float t)
{
    float cosine = dot(q1, q2);
    GQuat target = q2;
    if (cosine < 0.0f) {
        cosine = -cosine;
        target = -q2;
    }
    if (cosine < kLinearBlendCosine) {
        const float omega = std::acos(cosine);
        return (q1 * std::sin((1.0f - t) * omega) + target * std::sin(t * omega)) / std::sin(omega);
    }
    GQuat blend = q1 + (target - q1) * t;
    blend.normalize();
    return blend;
}

GQuat GQuat::slerp_with_spins(const GQuat& q1, const GQuat& q2, float t, int spins)
{
    float l1 = q1.length();
    float l2 = q2.length();
    if (l1 == 0.0f) l1 = 1.0f;
    if (l2 == 0.0f) l2 = 1.0f;
    float cosine = dot(q1, q2) / (l1 * l2);
    bool flipped = false;
    if (cosine < 0.0f) {
        cosine = -cosine;
        flipped = true;
    }
    float w1, w2;
    if (1.0f - cosine < kSpinEpsilon) {
        w1 = 1.0f - t;
        w2 = t;
    } else {
        const float omega = std::acos(cosine);
        const float phi = (static_cast<float>(spins) * kPi + omega) * t;
        const float sin_omega = std::sin(omega);
        w1 = std::sin(omega - phi) / sin_omega;
        w2 = std::sin(phi) / sin_omega;
    }
    if (flipped) w2 = -w2;
    return q1 * w1 + q2 * w2;
}

}  // namespace qrn
