#pragma once

#include <cmath>

// The double-precision math of the vehicle dynamics and the contact solver.
// Conventions: +y is up; matrices hold row vectors, so the rows of a rotation
// are the body's axes in world coordinates; a body-frame vector b becomes the
// world vector b * R and a world vector u becomes the body-frame vector R * u.
// Quaternions are (w, x, y, z) and a world-frame turn d is applied as d (x) q.

struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vector3d& operator+=(const Vector3d& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr Vector3d& operator-=(const Vector3d& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    constexpr Vector3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    friend constexpr bool operator==(const Vector3d&, const Vector3d&) = default;
};

constexpr Vector3d operator+(Vector3d a, const Vector3d& b) { return a += b; }
constexpr Vector3d operator-(Vector3d a, const Vector3d& b) { return a -= b; }
constexpr Vector3d operator-(const Vector3d& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3d operator*(Vector3d a, double s) { return a *= s; }
constexpr Vector3d operator*(double s, Vector3d a) { return a *= s; }
constexpr Vector3d operator/(const Vector3d& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

constexpr double dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector3d cross(const Vector3d& a, const Vector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vector3d& a) { return std::sqrt(dot(a, a)); }

// a / |a|, or a unchanged when its length is 0.
inline Vector3d normalized_or_zero(const Vector3d& a)
{
    const double l = length(a);
    return l != 0.0 ? a / l : a;
}

inline bool is_finite(const Vector3d& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// 3x3 matrix stored as three row vectors.
struct Matrix3d {
    Vector3d row[3];

    constexpr double operator()(int r, int c) const { return row[r][c]; }
    constexpr double& operator()(int r, int c) { return row[r][c]; }

    static constexpr Matrix3d identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    friend constexpr bool operator==(const Matrix3d&, const Matrix3d&) = default;
};

// m * v: v taken as a column (for a rotation, a world vector into the body frame).
constexpr Vector3d operator*(const Matrix3d& m, const Vector3d& v)
{
    return {dot(m.row[0], v), dot(m.row[1], v), dot(m.row[2], v)};
}

// v * m: v taken as a row (for a rotation, a body-frame vector into the world).
constexpr Vector3d operator*(const Vector3d& v, const Matrix3d& m)
{
    return v.x * m.row[0] + v.y * m.row[1] + v.z * m.row[2];
}

constexpr Matrix3d transpose(const Matrix3d& m)
{
    return {{{m(0, 0), m(1, 0), m(2, 0)}, {m(0, 1), m(1, 1), m(2, 1)}, {m(0, 2), m(1, 2), m(2, 2)}}};
}

inline bool is_finite(const Matrix3d& m) { return is_finite(m.row[0]) && is_finite(m.row[1]) && is_finite(m.row[2]); }

// 4x4 pose in the engine's row-vector form: rows 0 to 2 are the axes with 0 in
// the fourth column, row 3 is the position with 1.
struct Matrix4d {
    double m[4][4] = {};

    constexpr double operator()(int r, int c) const { return m[r][c]; }
    constexpr double& operator()(int r, int c) { return m[r][c]; }

    constexpr Vector3d row3(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    constexpr void set_row(int r, const Vector3d& v, double w)
    {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
        m[r][3] = w;
    }
};

struct Quaterniond {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend constexpr bool operator==(const Quaterniond&, const Quaterniond&) = default;
};

inline bool is_finite(const Quaterniond& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// a (x) b, the Hamilton product.
constexpr Quaterniond quaternion_multiply(const Quaterniond& a, const Quaterniond& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

// The turn by the angle |u| * h about u: (cos(|u| h / 2), sin(|u| h / 2) u / |u|);
// no turn when u is zero. With u an angular velocity and h a time, the turn the
// body makes in that time.
inline Quaterniond rotation_quaternion(const Vector3d& u, double h)
{
    const double l = length(u);
    if (l == 0.0) return {};
    const double half = 0.5 * l * h;
    const double s = std::sin(half) / l;
    return {std::cos(half), s * u.x, s * u.y, s * u.z};
}

// The rotation matrix of q (rows = body axes), without normalising q.
constexpr Matrix3d rotation_matrix(const Quaterniond& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{2 * (w * w + x * x) - 1, 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), 2 * (w * w + y * y) - 1, 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), 2 * (w * w + z * z) - 1}}};
}

// A rotation matrix (rows = body axes) back to a quaternion. The result is the
// negative of the quaternion the matrix was made from: the same rotation.
Quaterniond matrix_to_quaternion(const Matrix3d& m);
