#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Source/Physics/disc_plane_contact.h"
#include "Source/Physics/gear_box.h"
#include "tests/physics/physics_support.h"

// A symmetric test car: wheelbase 300 with the centre of mass halfway, track
// 160, wheels of radius 40 hanging 20 below the centre of mass.
inline CFastCar::Parameters test_car_parameters()
{
    CFastCar::Parameters p;
    p.gravity = {0.0, -920.0, 0.0};
    p.r0 = {150.0, -20.0, 80.0};
    p.r1 = {-150.0, -20.0, 80.0};
    p.front_radius = 40.0;
    p.back_radius = 40.0;
    p.chassis_mass = 1000.0;
    // A box of 1000 over 400 x 100 x 200.
    p.chassis_TOI = {1000.0 * (100.0 * 100.0 + 200.0 * 200.0) / 12.0, 1000.0 * (400.0 * 400.0 + 200.0 * 200.0) / 12.0,
                     1000.0 * (400.0 * 400.0 + 100.0 * 100.0) / 12.0};
    p.front_wheel_mass = 20.0;
    p.back_wheel_mass = 20.0;
    // A disc of radius 40 and mass 20 spinning about its axle (z).
    p.front_wheel_TOI = {8000.0, 8000.0, 16000.0};
    p.back_wheel_TOI = {8000.0, 8000.0, 16000.0};
    return p;
}

// Keeps the texts a car reports.
struct CarMessages {
    explicit CarMessages(CFastCar& car)
    {
        car.set_error_callback([this](std::string_view text) { errors.emplace_back(text); });
        car.set_warning_callback([this](std::string_view text) { warnings.emplace_back(text); });
    }
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// An analytic ground for the per-step hook: the plane dot(normal, p) == distance
// under every wheel, with each wheel's deepest rim point as its one contact.
struct PlaneGround {
    Vector3d normal{0.0, 1.0, 0.0};
    double distance = 0.0;

    void attach(CFastCar& car) const
    {
        car.set_substep_callback([ground = *this](CFastCar& c) {
            for (int i = 0; i < CFastCar::kWheelCount; ++i) {
                c.clear_wheel_contacts(i);
                const auto hit = disc_plane_contact({c.wheel_axis(i), c.wheel_position(i), c.wheel_radius(i)},
                                                    {ground.normal, ground.distance});
                if (hit && hit->depth > 0.0) c.add_wheel_contact(i, ground.normal, hit->point, hit->depth);
            }
        });
    }
};

// Ground tilted by `angle` about the world z axis: it rises toward -x.
inline PlaneGround slope_about_z(double angle) { return {{std::sin(angle), std::cos(angle), 0.0}, 0.0}; }

constexpr double kStep = 1.0 / 64.0;

// The test car with a five-speed gearbox on the default engine curve, the
// game's slip threshold and sliding ratio, and mild linear damping.
inline void configure(CGearBox& car, double engine_power = 4e7)
{
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    CGearBox::Setup setup;
    setup.forward_top_speed = 3000.0;
    setup.backward_top_speed = -1000.0;
    setup.forward_gears = 5;
    setup.backward_gears = 1;
    setup.wheel_radius = 40.0;
    setup.engine_power = engine_power;
    setup.neutral_value = 400.0;
    setup.drive_flags = {0, 1, 1, 0};
    setup.band_level = 0.7;
    ASSERT_TRUE(car.setup(setup));
    ASSERT_TRUE(car.set_damping(100.0, 10.0));
    car.set_slip_threshold(13.13905);
    car.set_sliding_ratio(2.5);
}

// Drops the car from just above the ground and lets it settle for two seconds.
inline void settle(CFastCar& car, const PlaneGround& ground, Vector3d where = {})
{
    ground.attach(car);
    car.set_position(where + 70.0 * ground.normal);
    car.simulate(0.0);
    for (int i = 0; i < 128; ++i) car.simulate(kStep);
}

inline double total_load(const CFastCar& car, int i)
{
    double load = 0.0;
    for (const WheelContact& c : car.wheel_contacts(i)) load += c.load;
    return load;
}
