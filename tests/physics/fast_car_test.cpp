#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "Source/Physics/disc_plane_contact.h"
#include "tests/physics/car_support.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr double kPi = std::numbers::pi;

// ---- set_parameters errors ----

struct ParameterError {
    const char* name;
    std::function<void(CFastCar::Parameters&)> change;
    const char* error;

    friend void PrintTo(const ParameterError& c, std::ostream* os) { *os << c.name; }
};

class SetParametersErrors : public ::testing::TestWithParam<ParameterError> {};

TEST_P(SetParametersErrors, RefuseWithTheirTextAndStoreNothing)
{
    CFastCar car;
    CarMessages messages(car);
    CFastCar::Parameters p = test_car_parameters();
    GetParam().change(p);

    EXPECT_FALSE(car.set_parameters(p));
    EXPECT_THAT(messages.errors, ElementsAre(GetParam().error));
    EXPECT_EQ(car.mass(), 0.0);
    EXPECT_EQ(car.wheel_radius(0), 0.0);
    EXPECT_EQ(car.spring_rate(0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetParametersErrors,
    ::testing::Values(
        // Zero gravity is found before the (also bad) masses are looked at.
        ParameterError{"zero_gravity",
                       [](auto& p) {
                           p.gravity = {};
                           p.chassis_mass = -1.0;
                       },
                       "gravity must have non-zero length."},
        ParameterError{"zero_front_wheel_mass", [](auto& p) { p.front_wheel_mass = 0.0; }, "mass should be positive"},
        ParameterError{"negative_chassis_mass", [](auto& p) { p.chassis_mass = -1.0; }, "mass should be positive"},
        ParameterError{"negative_back_wheel_mass", [](auto& p) { p.back_wheel_mass = -1.0; },
                       "mass should be positive"},
        ParameterError{"negative_chassis_TOI", [](auto& p) { p.chassis_TOI.y = -1.0; },
                       "chassis_TOI cannot be negative."},
        ParameterError{"negative_front_wheel_TOI", [](auto& p) { p.front_wheel_TOI.z = -1.0; },
                       "front_wheel_TOI cannot be negative."},
        ParameterError{"negative_back_wheel_TOI", [](auto& p) { p.back_wheel_TOI.x = -1.0; },
                       "back_wheel_TOI cannot be negative."},
        ParameterError{"chassis_triangle",
                       [](auto& p) {
                           p.chassis_TOI = {1, 1, 2.0001};
                       },
                       "chassis_TOI does not follow triangle rule."},
        ParameterError{"front_wheel_triangle",
                       [](auto& p) {
                           p.front_wheel_TOI = {1, 1, 2.0001};
                       },
                       "front_wheel_TOI does not follow triangle rule."},
        ParameterError{"back_wheel_triangle",
                       [](auto& p) {
                           p.back_wheel_TOI = {3, 1, 1};
                       },
                       "back_wheel_TOI does not follow triangle rule."},
        ParameterError{"zero_wheel_TOI",
                       [](auto& p) {
                           p.front_wheel_TOI = {0, 5, 5};
                       },
                       "front_wheel_TOI cannot be zero."},
        ParameterError{"r0_x_zero", [](auto& p) { p.r0.x = 0.0; }, "r0[0] must not be zero."},
        ParameterError{"r0_z_zero", [](auto& p) { p.r0.z = 0.0; }, "r0[2] must not be zero."},
        ParameterError{"r1_x_zero", [](auto& p) { p.r1.x = 0.0; }, "r1[0] must not be zero."},
        ParameterError{"r1_z_zero", [](auto& p) { p.r1.z = 0.0; }, "r1[2] must not be zero."},
        ParameterError{"zero_front_radius", [](auto& p) { p.front_radius = 0.0; }, "front_radius must be positive."},
        ParameterError{"negative_back_radius", [](auto& p) { p.back_radius = -40.0; }, "back_radius must be positive."},
        ParameterError{"nan_mass", [](auto& p) { p.chassis_mass = kNaN; }, "chassis_mass must be finite."},
        ParameterError{"infinite_TOI", [](auto& p) { p.chassis_TOI.x = std::numeric_limits<double>::infinity(); },
                       "chassis_TOI must be finite."},
        ParameterError{"nan_attachment", [](auto& p) { p.r1.y = kNaN; }, "r1 must be finite."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- set_parameters warnings ----

TEST(SetParametersWarnings, AValidCarInstallsSilently)
{
    CFastCar car;
    CarMessages messages(car);
    EXPECT_TRUE(car.set_parameters(test_car_parameters()));
    EXPECT_THAT(messages.errors, IsEmpty());
    EXPECT_THAT(messages.warnings, IsEmpty());
}

TEST(SetParametersWarnings, TinyChassisInertiaWarnsButInstalls)
{
    CFastCar car;
    CarMessages messages(car);
    CFastCar::Parameters p = test_car_parameters();
    p.chassis_TOI = {1, 1, 1};
    p.r1 = {-150, -40, 80};
    p.front_wheel_TOI = p.back_wheel_TOI = {0.1, 0.1, 0.1};
    EXPECT_TRUE(car.set_parameters(p));
    EXPECT_THAT(messages.warnings,
                ElementsAre("chassis_TOI[0] seems to be too small", "chassis_TOI[1] seems to be too small",
                            "chassis_TOI[2] seems to be too small"));
    EXPECT_EQ(car.mass(), 1080.0);
}

TEST(SetParametersWarnings, WheelsOnOneSideOfTheCentreWarnAboutTheirSigns)
{
    CFastCar car;
    CarMessages messages(car);
    CFastCar::Parameters p = test_car_parameters();
    p.r0 = p.r1 = {100, -50, 60};
    EXPECT_TRUE(car.set_parameters(p));
    EXPECT_THAT(messages.warnings, Contains("r0[0] and r1[0] should be of different signs."));
    EXPECT_THAT(messages.errors, IsEmpty());
}

TEST(SetParametersWarnings, CentreOfMassWarningStartsBeyondTwiceTheOtherDistance)
{
    const char* warning = "Center of wheel_mass seems to lie too far from the geometric center of wheels.";
    for (const double front : {200.0, 200.02}) {
        CFastCar car;
        CarMessages messages(car);
        CFastCar::Parameters p = test_car_parameters();
        p.r0.x = front;
        p.r1.x = -100.0;
        EXPECT_TRUE(car.set_parameters(p));
        if (front == 200.0) {
            EXPECT_THAT(messages.warnings, Not(Contains(warning)));
        } else {
            EXPECT_THAT(messages.warnings, Contains(warning));
        }
    }
}

TEST(SetParametersWarnings, UnusualWheelsWarnInOrder)
{
    CFastCar car;
    CarMessages messages(car);
    CFastCar::Parameters p = test_car_parameters();
    p.r1.y = 20.0;
    p.r1.z = -80.0;
    p.front_wheel_TOI = {8000.0, 9000.0, 16000.0};
    p.back_wheel_mass = 300.0;
    p.back_wheel_TOI = {5e6, 5e6, 5e6};
    EXPECT_TRUE(car.set_parameters(p));
    EXPECT_THAT(
        messages.warnings,
        ElementsAre("r0[1] and r1[1] should be of the same signs.", "r0[2] and r1[2] should be of the same signs.",
                    "front_wheel_TOI[0] should be equal to front_wheel_TOI[1], front_wheel_TOI[0] used",
                    "back_wheel_mass of wheel does not seem to be much smaller than mass of the chassis.",
                    "back_wheel_TOI of wheel does not seem to be much smaller than chassis_TOI of the chassis."));
}

// ---- derived quantities ----

TEST(CarModel, DerivesMassInertiaLoadsAndSuspensionFromThePartsOfTheCar)
{
    CFastCar car;
    const CFastCar::Parameters p = test_car_parameters();
    ASSERT_TRUE(car.set_parameters(p));

    EXPECT_EQ(car.mass(), 1080.0);
    // Chassis plus the wheels' own moments plus their masses at the attachment points.
    const double wheels_x = 4.0 * 8000.0 + 4.0 * 20.0 * (20.0 * 20.0 + 80.0 * 80.0);
    EXPECT_DOUBLE_EQ(car.TOI_body().x, p.chassis_TOI.x + wheels_x);
    EXPECT_DOUBLE_EQ(car.TOI_body().z, p.chassis_TOI.z + 4.0 * 20.0 * (150.0 * 150.0 + 20.0 * 20.0));
    for (int i = 0; i < 4; ++i) {
        // Equal distances front and back: a quarter of the weight on each wheel.
        EXPECT_DOUBLE_EQ(car.static_load(i), 270.0);
        // The spring sinks by a third of the radius under that load.
        EXPECT_DOUBLE_EQ(car.spring_rate(i) * 40.0 / 3.0, 920.0 * 270.0);
        EXPECT_DOUBLE_EQ(car.damping_rate(i), 2.0 * std::sqrt(car.spring_rate(i) * car.vertical_mass(i)));
        EXPECT_LT(car.vertical_mass(i), car.mass());
        EXPECT_LT(car.rolling_mass(i), car.longitudinal_mass(i));
        EXPECT_DOUBLE_EQ(car.spin_inertia(i), 16000.0);
    }
    EXPECT_THAT(car.attachment(2), Near({-150.0, -20.0, -80.0}));
    EXPECT_THAT(car.attachment(3), Near({150.0, -20.0, -80.0}));
    EXPECT_FALSE(car.is_dirty());
}

TEST(CarModel, StaticLoadsFollowTheLeverRuleAndInertiaCoversTheWheelLoads)
{
    CFastCar car;
    CFastCar::Parameters p = test_car_parameters();
    p.r0.x = 100.0;
    p.r1.x = -200.0;
    p.chassis_TOI = {10.0, 10.0, 10.0};  // far too light: the wheel loads raise it
    ASSERT_TRUE(car.set_parameters(p));
    const double m = car.mass();
    EXPECT_DOUBLE_EQ(car.static_load(0), 0.5 * m * 200.0 / 300.0);
    EXPECT_DOUBLE_EQ(car.static_load(1), 0.5 * m * 100.0 / 300.0);
    EXPECT_DOUBLE_EQ(car.static_load(0) + car.static_load(1) + car.static_load(2) + car.static_load(3), m);
    EXPECT_GE(car.TOI_body().z, 2.0 * car.static_load(1) * 200.0 * 200.0);
    EXPECT_GE(car.TOI_body().x, 2.0 * car.static_load(0) * 80.0 * 80.0);
}

// ---- steering ----

// The point on the rear axle's line about which a front wheel rolls.
double turning_centre_z(const CFastCar& car, int wheel)
{
    const Vector3d& a = car.attachment(wheel);
    const double base = a.x - car.attachment(1).x;
    return a.z + base / std::tan(car.steer_angle(wheel));
}

TEST(Steering, LeftTurnSteersWheelThreeAndGivesWheelZeroTheAckermannAngle)
{
    CFastCar car;
    CFastCar::Parameters p = test_car_parameters();
    ASSERT_TRUE(car.set_parameters(p));
    car.set_steering(0.3);
    EXPECT_EQ(car.steering(), 0.3);
    EXPECT_EQ(car.steer_angle(3), 0.3);
    const double expected = std::atan(std::sin(0.3) * 300.0 / (std::cos(0.3) * 300.0 - 160.0 * std::sin(0.3)));
    EXPECT_DOUBLE_EQ(car.steer_angle(0), expected);
    EXPECT_GT(car.steer_angle(0), 0.3);
    // Both front wheels roll about one point on the rear axle's line.
    EXPECT_NEAR(turning_centre_z(car, 0), turning_centre_z(car, 3), 1e-9);
    EXPECT_EQ(car.steer_angle(1), 0.0);
    EXPECT_EQ(car.steer_angle(2), 0.0);
}

TEST(Steering, RightTurnMirrorsTheLeftTurn)
{
    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    car.set_steering(0.3);
    const double inner = car.steer_angle(0);
    car.set_steering(-0.3);
    EXPECT_EQ(car.steer_angle(0), -0.3);
    EXPECT_DOUBLE_EQ(car.steer_angle(3), -inner);
    EXPECT_NEAR(turning_centre_z(car, 0), turning_centre_z(car, 3), 1e-9);
}

TEST(Steering, AnglesWrapByWholeTurnsAndZeroStraightensBothWheels)
{
    CFastCar car;
    CarMessages messages(car);
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    car.set_steering(7.0);
    EXPECT_DOUBLE_EQ(car.steering(), 7.0 - 2.0 * kPi);
    car.set_steering(-7.0);
    EXPECT_DOUBLE_EQ(car.steering(), -7.0 + 2.0 * kPi);
    car.set_steering(0.0);
    EXPECT_EQ(car.steer_angle(0), 0.0);
    EXPECT_EQ(car.steer_angle(3), 0.0);
    car.set_steering(kNaN);
    EXPECT_EQ(car.steering(), 0.0);
    EXPECT_THAT(messages.errors, ElementsAre("CFastCar::set_steering - non-finite value refused"));
}

TEST(Steering, HugeAnglesWrapAtOnceIntoOneTurnKeepingTheirSign)
{
    // A float from a network package can hold 3e38: whole turns are removed
    // exactly, without stepping through them.
    const double cases[] = {3.0e38, -3.0e38, 1.0e300, -std::numeric_limits<double>::max(), 4.0e15 + 0.5};
    for (const double angle : cases) {
        CFastCar car;
        CarMessages messages(car);
        ASSERT_TRUE(car.set_parameters(test_car_parameters()));
        car.set_steering(angle);
        EXPECT_LT(std::abs(car.steering()), 2.0 * kPi) << angle;
        EXPECT_EQ(std::signbit(car.steering()), std::signbit(angle)) << angle;
        EXPECT_EQ(car.steering(), std::fmod(angle, 2.0 * kPi)) << angle;
        EXPECT_TRUE(std::isfinite(car.steer_angle(0)) && std::isfinite(car.steer_angle(3))) << angle;
        EXPECT_THAT(messages.errors, IsEmpty()) << angle;
    }
}

TEST(WheelImpulses, NonFiniteImpulsesAndOverflowingSumsAreRefused)
{
    CFastCar car;
    CarMessages messages(car);
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    car.add_wheel_impulse(0, kNaN);
    car.add_wheel_impulse(1, std::numeric_limits<double>::infinity());
    car.add_wheel_impulse(2, 1e308);
    car.add_wheel_impulse(2, 1e308);
    EXPECT_EQ(messages.errors, std::vector<std::string>(3, "CFastCar::add_wheel_impulse - non-finite value refused"));
    car.simulate(0.0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(car.wheel_spin(i))) << i;
    EXPECT_EQ(car.wheel_spin(0), 0.0);
}

TEST(Steering, AngleToAPointStraightAheadIsZero)
{
    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    EXPECT_EQ(car.steering_angle_to({5000.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(car.steering_angle_to({-5000.0, 300.0, 0.0}), 0.0);
    EXPECT_NE(car.steering_angle_to({5000.0, 0.0, 400.0}), 0.0);
}

// ---- wheel frames ----

TEST(WheelFrame, IndependentWheelTurnsWithSteerAndSpinAndSitsAtItsSuspensionOffset)
{
    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    car.set_position({10.0, 100.0, 0.0});
    const std::array<double, CFastCar::kStateSize> state{1, 0, 0,   0, 10, 100, 0, 0, 0, 0, 0,
                                                         0, 0, 0.5, 0, 0,  0,   0, 0, 0, 0, 0};
    ASSERT_TRUE(car.set_state(state));
    car.refresh();

    const Matrix4d f = car.compute_wheel_frame(0);
    // Spin angle 0.5 turns the rolling direction toward up about the axle z.
    EXPECT_THAT(f.row3(0), Near({std::cos(0.5), std::sin(0.5), 0.0}, 1e-12));
    EXPECT_THAT(f.row3(1), Near({-std::sin(0.5), std::cos(0.5), 0.0}, 1e-12));
    EXPECT_THAT(f.row3(2), Near({0.0, 0.0, 1.0}, 1e-12));
    EXPECT_THAT(f.row3(3), Near({160.0, 80.0, 80.0}, 1e-12));
    EXPECT_EQ(f(3, 3), 1.0);
}

TEST(WheelContacts, HoldAtMostTenFiniteContactsPerWheel)
{
    CFastCar car;
    CarMessages messages(car);
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    EXPECT_EQ(car.wheel_contact_state(2), -1);
    EXPECT_EQ(car.wheel_slip_speed(2), -1.0);
    for (int k = 0; k < CFastCar::kMaxWheelContacts; ++k)
        EXPECT_TRUE(car.add_wheel_contact(2, {0, 1, 0}, {0, 0, 0}, 1.0 + k));
    EXPECT_FALSE(car.add_wheel_contact(2, {0, 1, 0}, {0, 0, 0}, 1.0));
    EXPECT_EQ(car.wheel_contacts(2).size(), 10u);
    EXPECT_EQ(car.wheel_contacts(2)[9].depth, 10.0);
    EXPECT_EQ(car.wheel_contact_state(2), 0);
    EXPECT_THAT(messages.errors, IsEmpty());

    EXPECT_FALSE(car.add_wheel_contact(1, {0, kNaN, 0}, {0, 0, 0}, 1.0));
    EXPECT_THAT(messages.errors, ElementsAre("CFastCar::add_wheel_contact - non-finite value refused"));
    car.clear_wheel_contacts(2);
    EXPECT_EQ(car.wheel_contact_state(2), -1);
}

TEST(CarState, RecordCarriesSpinsAndSteeringAfterTheBodyState)
{
    CFastCar car;
    CarMessages messages(car);
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    std::array<double, CFastCar::kStateSize> in{};
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.01 * static_cast<double>(i + 1);
    in[0] = 1.0;
    in[1] = in[2] = in[3] = 0.0;
    in[21] = 0.25;
    ASSERT_TRUE(car.set_state(in));
    EXPECT_EQ(car.wheel_spin(3), in[20]);
    EXPECT_EQ(car.steer_angle(3), 0.25);

    std::array<double, CFastCar::kStateSize> out{};
    car.get_state(out);
    EXPECT_EQ(out, in);

    const std::array<double, CRigidBody::kStateSize> short_record{};
    EXPECT_FALSE(car.set_state(short_record));
    in[15] = kNaN;
    EXPECT_FALSE(car.set_state(in));
    EXPECT_THAT(messages.errors, ElementsAre("CFastCar::set_state - state record too short",
                                             "CFastCar::set_state - non-finite value refused"));
    car.get_state(out);
    EXPECT_DOUBLE_EQ(out[15], 0.16);  // the refused record changed nothing
}

// ---- disc against plane ----

TEST(DiscPlaneContact, UprightWheelTouchesAtItsLowestRimPoint)
{
    const auto contact = disc_plane_contact({{0, 0, 1}, {5, 30, 7}, 40.0}, {{0, 1, 0}, 0.0});
    ASSERT_TRUE(contact.has_value());
    EXPECT_DOUBLE_EQ(contact->depth, 10.0);
    EXPECT_THAT(contact->point, Near({5, -10, 7}));
}

TEST(DiscPlaneContact, WheelLyingFlatHasNoContact)
{
    EXPECT_FALSE(disc_plane_contact({{0, 1, 0}, {0, 10, 0}, 40.0}, {{0, 1, 0}, 0.0}).has_value());
    EXPECT_FALSE(disc_plane_contact({{0, -1, 0}, {0, 10, 0}, 40.0}, {{0, 1, 0}, 0.0}).has_value());
}

TEST(DiscPlaneContact, TiltedWheelOnASlopeFindsTheDeepestRimPoint)
{
    const Vector3d axle = normalized_or_zero({0.2, 0.3, 1.0});
    const Vector3d normal = normalized_or_zero({0.1, 1.0, -0.3});
    const Disc disc{axle, {3, 20, -4}, 40.0};
    const Plane plane{normal, 5.0};
    const auto contact = disc_plane_contact(disc, plane);
    ASSERT_TRUE(contact.has_value());
    // Sample the rim: no point lies deeper, and the contact point is on the rim.
    const Vector3d e1 = normalized_or_zero(cross(axle, {1, 0, 0}));
    const Vector3d e2 = cross(axle, e1);
    double deepest = -1e300;
    for (int k = 0; k < 3600; ++k) {
        const double a = 2.0 * kPi * k / 3600.0;
        const Vector3d p = disc.centre + 40.0 * (std::cos(a) * e1 + std::sin(a) * e2);
        deepest = std::max(deepest, plane.distance - dot(p, normal));
    }
    EXPECT_NEAR(contact->depth, deepest, 1e-3);
    EXPECT_GE(contact->depth, deepest);
    EXPECT_NEAR(length(contact->point - disc.centre), 40.0, 1e-9);
    EXPECT_NEAR(dot(contact->point - disc.centre, axle), 0.0, 1e-9);
}

}  // namespace
