// Whole-car scenarios on an analytic ground, driven through the per-step hook
// as the game drives its cars: one simulate per fixed step of 1/64 s.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/physics/car_support.h"

namespace {

double forward_speed(const CFastCar& car) { return dot(car.get_velocity(), car.rotation().row[0]); }

// Runs `seconds` of steps, calling control before each.
template <class Control>
void drive(CGearBox& car, double seconds, Control control)
{
    const int steps = static_cast<int>(std::lround(seconds / kStep));
    for (int step = 0; step < steps; ++step) {
        control(step);
        car.simulate(kStep);
    }
}

TEST(Driving, SymmetricCarDroppedOnFlatGroundSettlesOnFourEqualLoadsAndStaysPut)
{
    CGearBox car;
    configure(car);
    const PlaneGround ground;
    settle(car, ground);
    drive(car, 1.0, [](int) {});

    const double weight = car.mass() * 920.0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(car.wheel_contacts(i).size(), 1u);
        EXPECT_NEAR(total_load(car, i), weight / 4.0, 1e-6 * weight) << "wheel " << i;
        // Sunk by a third of the radius on its spring.
        EXPECT_NEAR(car.suspension_offset(i), 40.0 / 3.0, 1e-6);
    }

    const Vector3d rest = car.get_position();
    drive(car, 10.0, [](int) {});
    EXPECT_THAT(car.get_position(), Near(rest, 1e-6));
    EXPECT_THAT(car.get_velocity(), Near({}, 1e-9));
    EXPECT_THAT(car.get_angular_velocity(), Near({}, 1e-9));
}

TEST(Driving, FullThrottleAcceleratesThroughTheAutomaticGears)
{
    CGearBox car;
    configure(car);
    settle(car, PlaneGround{});

    std::vector<int> gears;
    double last_speed = 0.0;
    bool always_faster = true;
    drive(car, 25.0, [&](int) {
        const int gear = car.drive_forward(1.0);
        if (gears.empty() || gears.back() != gear) gears.push_back(gear);
        always_faster = always_faster && forward_speed(car) >= last_speed - 1e-6;
        last_speed = forward_speed(car);
    });

    EXPECT_THAT(gears, ::testing::ElementsAre(1, 2, 3, 4, 5));
    EXPECT_TRUE(always_faster);
    EXPECT_GT(forward_speed(car), 1200.0);
    // Rolling, not spinning: the driven wheels' rims keep pace with the ground.
    EXPECT_NEAR(-car.wheel_spin(1) * 40.0, forward_speed(car), 0.01 * forward_speed(car));
    EXPECT_NEAR(car.get_position().z, 0.0, 1e-6);
}

TEST(Driving, BrakingFromSpeedStopsTheCarWithoutReversing)
{
    for (const bool lock_front : {false, true}) {
        CGearBox car;
        configure(car);
        settle(car, PlaneGround{});
        drive(car, 8.0, [&](int) { car.drive_forward(1.0); });
        const double start_speed = forward_speed(car);
        ASSERT_GT(start_speed, 600.0);
        const double start_x = car.get_position().x;

        int stopped_after = -1;
        double stop_x = 0.0, least_x_after_stop = 0.0;
        drive(car, 6.0, [&](int step) {
            car.drive_forward(0.0);
            for (int i = 0; i < 4; ++i) car.set_brake_torque(i, 3e6);
            car.set_lock_request(0, lock_front);
            car.set_lock_request(3, lock_front);
            const double x = car.get_position().x;
            if (stopped_after < 0 && forward_speed(car) < 1.0) {
                stopped_after = step;
                stop_x = least_x_after_stop = x;
            }
            least_x_after_stop = std::min(least_x_after_stop, x);
        });
        ASSERT_GE(stopped_after, 0) << "lock_front " << lock_front;
        EXPECT_LT(stopped_after * kStep, 4.0) << "lock_front " << lock_front;
        // At rest it stays: the chassis rocks back on its springs, but the car does not roll back.
        EXPECT_GT(least_x_after_stop, stop_x - 1.0) << "lock_front " << lock_front;
        EXPECT_LT(std::abs(forward_speed(car)), 0.1);
        EXPECT_GT(stop_x, start_x + 500.0);
        EXPECT_NEAR(car.get_position().z, 0.0, 1e-6);
    }
}

TEST(Driving, AnyBrakeTorqueStopsTheCarWithoutDrivingItBackwards)
{
    // Brakes far beyond what the tyres hold: a wheel braked past zero spin stops there.
    for (const double brake : {1e8, 1e10, 1e14}) {
        CGearBox car;
        configure(car);
        CarMessages messages(car);
        settle(car, PlaneGround{});
        drive(car, 8.0, [&](int) { car.drive_forward(1.0); });
        ASSERT_GT(forward_speed(car), 600.0);

        // Along the world's x, the heading the car had: the chassis may pitch on its springs.
        double least_speed = car.get_velocity().x;
        drive(car, 10.0, [&](int) {
            car.drive_forward(0.0);
            for (int i = 0; i < 4; ++i) car.set_brake_torque(i, brake);
            least_speed = std::min(least_speed, car.get_velocity().x);
        });
        // A sudden stop rocks (above 1e10 even tips) the chassis, which moves it
        // back a little; a reversed wheel would drive it back at hundreds of units/s.
        EXPECT_GT(least_speed, -20.0) << "brake " << brake;
        EXPECT_LT(length(car.get_velocity()), 1.0) << "brake " << brake;
        EXPECT_THAT(messages.errors, ::testing::IsEmpty()) << "brake " << brake;
    }
}

TEST(Driving, AHugeDriveTorqueIsRefusedStepByStepAndNeverMakesTheCarNonFinite)
{
    CGearBox car;
    configure(car);
    CarMessages messages(car);
    settle(car, PlaneGround{});
    for (int step = 0; step < 64; ++step) {
        for (int i = 0; i < 4; ++i) car.set_drive_torque(i, step < 32 ? 1e12 : 1e300);
        car.simulate(kStep);
        std::array<double, CFastCar::kStateSize> state{};
        car.get_state(state);
        for (double v : state) ASSERT_TRUE(std::isfinite(v)) << "step " << step;
    }
    EXPECT_NE(std::find(messages.errors.begin(), messages.errors.end(),
                        "CFastCar::simulate - the result is not finite; the car is unchanged"),
              messages.errors.end()) << ::testing::PrintToString(messages.errors);
}

// Drives at a steady speed with a steady steering angle and answers the
// radius of the circle the centre of mass runs on.
double circle_radius(double steering)
{
    CGearBox car;
    configure(car);
    settle(car, PlaneGround{});
    const double speed = 400.0;
    const auto hold_speed = [&](int) {
        car.set_steering(steering);
        car.drive_forward(std::clamp((speed - forward_speed(car)) / 100.0, 0.0, 1.0));
    };
    drive(car, 8.0, hold_speed);

    // Over a further stretch the heading turns steadily and the path keeps one centre.
    const double yaw_rate = car.get_angular_velocity().y;
    const double radius = length(car.get_velocity()) / std::abs(yaw_rate);
    const Vector3d to_centre = normalized_or_zero(cross({0.0, yaw_rate, 0.0}, car.get_velocity()));
    const Vector3d centre = car.position() + radius * to_centre;
    drive(car, 3.0, hold_speed);
    const Vector3d p = car.position();
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.z - centre.z), radius, 0.02 * radius) << "steering " << steering;
    EXPECT_NEAR(car.get_angular_velocity().y, yaw_rate, 0.02 * std::abs(yaw_rate)) << "steering " << steering;
    EXPECT_LT(yaw_rate, 0.0);  // steering toward +z turns the car about -y
    return radius;
}

TEST(Driving, SteadySteeringDrivesACircleThatTightensWithMoreSteering)
{
    const double wide = circle_radius(0.15);
    const double tight = circle_radius(0.3);
    EXPECT_LT(tight, 0.6 * wide);
    // At low speed the tyres barely slip: the circle is close to the steering geometry's,
    // centred on the rear axle's line where the front wheels' axles meet.
    const auto geometric = [](double s) {
        const double base = 300.0;
        const double centre_z = -80.0 + base / std::tan(s);  // wheel 3 takes the steering angle
        return std::hypot(150.0, centre_z);
    };
    EXPECT_NEAR(wide, geometric(0.15), 0.1 * geometric(0.15));
    EXPECT_NEAR(tight, geometric(0.3), 0.1 * geometric(0.3));
}

TEST(Driving, RollingFreelyDownASlopeAcceleratesByTheSlopeOverTheWheelInertia)
{
    CGearBox car;
    configure(car);
    const double angle = 0.1;
    const PlaneGround ground = slope_about_z(angle);  // falling toward +x
    settle(car, ground);
    const double v0 = forward_speed(car);
    drive(car, 2.0, [](int) {});
    // Along the slope: M g sin(angle) accelerates the mass and spins four wheels of
    // inertia J at radius r; the mild linear damping takes a small share.
    const double a = 920.0 * std::sin(angle) * 1080.0 / (1080.0 + 4.0 * 16000.0 / (40.0 * 40.0));
    const double tau = 100.0;
    const double expected = v0 * std::exp(-2.0 / tau) + a * tau * (1.0 - std::exp(-2.0 / tau));
    EXPECT_NEAR(forward_speed(car), expected, 0.01 * expected);
}

TEST(Driving, LockedWheelsHoldTheCarOnASlope)
{
    CGearBox car;
    configure(car);
    const PlaneGround ground = slope_about_z(0.2);
    for (int i = 0; i < 4; ++i) car.set_lock_request(i, true);
    settle(car, ground);
    const Vector3d parked = car.position();
    drive(car, 5.0, [](int) {});
    // Held, apart from a slow creep (about 0.3 units a second here) that the
    // ground-normal estimate of the rolling solution causes on a slope.
    EXPECT_LT(length(car.position() - parked), 2.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(car.wheel_spin(i), 0.0);
        EXPECT_EQ(car.wheel_contact_state(i), 0);
    }
}

}  // namespace
