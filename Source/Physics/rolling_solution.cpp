#include "Source/Physics/rolling_solution.h"

#include <cmath>

namespace {

struct Planar {
    double x = 0.0;
    double z = 0.0;
};

double dot(Planar a, Planar b) { return a.x * b.x + a.z * b.z; }
// The moment of a force f at p about the y axis.
double moment(Planar p, Planar f) { return p.x * f.z - p.z * f.x; }
Planar unit(double x, double z)
{
    const double l = std::hypot(x, z);
    return {x / l, z / l};
}

// Per-wheel data shared by both solutions.
struct Wheels {
    std::array<Planar, 4> position;
    std::array<double, 4> radius;
    std::array<double, 4> inertia;
};

Wheels wheels_of(const RollingSystem& s)
{
    return {{{{s.x0, s.z0}, {s.x1, s.z1}, {s.x1, -s.z1}, {s.x0, -s.z0}}},
            {s.front_radius, s.back_radius, s.back_radius, s.front_radius},
            {s.front_spin_inertia, s.back_spin_inertia, s.back_spin_inertia, s.front_spin_inertia}};
}

// Solves the symmetric positive-definite a * x = b by Cholesky; false when a
// is not positive definite.
bool solve_spd3(const double a[3][3], const double b[3], double x[3])
{
    double l[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(sum > 0.0)) return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    double y[3];
    for (int i = 0; i < 3; ++i) {
        double sum = b[i];
        for (int k = 0; k < i; ++k) sum -= l[i][k] * y[k];
        y[i] = sum / l[i][i];
    }
    for (int i = 2; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < 3; ++k) sum -= l[k][i] * x[k];
        x[i] = sum / l[i][i];
    }
    return true;
}

}  // namespace

TyreForces solve_rolling_straight(const RollingSystem& s)
{
    const Wheels w = wheels_of(s);
    double drive = 0.0, inertia = 0.0;
    for (int i = 0; i < 4; ++i) {
        drive += s.torque[i] / w.radius[i];
        inertia += w.inertia[i] / (w.radius[i] * w.radius[i]);
    }
    const double ax = (drive + s.mass * s.gravity_x) / (s.mass + inertia);

    TyreForces f;
    double side_moment = 0.0;
    for (int i = 0; i < 4; ++i) {
        f.x[i] = s.torque[i] / w.radius[i] - ax * w.inertia[i] / (w.radius[i] * w.radius[i]);
        side_moment += w.position[i].z * f.x[i];
    }
    f.z[0] = (side_moment + s.x1 * s.mass * s.gravity_z) / (s.x0 - s.x1);
    f.z[1] = -s.mass * s.gravity_z - f.z[0];
    return f;
}

TyreForces solve_rolling_min_norm(const RollingSystem& s)
{
    const Wheels w = wheels_of(s);
    const double base = s.x0 - s.x1;
    const double sd = std::sin(s.steer), cd = std::cos(s.steer);

    // Rolling directions; wheel 3's shares wheel 0's turning centre, written
    // so that it stays finite as the steer angle goes to 0.
    std::array<Planar, 4> roll;
    roll[0] = {cd, sd};
    roll[1] = roll[2] = {1.0, 0.0};
    const Planar ackermann = unit(base * cd + 2.0 * s.z0 * sd, base * sd);
    const double sign = (s.steer < 0.0) == (base * sd < 0.0) ? 1.0 : -1.0;
    roll[3] = {sign * ackermann.x, sign * ackermann.z};

    // With no side slip the car can only turn about the turning centre on the
    // rear axle's line: linear acceleration (theta * ca, -theta * ct * x1) and
    // angular acceleration theta * ct for one parameter theta.
    const Planar dir = unit(s.z0 * sd + base * cd, sd);
    const double ca = dir.x, ct = dir.z;

    // Each wheel's rolling force is r - theta * q; its side force S is free.
    std::array<Planar, 4> side;
    std::array<double, 4> r, q;
    for (int i = 0; i < 4; ++i) {
        side[i] = {-roll[i].z, roll[i].x};
        const Planar accel{ca - ct * w.position[i].z, ct * (w.position[i].x - s.x1)};
        r[i] = s.torque[i] / w.radius[i];
        q[i] = dot(accel, roll[i]) * w.inertia[i] / (w.radius[i] * w.radius[i]);
    }

    // Newton's three equations in (theta, S0..S3): B y = c.
    double b[3][5] = {{-s.mass * ca, 0, 0, 0, 0}, {s.mass * ct * s.x1, 0, 0, 0, 0}, {-s.inertia_y * ct, 0, 0, 0, 0}};
    double c[3] = {-s.mass * s.gravity_x, -s.mass * s.gravity_z, 0.0};
    double qq = 0.0, rq = 0.0;
    for (int i = 0; i < 4; ++i) {
        b[0][0] -= q[i] * roll[i].x;
        b[1][0] -= q[i] * roll[i].z;
        b[2][0] -= q[i] * moment(w.position[i], roll[i]);
        b[0][i + 1] = side[i].x;
        b[1][i + 1] = side[i].z;
        b[2][i + 1] = moment(w.position[i], side[i]);
        c[0] -= r[i] * roll[i].x;
        c[1] -= r[i] * roll[i].z;
        c[2] -= r[i] * moment(w.position[i], roll[i]);
        qq += q[i] * q[i];
        rq += r[i] * q[i];
    }
    if (!(qq > 0.0)) return solve_rolling_straight(s);

    // Minimise qq theta^2 - 2 rq theta + sum S^2 under B y = c: with
    // H = diag(qq, 1, 1, 1, 1), y = H^-1 (g + B^T mu) and (B H^-1 B^T) mu = c - B H^-1 g.
    const double h_inv[5] = {1.0 / qq, 1.0, 1.0, 1.0, 1.0};
    const double theta_free = rq / qq;
    double a[3][3];
    double rhs[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a[i][j] = 0.0;
            for (int k = 0; k < 5; ++k) a[i][j] += b[i][k] * h_inv[k] * b[j][k];
        }
        rhs[i] = c[i] - b[i][0] * theta_free;
    }
    double mu[3];
    if (!solve_spd3(a, rhs, mu)) return solve_rolling_straight(s);

    double y[5];
    for (int k = 0; k < 5; ++k) {
        y[k] = (k == 0 ? rq : 0.0);
        for (int i = 0; i < 3; ++i) y[k] += b[i][k] * mu[i];
        y[k] *= h_inv[k];
    }

    TyreForces f;
    for (int i = 0; i < 4; ++i) {
        const double rolling = r[i] - y[0] * q[i];
        f.x[i] = rolling * roll[i].x + y[i + 1] * side[i].x;
        f.z[i] = rolling * roll[i].z + y[i + 1] * side[i].z;
    }
    return f;
}
