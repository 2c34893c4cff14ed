#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "Source/Physics/rolling_solution.h"
#include "tests/physics/car_support.h"

namespace {

// ---- the rolling system ----

RollingSystem test_system(double steer)
{
    RollingSystem s;
    s.x0 = 150.0;
    s.z0 = 80.0;
    s.x1 = -120.0;
    s.z1 = 85.0;
    s.front_radius = -40.0;
    s.back_radius = -42.0;
    s.front_spin_inertia = 16000.0;
    s.back_spin_inertia = 18000.0;
    s.torque = {3e5, -1e6, 2e5, -4e5};
    s.mass = 1080.0;
    s.inertia_y = 2.0e7;
    s.gravity_x = 30.0;
    s.gravity_z = -55.0;
    s.steer = steer;
    return s;
}

// The eight equations of the rolling system, written out from their
// definition: per wheel no side slip and rolling in step with the ground.
std::array<double, 8> residuals(const RollingSystem& s, const TyreForces& f)
{
    const double px[4] = {s.x0, s.x1, s.x1, s.x0};
    const double pz[4] = {s.z0, s.z1, -s.z1, -s.z0};
    const double rho[4] = {s.front_radius, s.back_radius, s.back_radius, s.front_radius};
    const double inertia[4] = {s.front_spin_inertia, s.back_spin_inertia, s.back_spin_inertia, s.front_spin_inertia};
    double delta3 = 0.0;
    if (s.steer != 0.0) {
        const double cot3 = 1.0 / std::tan(s.steer) + 2.0 * s.z0 / (s.x0 - s.x1);
        delta3 = std::atan2(1.0, cot3);
        if (s.steer < 0.0) delta3 -= std::numbers::pi;
    }
    const double angle[4] = {s.steer, 0.0, 0.0, delta3};

    double fx = 0.0, fz = 0.0, moment = 0.0;
    for (int i = 0; i < 4; ++i) {
        fx += f.x[i];
        fz += f.z[i];
        moment += px[i] * f.z[i] - pz[i] * f.x[i];
    }
    const double ax = fx / s.mass + s.gravity_x;
    const double az = fz / s.mass + s.gravity_z;
    const double alpha = moment / s.inertia_y;

    std::array<double, 8> r{};
    for (int i = 0; i < 4; ++i) {
        const double dx = std::cos(angle[i]), dz = std::sin(angle[i]);
        const double aix = ax - alpha * pz[i], aiz = az + alpha * px[i];
        const double along = f.x[i] * dx + f.z[i] * dz;
        r[2 * i] = aix * -dz + aiz * dx;
        r[2 * i + 1] = aix * dx + aiz * dz - rho[i] * (s.torque[i] - rho[i] * along) / inertia[i];
    }
    return r;
}

double norm2(const TyreForces& f)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += f.x[i] * f.x[i] + f.z[i] * f.z[i];
    return sum;
}

TEST(RollingSolution, MinimumNormSolvesAllEightEquationsAtAnySteering)
{
    for (const double steer : {0.3, -0.3, 0.05, 0.0011, -0.0011, 1e-7, 0.0}) {
        const RollingSystem s = test_system(steer);
        const auto r = residuals(s, solve_rolling_min_norm(s));
        // Accelerations are ~1000 here; the residuals are rounding.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(r[static_cast<std::size_t>(k)], 0.0, 1e-8) << "steer " << steer << " equation " << k;
    }
}

TEST(RollingSolution, StraightFormulaSolvesTheStraightSystemWithNoSideForceOnWheelsTwoAndThree)
{
    const RollingSystem s = test_system(0.0);
    const TyreForces f = solve_rolling_straight(s);
    for (const double r : residuals(s, f)) EXPECT_NEAR(r, 0.0, 1e-8);
    EXPECT_EQ(f.z[2], 0.0);
    EXPECT_EQ(f.z[3], 0.0);
    // Both solve the same system; the minimum-norm one is smaller and spreads the side force.
    const TyreForces m = solve_rolling_min_norm(s);
    EXPECT_LT(norm2(m), norm2(f));
    EXPECT_NE(m.z[2], 0.0);
}

TEST(RollingSolution, MinimumNormIsTheSmallestOfTheSolutions)
{
    const RollingSystem s = test_system(0.2);
    const TyreForces m = solve_rolling_min_norm(s);
    // The rear wheels share one rolling direction and one lever along x, so
    // side force moved from one to the other along z keeps every equation:
    // a direction within the plane of solutions. Either way it grows the norm.
    for (const double shift : {500.0, -500.0}) {
        TyreForces moved = m;
        moved.z[1] += shift;
        moved.z[2] -= shift;
        for (const double r : residuals(s, moved)) EXPECT_NEAR(r, 0.0, 1e-8);
        EXPECT_GT(norm2(moved), norm2(m));
    }
    EXPECT_NEAR(m.z[1], m.z[2], 1e-6);
}

TEST(RollingSolution, StaysContinuousAsTheSteeringStraightens)
{
    const TyreForces straight = solve_rolling_min_norm(test_system(0.0));
    const TyreForces tiny = solve_rolling_min_norm(test_system(1e-9));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tiny.x[i], straight.x[i], 1e-3);
        EXPECT_NEAR(tiny.z[i], straight.z[i], 1e-3);
    }
}

// ---- the solver inside the car step ----

// A level car at rest in the air.
void hang(CFastCar& car)
{
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    car.set_position({0.0, 1000.0, 0.0});
    car.simulate(0.0);
}

struct Touch {
    int wheel;
    Vector3d normal;
    double depth;
};

// Gives chosen wheels one contact each at their lowest rim point.
void touch(CFastCar& car, std::vector<Touch> touches)
{
    car.set_substep_callback([touches](CFastCar& c) {
        for (const Touch& t : touches) {
            const Vector3d lowest = c.wheel_position(t.wheel) - Vector3d{0.0, c.wheel_radius(t.wheel), 0.0};
            c.add_wheel_contact(t.wheel, t.normal, lowest, t.depth);
        }
    });
}

TEST(WheelSolver, LoadIsSpringWithLookAheadPlusDamperOnlyWhileClosing)
{
    for (const double vy : {50.0, -50.0}) {
        CFastCar car;
        hang(car);
        car.set_velocity({0.0, vy, 0.0});
        touch(car, {{1, {0, 1, 0}, 5.0}});
        car.simulate(kStep);
        const double k = car.spring_rate(1), c = car.damping_rate(1);
        double expected = k * 5.0 + k * kStep * vy;
        if (vy < 0.0) expected -= c * vy;
        EXPECT_DOUBLE_EQ(car.wheel_contacts(1)[0].load, expected) << "vy " << vy;
    }
}

TEST(WheelSolver, AlignmentOfPointEightGoesWhollyToTheSuspension)
{
    CFastCar car;
    hang(car);
    touch(car, {{1, {0.6, 0.8, 0.0}, 6.0}});
    car.simulate(kStep);
    EXPECT_DOUBLE_EQ(car.suspension_offset(1), 6.0 / 0.8);
    EXPECT_EQ(car.position_offset(), Vector3d{});
}

TEST(WheelSolver, AlignmentOfPointThreeGoesWhollyToSidePenetration)
{
    CFastCar car;
    hang(car);
    const Vector3d n{std::sqrt(1.0 - 0.09), 0.3, 0.0};
    touch(car, {{1, n, 6.0}});
    car.simulate(kStep);
    EXPECT_EQ(car.suspension_offset(1), 0.0);
    EXPECT_THAT(car.position_offset(), Near(6.0 * n, 1e-12));
    // The reported pose includes the push-out; the centre of mass does not.
    EXPECT_THAT(car.get_position() - car.position(), Near(6.0 * n, 1e-12));
}

TEST(WheelSolver, BlendedAlignmentSplitsTheDepth)
{
    CFastCar car;
    hang(car);
    const double a = 0.55;  // halfway through the band
    const Vector3d n{std::sqrt(1.0 - a * a), a, 0.0};
    touch(car, {{1, n, 6.0}});
    car.simulate(kStep);
    EXPECT_NEAR(car.suspension_offset(1), 0.5 * 6.0 / a, 1e-12);
    EXPECT_THAT(car.position_offset(), Near(3.0 * n, 1e-12));
}

TEST(WheelSolver, PushOutOfTheDeeperSideContactClearsAParallelOneOnAnotherWheel)
{
    CFastCar car;
    hang(car);
    const Vector3d wall = normalized_or_zero({0.0, 0.2, 1.0});
    touch(car, {{0, wall, 6.0}, {1, wall, 10.0}});
    car.simulate(kStep);
    EXPECT_THAT(car.position_offset(), Near(10.0 * wall, 1e-12));
}

TEST(WheelSolver, PushOutIgnoresSidePenetrationsWithinAThousandthOfTheRadius)
{
    CFastCar car;
    hang(car);
    touch(car, {{1, {0.0, 0.0, 1.0}, 0.04}});
    car.simulate(kStep);
    EXPECT_EQ(car.position_offset(), Vector3d{});
}

// One step of a hanging car whose wheel 1 meets a contact asking 7.5 of
// suspension travel, with the given limits on every wheel.
void end_stop_step(CFastCar& car, double lower, double upper, double fall_speed)
{
    hang(car);
    car.set_velocity({0.0, -fall_speed, 0.0});
    for (int i = 0; i < 4; ++i) car.set_suspension_limits(i, lower, upper);
    touch(car, {{1, {0.6, 0.8, 0.0}, 6.0}});
    car.simulate(kStep);
}

TEST(WheelSolver, TargetBeyondAnUpperLimitIsHeldThereAndPushesTheChassisUp)
{
    // The stop tolerates an approach of 0.05 * 5 per step (16 units a second).
    for (const double fall_speed : {0.0, 100.0}) {
        CFastCar stopped, free, unreached;
        end_stop_step(stopped, -5.0, 5.0, fall_speed);
        end_stop_step(free, 0.0, 0.0, fall_speed);  // zero limits: no end stops
        end_stop_step(unreached, -100.0, 100.0, fall_speed);

        EXPECT_DOUBLE_EQ(stopped.suspension_offset(1), 5.0);
        EXPECT_DOUBLE_EQ(free.suspension_offset(1), 7.5);
        // The stop lifts the chassis out of the excess travel, and a fast
        // approach is turned into a rebound.
        EXPECT_GT(stopped.position().y, free.position().y + 0.3) << "falling at " << fall_speed;
        if (fall_speed == 0.0) {
            EXPECT_DOUBLE_EQ(stopped.get_velocity().y, free.get_velocity().y);
        } else {
            EXPECT_GT(stopped.get_velocity().y, free.get_velocity().y + 20.0);
        }
        // Targets within the limits leave the chassis as if there were none.
        EXPECT_DOUBLE_EQ(unreached.suspension_offset(1), 7.5);
        EXPECT_EQ(unreached.get_velocity(), free.get_velocity());
        EXPECT_EQ(unreached.position(), free.position());
        EXPECT_EQ(unreached.get_orientation(), free.get_orientation());
    }
}

TEST(WheelSolver, EndStopMovesTheChassisWithoutThePushOutOffset)
{
    // The same end stop, once alone and once with a side push-out in the same step.
    const Vector3d wall = normalized_or_zero({0.0, 0.2, 1.0});
    Vector3d moved[2];
    for (const int with_wall : {0, 1}) {
        CFastCar car;
        hang(car);
        for (int i = 0; i < 4; ++i) car.set_suspension_limits(i, -5.0, 5.0);
        std::vector<Touch> touches{{1, {0.6, 0.8, 0.0}, 6.0}};
        if (with_wall) touches.push_back({0, wall, 10.0});
        touch(car, touches);
        const Vector3d before = car.position();
        car.simulate(kStep);
        ASSERT_DOUBLE_EQ(car.suspension_offset(1), 5.0);
        // The step moves the centre by the projection, then by dt times the new velocity.
        moved[with_wall] = car.position() - before - kStep * car.get_velocity();
        if (with_wall) {
            EXPECT_THAT(car.position_offset(), Near(10.0 * wall, 1e-12));
        }
    }
    EXPECT_GT(moved[0].y, 0.3);
    EXPECT_THAT(moved[1], Near(moved[0], 1e-9));
}

TEST(WheelSolver, TargetBelowALowerLimitIsHeldThereAndPullsTheChassisDown)
{
    // A contact pressing on the wheel from above (a car on its roof) asks -6.
    CFastCar stopped, free;
    for (CFastCar* car : {&stopped, &free}) {
        hang(*car);
        const double limit = car == &stopped ? -3.0 : 0.0;
        for (int i = 0; i < 4; ++i) car->set_suspension_limits(i, limit, 5.0);
        car->set_substep_callback([](CFastCar& c) {
            const Vector3d top = c.wheel_position(2) + Vector3d{0.0, c.wheel_radius(2), 0.0};
            c.add_wheel_contact(2, {0.0, -1.0, 0.0}, top, 6.0);
        });
        car->simulate(kStep);
    }
    EXPECT_DOUBLE_EQ(stopped.suspension_target(2), -3.0);
    EXPECT_DOUBLE_EQ(free.suspension_target(2), -6.0);
    EXPECT_LT(stopped.position().y, free.position().y - 0.5);
}

// Four sticking contacts on flat ground with the car exactly at rest, one rear
// wheel driven: the side forces show which rolling solution was used.
class RollingCaseTest : public ::testing::TestWithParam<double> {};

TEST_P(RollingCaseTest, SteeringUpToAThousandthUsesTheStraightSolution)
{
    const double steering = GetParam();
    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    PlaneGround ground;
    settle(car, ground);
    car.set_velocity({});
    car.set_angular_velocity({});
    car.set_steering(steering);
    car.set_drive_torque(1, 2e6);
    car.simulate(kStep);

    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(car.wheel_contacts(i).size(), 1u);
        ASSERT_FALSE(car.wheel_contacts(i)[0].sliding);
    }
    const double side2 = car.wheel_contacts(2)[0].side_force;
    if (std::abs(steering) <= 0.001) {
        EXPECT_NEAR(side2, 0.0, 1e-3);
    } else {
        EXPECT_GT(std::abs(side2), 100.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Steering, RollingCaseTest, ::testing::Values(0.001, -0.001, 0.0, 0.0011, -0.0011));

TEST(WheelSolver, FourLockedWheelsHoldTheirShareOfTheSlopeWithinTheirFriction)
{
    CGearBox car;
    configure(car);
    const double angle = 0.15;
    for (int i = 0; i < 4; ++i) car.set_lock_request(i, true);
    settle(car, slope_about_z(angle));
    for (int i = 0; i < 4; ++i) ASSERT_FALSE(car.wheel_contacts(i)[0].sliding);
    // Each holds a quarter of the pull along its rolling direction of gravity
    // on the estimated ground plane: the mean contact normal, tilted by the
    // depths across the car (body-frame offsets, as they stand).
    Vector3d ground, centre;
    for (int i = 0; i < 4; ++i) {
        ground += car.wheel_contacts(i)[0].normal;
        centre += 0.25 * car.attachment(i);
    }
    ground = normalized_or_zero(ground);
    for (int i = 0; i < 4; ++i) {
        const Vector3d e = car.attachment(i) - centre;
        ground += (car.wheel_contacts(i)[0].depth / (2.0 * dot(e, e))) * e;
    }
    ground = normalized_or_zero(ground);
    const Vector3d g = car.gravity() - dot(car.gravity(), ground) * ground;
    const double quarter = 0.25 * car.mass() * 920.0 * std::sin(angle) * 40.0;
    for (int i = 0; i < 4; ++i) {
        const WheelContact& c = car.wheel_contacts(i)[0];
        const double expected = dot(g, c.roll_direction) * car.mass() * 40.0 / 4.0;
        EXPECT_NEAR(car.net_wheel_torque(i), expected, 1e-9 * quarter) << "wheel " << i;
        EXPECT_NEAR(std::abs(expected), quarter, 0.1 * quarter) << "wheel " << i;
        EXPECT_LT(std::abs(car.net_wheel_torque(i)), c.friction * c.load * 40.0);
    }
}

}  // namespace
