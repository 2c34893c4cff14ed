#include <array>
#include <cmath>
#include <limits>

#include "tests/physics/car_support.h"

namespace {

using ::testing::IsEmpty;

// A car hanging in the air, level and at rest, with nothing under its wheels
// unless a test's hook puts something there.
class CarStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(car_.set_parameters(test_car_parameters()));
        car_.set_position({0.0, 1000.0, 0.0});
        car_.simulate(0.0);
    }

    void set_spin(int wheel, double rate)
    {
        std::array<double, CFastCar::kStateSize> state{};
        car_.get_state(state);
        state[CRigidBody::kStateSize + 4 + static_cast<std::size_t>(wheel)] = rate;
        ASSERT_TRUE(car_.set_state(state));
    }

    // The wheel's lowest rim point now (the car is level).
    Vector3d lowest_point(int wheel) const
    {
        return car_.position() + car_.attachment(wheel) - Vector3d{0.0, car_.wheel_radius(wheel), 0.0};
    }

    CFastCar car_;
};

TEST_F(CarStepTest, ZeroStepAppliesPendingImpulsesAndRefreshesButRunsNoHookOrContacts)
{
    int hook_calls = 0;
    car_.set_substep_callback([&](CFastCar&) { ++hook_calls; });
    ASSERT_TRUE(car_.add_wheel_contact(1, {0, 1, 0}, lowest_point(1), 5.0));
    car_.add_extra_force_at({1080.0 * 3.0, 0.0, 0.0}, car_.position());
    car_.add_force({50.0, 0.0, 0.0});
    car_.add_wheel_impulse(2, 16000.0 * 5.0);
    car_.set_position({100.0, 1000.0, 0.0});

    car_.simulate(0.0);

    EXPECT_EQ(hook_calls, 0);
    EXPECT_THAT(car_.get_velocity(), Near({3.0, 0.0, 0.0}));
    EXPECT_THAT(car_.force(), Near({50.0, 0.0, 0.0}));  // forces wait for a real step
    EXPECT_DOUBLE_EQ(car_.wheel_spin(2), 5.0);
    EXPECT_EQ(car_.wheel_contacts(1)[0].load, 0.0);  // not processed
    // The stored frames follow the new position at once.
    EXPECT_THAT(car_.wheel_position(0), Near({250.0, 980.0, 80.0}));
    car_.simulate(0.0);  // the impulses were used up
    EXPECT_DOUBLE_EQ(car_.wheel_spin(2), 5.0);
    EXPECT_THAT(car_.get_velocity(), Near({3.0, 0.0, 0.0}));
}

TEST_F(CarStepTest, HookSeesThisStepsWheelsAndOthersSeeTheStoredFrames)
{
    car_.set_steering(0.25);  // not stale: the front axles follow at once
    Vector3d axle_in_hook, centre_in_hook;
    bool in_hook_frame_matches = false;
    car_.set_substep_callback([&](CFastCar& c) {
        axle_in_hook = c.wheel_axis(3);
        centre_in_hook = c.wheel_position(0);
        const Matrix4d f = c.wheel_frame(3);
        in_hook_frame_matches = f.row3(2) == c.compute_wheel_frame(3).row3(2);
    });
    car_.simulate(kStep);
    EXPECT_THAT(axle_in_hook, Near({-std::sin(0.25), 0.0, std::cos(0.25)}, 1e-12));
    EXPECT_THAT(centre_in_hook, Near({150.0, 980.0, 80.0}, 1e-9));
    EXPECT_TRUE(in_hook_frame_matches);
    // Outside the hook: the frame stored at the end of the step.
    const Matrix4d stored = car_.wheel_frame(0);
    EXPECT_THAT(car_.wheel_position(0), Near(stored.row3(3), 0.0));
    EXPECT_LT(car_.wheel_position(0).y, 980.0);  // it has fallen a little
    const Matrix4d mirrored = car_.mirrored_wheel_frame(0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(mirrored(0, c), -stored(0, c));
        EXPECT_EQ(mirrored(1, c), -stored(1, c));
        EXPECT_EQ(mirrored(2, c), stored(2, c));
    }
}

TEST(CarStep, AirborneSuspensionExtendsWithTheWheelsSpringFrequency)
{
    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    PlaneGround ground;
    settle(car, ground);
    ASSERT_GT(car.suspension_offset(0), 10.0);

    car.set_substep_callback([](CFastCar&) {});  // the ground is gone
    const double decay = std::exp(-std::sqrt(car.spring_rate(0) / car.wheel_mass(0)) * kStep);
    double previous = car.suspension_offset(0);
    for (int step = 0; step < 5; ++step) {
        car.simulate(kStep);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(car.wheel_contact_state(i), -1);
        EXPECT_NEAR(car.suspension_offset(0), previous * decay, 1e-12 * previous);
        previous = car.suspension_offset(0);
    }
}

TEST_F(CarStepTest, BrakedFreeWheelSlowsByBrakeOverInertiaAndStopsWithoutReversing)
{
    // J |spin| / dt = 16000 * 30 * 64.
    const double stopping = 16000.0 * 30.0 * 64.0;
    set_spin(0, 30.0);
    set_spin(3, -30.0);
    set_spin(1, 30.0);
    car_.set_brake_torque(0, 1.1 * stopping);
    car_.set_brake_torque(3, 1.1 * stopping);
    car_.set_brake_torque(1, 1e7);
    car_.simulate(kStep);
    EXPECT_NEAR(car_.wheel_spin(0), 0.0, 1e-12);
    EXPECT_GE(car_.wheel_spin(0), 0.0);
    EXPECT_NEAR(car_.wheel_spin(3), 0.0, 1e-12);
    EXPECT_LE(car_.wheel_spin(3), 0.0);
    EXPECT_NEAR(car_.wheel_spin(1), 30.0 - 1e7 * kStep / 16000.0, 1e-9);
    EXPECT_EQ(car_.wheel_spin(2), 0.0);

    for (int step = 0; step < 10; ++step) car_.simulate(kStep);
    EXPECT_NEAR(car_.wheel_spin(0), 0.0, 1e-12);
    EXPECT_NEAR(car_.wheel_spin(1), 0.0, 1e-9);
    EXPECT_GE(car_.wheel_spin(1), -1e-12);
}

TEST_F(CarStepTest, LockRequestStopsTheWheelAndPassesItsSpinMomentumToTheChassis)
{
    set_spin(1, -50.0);
    car_.set_lock_request(1, true);
    car_.simulate(kStep);
    EXPECT_EQ(car_.wheel_spin(1), 0.0);
    EXPECT_TRUE(car_.wheel_locked(1));
    // 16000 * -50 about the axle (z), through the chassis' moment about z,
    // less a step of angular damping.
    const double expected = 16000.0 * -50.0 / car_.TOI_body().z;
    EXPECT_NEAR(car_.get_angular_velocity().z, expected, 1e-3 * std::abs(expected));
    EXPECT_NEAR(car_.get_angular_velocity().x, 0.0, 1e-9);
    EXPECT_NEAR(car_.get_angular_velocity().y, 0.0, 1e-9);

    car_.set_lock_request(1, false);
    set_spin(1, -50.0);
    car_.simulate(kStep);
    EXPECT_EQ(car_.wheel_spin(1), -50.0);
}

TEST_F(CarStepTest, TwoEqualRimContactsMergeAtTheLowestRimPointWithTheirMeanNormal)
{
    const double phi = 0.4;
    const double depth = 3.0;
    Vector3d centre;
    car_.set_substep_callback([&](CFastCar& c) {
        centre = c.wheel_position(0);
        const double r = c.wheel_radius(0);
        for (const double side : {-1.0, 1.0}) {
            const Vector3d out{side * std::sin(phi), -std::cos(phi), 0.0};
            ASSERT_TRUE(c.add_wheel_contact(0, -out, centre + r * out, depth));
        }
    });
    car_.simulate(kStep);
    const auto contacts = car_.wheel_contacts(0);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_THAT(contacts[0].point, Near(centre - Vector3d{0.0, 40.0, 0.0}, 1e-9));
    EXPECT_THAT(contacts[0].normal, Near({0.0, 1.0, 0.0}, 1e-12));
    EXPECT_NEAR(contacts[0].depth, depth * std::cos(phi), 1e-12);
}

TEST_F(CarStepTest, SlipAtTheThresholdSticksAndFrictionlessGroundAlwaysSlides)
{
    car_.set_slip_threshold(10.0);
    car_.set_friction(1, 2.0);
    car_.set_sliding_ratio(4.0);
    car_.set_velocity({10.0, 0.0, 0.0});
    car_.set_substep_callback([this](CFastCar& c) { c.add_wheel_contact(1, {0, 1, 0}, lowest_point(1), 2.0); });
    car_.simulate(kStep);
    ASSERT_EQ(car_.wheel_contacts(1).size(), 1u);
    EXPECT_FALSE(car_.wheel_contacts(1)[0].sliding);
    EXPECT_EQ(car_.wheel_contacts(1)[0].friction, 2.0);
    EXPECT_EQ(car_.wheel_contact_state(1), 0);
    EXPECT_DOUBLE_EQ(car_.wheel_slip_speed(1), 10.0);
    EXPECT_EQ(car_.wheel_slip_speed(0), -1.0);

    // Without friction the contact slides even at rest, and gets no friction force.
    car_.set_velocity({});
    car_.set_angular_velocity({});
    set_spin(1, 0.0);
    car_.set_friction(1, 0.0);
    car_.simulate(kStep);
    const WheelContact& c = car_.wheel_contacts(1)[0];
    EXPECT_TRUE(c.sliding);
    EXPECT_EQ(c.friction, 0.0);
    EXPECT_EQ(car_.wheel_contact_state(1), 1);
    EXPECT_EQ(c.roll_force, 0.0);
    EXPECT_EQ(c.side_force, 0.0);
    EXPECT_TRUE(is_finite(c.force));
    EXPECT_GT(c.load, 0.0);
}

TEST(CarStep, RigidAxleRollsItsWheelsTogetherAndIndependentWheelsStayUpright)
{
    for (const int axle_type : {0, 1}) {
        CFastCar car;
        ASSERT_TRUE(car.set_parameters(test_car_parameters()));
        car.set_axle_types(axle_type, axle_type);
        PlaneGround ground;
        settle(car, ground);
        // Level ground: both front offsets are equal and a rigid axle does not roll.
        EXPECT_NEAR(car.axle_roll(0), 0.0, 1e-9);
        const Matrix4d level = car.wheel_frame(0);
        const Vector3d up = car.rotation().row[1];
        EXPECT_NEAR(dot(level.row3(3) - car.get_position(), up),
                    dot(car.attachment(0) * car.rotation(), up) + car.suspension_offset(0), 1e-9);

        // A bump under wheel 0 only.
        car.set_substep_callback([](CFastCar& c) {
            for (int i = 0; i < CFastCar::kWheelCount; ++i) {
                c.clear_wheel_contacts(i);
                const Plane plane{{0, 1, 0}, i == 0 ? 8.0 : 0.0};
                const auto hit = disc_plane_contact({c.wheel_axis(i), c.wheel_position(i), c.wheel_radius(i)}, plane);
                if (hit && hit->depth > 0.0) c.add_wheel_contact(i, plane.normal, hit->point, hit->depth);
            }
        });
        car.simulate(kStep);
        const Vector3d axle0 = car.wheel_frame(0).row3(2);
        const Vector3d axle3 = car.wheel_frame(3).row3(2);
        if (axle_type == 1) {
            const double expected =
                std::atan2(0.5 * (car.suspension_offset(0) - car.suspension_offset(3)), car.attachment(0).z);
            EXPECT_GT(car.suspension_offset(0), car.suspension_offset(3));
            EXPECT_DOUBLE_EQ(car.axle_roll(0), expected);
            EXPECT_THAT(axle0, Near(axle3, 1e-12));  // one rigid axle
            EXPECT_NEAR(dot(axle0, car.rotation().row[1]), std::sin(expected), 1e-12);
        } else {
            EXPECT_EQ(car.axle_roll(0), 0.0);
            EXPECT_THAT(axle0, Near(car.rotation().row[2], 1e-12));
        }
    }
}

TEST(CarStep, RefusesBadStepsAndCarsWithoutParameters)
{
    CFastCar bare;
    CarMessages bare_messages(bare);
    bare.simulate(kStep);
    EXPECT_THAT(bare_messages.errors, ::testing::ElementsAre("CFastCar::simulate - the car has no parameters"));

    CFastCar car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    CarMessages messages(car);
    car.simulate(-kStep);
    car.simulate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(messages.errors.size(), 2u);
    car.set_spring_rate(0, -1.0);
    car.set_sliding_ratio(0.0);
    car.set_friction(0, std::numeric_limits<double>::infinity());
    car.set_axle_types(2, 0);
    EXPECT_EQ(messages.errors.size(), 6u);
    EXPECT_GT(car.spring_rate(0), 0.0);
    EXPECT_EQ(car.friction(0), 2.5);
}

}  // namespace
