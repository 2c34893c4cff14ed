#pragma once

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {

// A quaternion x, y, z, w (w last). A unit quaternion is a rotation; q and -q
// are the same one. Plain value; operations return new values unless they say
// "in place".
struct GQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr GQuat() = default;
    constexpr GQuat(float x_value, float y_value, float z_value, float w_value)
        : x(x_value), y(y_value), z(z_value), w(w_value)
    {
    }

    // The rotation by angle (radians) about axis; the axis is used unscaled, so
    // only a unit axis gives a unit quaternion.
    static GQuat from_axis_angle(const Vector3& axis, float angle);

    // Divides by the length in place; a zero quaternion becomes (0, 0, 0, 1).
    void normalize();
    float length() const;

    // The rotation matrix (no translation) of this quaternion, scaled to unit
    // length first; a zero quaternion gives the identity.
    Matrix to_matrix() const;

    // Sets this quaternion, in place, from the 3x3 rotation block of matrix (the
    // trace includes m[3][3]). to_matrix of the result gives the block back.
    void from_matrix(const Matrix& matrix);

    // Spherical interpolation along the shorter arc; close quaternions
    // (cos >= 0.95) are blended linearly and normalised.
    static GQuat slerp(const GQuat& q1, const GQuat& q2, float t);

    // Spherical interpolation with spins extra half turns; the inputs are used
    // as passed (not normalised) and so is the result.
    static GQuat slerp_with_spins(const GQuat& q1, const GQuat& q2, float t, int spins);

    friend constexpr bool operator==(const GQuat&, const GQuat&) = default;
};

constexpr GQuat operator+(const GQuat& a, const GQuat& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr GQuat operator-(const GQuat& a, const GQuat& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr GQuat operator-(const GQuat& q) { return {-q.x, -q.y, -q.z, -q.w}; }
constexpr GQuat operator*(const GQuat& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
constexpr GQuat operator*(float s, const GQuat& q) { return q * s; }
constexpr GQuat operator/(const GQuat& q, float s) { return q * (1.0f / s); }

// The quaternion product a (x) b.
constexpr GQuat operator*(const GQuat& a, const GQuat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,  //
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,  //
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,  //
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Four-component dot product.
constexpr float dot(const GQuat& a, const GQuat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace qrn
