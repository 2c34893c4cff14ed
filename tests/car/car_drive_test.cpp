// A scripted drive: a car on a terrain with a ramp and one world object with a
// wheel box accelerates, drives over the box, and rolls to rest; its state
// stays finite throughout.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::state;

bool finite_state(Car& car)
{
    std::array<double, 22> values{};
    car.get_state(values);
    for (double v : values)
        if (!std::isfinite(v)) return false;
    const qrn::Vector3 v = car.world_velocity;
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(car.rpm());
}

TEST(CarDrive, AcceleratesOverARampAndAWorldObjectThenRollsToRest)
{
    CarWorld w;
    // Flat to x 300, a ramp up to 30 at x 600, flat beyond.
    w.terrain().height = [](float x, float) { return std::clamp((x - 300.0f) * 0.1f, 0.0f, 30.0f); };
    w.add_profile("buggy", car_test::drivable_profile());
    auto car = w.load("buggy");
    test_world::state(w.world).frame_time = 1.0f / 32.0f;

    // A plate lying on the flat top, 10 above the terrain, across the whole road.
    const float plate_top = 40.0f, plate_start = 800.0f, plate_end = 1200.0f;
    CollisionGroup plate;
    plate.add_wheel_box(car_test::box_corners({plate_start, 0.0f, -2000.0f}, {plate_end, plate_top, 2000.0f}), 1.0f,
                        (plate_end - plate_start) / 2, 20.0f, 2000.0f);
    plate.set_position({0, 0, 0});
    w.objects().colliders = {&plate};

    int step = 0;
    bool finite = true;
    bool touched_plate = false;
    float lowest_on_plate = 1e9f;
    auto drive = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 64.0f); ++i, ++step) {
            test_world::state(w.world).game_time = static_cast<float>(step) / 64.0f;
            car->step(1.0f / 64.0f, 0.0f);
            if (step % 2 == 1) car->post_update();
            finite = finite && finite_state(*car);
            const qrn::Vector3 p = car->position();
            if (p.x > plate_start + 150.0f && p.x < plate_end - 150.0f) {
                lowest_on_plate = std::min(lowest_on_plate, p.y);
                for (int kind : state(*car).wheel_contact_kind) touched_plate = touched_plate || kind == 2;
            }
        }
    };
    drive(5.0f);  // drop from where it was placed and settle
    ASSERT_TRUE(finite);
    EXPECT_LT(car->speed(), 10.0f);
    const float start_x = car->position().x;

    car->throttle = 1.0f;
    drive(5.0f);
    const float top_speed = car->speed();
    EXPECT_GT(top_speed, 250.0f);
    EXPECT_GT(car->position().x - start_x, plate_end + 100.0f);
    EXPECT_TRUE(touched_plate);
    // Over the plate the body rides on its wheels above the plate top.
    EXPECT_GT(lowest_on_plate, plate_top + 15.0f);

    car->throttle = 0.0f;
    drive(10.0f);
    EXPECT_LT(car->speed(), 2.0f);
    EXPECT_TRUE(finite);
    // Still on its wheels.
    EXPECT_GT(car->transform().row(2).y, 0.9f);
}

}  // namespace
