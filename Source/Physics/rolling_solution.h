#pragma once

#include <array>

// The tyre forces with which a car standing on one sticking contact per wheel
// rolls without slipping, in the ground plane of its body frame (x forward,
// z lateral). Wheel 0 sits at (x0, z0), wheel 1 at (x1, z1), wheel 2 at
// (x1, -z1), wheel 3 at (x0, -z0); the rear wheels roll along x, wheel 0 along
// its steer angle and wheel 3 along the Ackermann angle that shares wheel 0's
// turning centre.
//
// The unknowns are each wheel's force (X, Z). They must satisfy, per wheel:
//  - no side slip: the acceleration of the contact has no part across the
//    wheel's rolling direction;
//  - rolling: the contact's acceleration along the rolling direction equals
//    radius * (torque - radius * (force . rolling direction)) / spin inertia,
//    so the wheel's spin keeps pace with the ground;
// where the car accelerates by the sum of the forces plus tangential gravity,
// and turns by their moment about y.
struct RollingSystem {
    double x0 = 0.0, z0 = 0.0;  // wheel 0
    double x1 = 0.0, z1 = 0.0;  // wheel 1
    double front_radius = 0.0;  // signed: the contact's offset from the centre along the chassis up axis
    double back_radius = 0.0;
    double front_spin_inertia = 0.0;
    double back_spin_inertia = 0.0;
    std::array<double, 4> torque{};  // net wheel torques
    double mass = 0.0;
    double inertia_y = 0.0;
    double gravity_x = 0.0;  // tangential gravity in the body frame
    double gravity_z = 0.0;
    double steer = 0.0;  // wheel 0's steer angle
};

struct TyreForces {
    std::array<double, 4> x{};
    std::array<double, 4> z{};
};

// For (nearly) straight steering: no turn, and the whole side force on wheels
// 0 and 1 (wheels 2 and 3 carry none).
TyreForces solve_rolling_straight(const RollingSystem& s);

// The solution with the smallest sum of X^2 + Z^2. Six of the eight equations
// are independent, so the solutions form a plane. The side conditions leave the
// car one way to move (about the turning centre), parametrised here by a
// well-conditioned direction that becomes straight motion as the steer angle
// goes to 0; what remains is a 3 x 3 positive-definite system. Falls back to
// the straight solution when the system is degenerate (no spin inertia).
TyreForces solve_rolling_min_norm(const RollingSystem& s);
