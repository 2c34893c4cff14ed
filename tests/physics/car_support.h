#pragma once

#include <string>
#include <vector>

#include "Source/Physics/fast_car.h"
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
