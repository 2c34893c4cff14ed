#include <array>
#include <cmath>
#include <limits>

#include "tests/physics/car_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kPower = 4e7;

class GearBoxTest : public ::testing::Test {
protected:
    void SetUp() override { configure(car_, kPower); }

    // Spins the driven wheels (1 and 2) at `rate` (negative rolls forward).
    void spin_driven_wheels(double rate)
    {
        std::array<double, CFastCar::kStateSize> state{};
        car_.get_state(state);
        state[CRigidBody::kStateSize + 4 + 1] = rate;
        state[CRigidBody::kStateSize + 4 + 2] = rate;
        ASSERT_TRUE(car_.set_state(state));
    }

    CGearBox car_;
};

// ---- the engine curve ----

TEST_F(GearBoxTest, DefaultCurveScalesItsPeakToThePowerAndExtendsItsEnds)
{
    EXPECT_DOUBLE_EQ(car_.engine_output(665.0), kPower);
    EXPECT_EQ(car_.engine_output(0.0), 0.0);
    EXPECT_EQ(car_.engine_output(1154.0), 0.0);
    EXPECT_DOUBLE_EQ(car_.engine_output(1200.0), (0.0 - 2.0) * (kPower / 5.89) * 46.0 / 118.0);
    // Between points: linear.
    EXPECT_DOUBLE_EQ(car_.engine_output(600.0), (5.63 + (5.89 - 5.63) * 51.0 / 116.0) * kPower / 5.89);
    // Below the first point the first segment goes on.
    EXPECT_DOUBLE_EQ(car_.engine_output(-153.0), -1.1 * kPower / 5.89);
}

TEST_F(GearBoxTest, CurveBandCrossesTheLevelRisingAndThenFalling)
{
    double lo = 0.0, hi = 0.0;
    car_.curve_band(lo, hi, 0.7);
    EXPECT_GT(lo, 347.0);
    EXPECT_LT(lo, 439.0);
    EXPECT_GT(hi, 910.0);
    EXPECT_LT(hi, 1036.0);
    EXPECT_NEAR(car_.engine_output(lo), 0.7 * kPower, 1e-6 * kPower);
    EXPECT_NEAR(car_.engine_output(hi), 0.7 * kPower, 1e-6 * kPower);

    car_.curve_band(lo, hi, 1.0);  // the peak itself: never entered
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, -1.0);
}

TEST_F(GearBoxTest, RatiosDropTheEngineFromTheTopOfTheBandToItsBottomAtEveryShift)
{
    double lo = 0.0, hi = 0.0;
    car_.curve_band(lo, hi, 0.7);
    const auto ratios = car_.forward_ratios();
    ASSERT_EQ(ratios.size(), 5u);
    for (std::size_t k = 0; k + 1 < ratios.size(); ++k) EXPECT_DOUBLE_EQ(ratios[k] / ratios[k + 1], lo / hi);
    // The top gear reaches the top speed at the band's upper end.
    EXPECT_DOUBLE_EQ((3000.0 / 40.0) / ratios[4], hi);
    EXPECT_DOUBLE_EQ((1000.0 / 40.0) / car_.backward_ratios()[0], hi);
}

TEST_F(GearBoxTest, WheelTorqueIsOutputOverSpeedAndItsLimitAtRest)
{
    const auto ratios = car_.forward_ratios();
    EXPECT_DOUBLE_EQ(car_.wheel_torque_at(ratios, 20.0, 1), car_.engine_output(20.0 / ratios[1]) / 20.0);
    EXPECT_DOUBLE_EQ(car_.wheel_torque_at(ratios, 0.0, 1), (1.1 / 153.0) * (kPower / 5.89) / ratios[1]);
    // Just off rest the torque approaches that limit.
    EXPECT_NEAR(car_.wheel_torque_at(ratios, 1e-6, 1) / car_.wheel_torque_at(ratios, 0.0, 1), 1.0, 1e-6);
}

// ---- gears ----

TEST_F(GearBoxTest, DriveForwardAtStandstillEngagesFirstGearWithItsStartingTorque)
{
    EXPECT_EQ(car_.current_gear(), 0);
    EXPECT_EQ(car_.drive_forward(0.5), 1);
    EXPECT_EQ(car_.current_gear(), 1);
    const double torque = 0.5 * car_.wheel_torque_at(car_.forward_ratios(), 0.0, 0);
    EXPECT_EQ(car_.drive_torque(0), 0.0);
    EXPECT_DOUBLE_EQ(car_.drive_torque(1), torque);
    EXPECT_DOUBLE_EQ(car_.drive_torque(2), torque);
    EXPECT_EQ(car_.drive_torque(3), 0.0);

    EXPECT_EQ(car_.drive_backward(1.0), -1);
    EXPECT_DOUBLE_EQ(car_.drive_torque(1), -car_.wheel_torque_at(car_.backward_ratios(), 0.0, 0));
}

TEST_F(GearBoxTest, RollingForwardInReverseGearGetsTheFullStartingTorqueBackward)
{
    spin_driven_wheels(-20.0);
    EXPECT_EQ(car_.gear_torque(-1), -car_.wheel_torque_at(car_.backward_ratios(), 0.0, 0));
    EXPECT_GT(car_.gear_torque(5), 0.0);
    spin_driven_wheels(20.0);  // rolling backward in a forward gear
    EXPECT_EQ(car_.gear_torque(1), car_.wheel_torque_at(car_.forward_ratios(), 0.0, 0));
}

TEST_F(GearBoxTest, ChoosesTheGearWithTheMostOutputAndKeepsItWhileItIsALocalBest)
{
    const auto ratios = car_.forward_ratios();
    // At the speed where gear 3 sits at the curve's peak, gear 3 is best.
    const double speed = 665.0 * ratios[2];
    spin_driven_wheels(-speed);
    EXPECT_EQ(car_.drive_forward(1.0), 3);
    EXPECT_EQ(car_.gear_search_index(), 2);

    // A little faster, gear 3 still beats both neighbours: no shift.
    spin_driven_wheels(-speed * 1.2);
    EXPECT_EQ(car_.drive_forward(1.0), 3);

    // Much faster the scan moves up.
    spin_driven_wheels(-speed * 2.5);
    EXPECT_GT(car_.drive_forward(1.0), 3);
}

TEST_F(GearBoxTest, RollingBackwardChoosesReverseAndRemembersIt)
{
    spin_driven_wheels(10.0);
    EXPECT_EQ(car_.choose_gear(), -1);
    EXPECT_EQ(car_.gear_search_index(), -1);
    EXPECT_EQ(car_.drive_forward(1.0), 1);  // forward still engages a forward gear
}

TEST(GearBox, BestGearWithNoOutputReturnsTheTopIndexAndLeavesTheSearchIndex)
{
    CGearBox car;
    configure(car, 0.0);  // no power: every output is 0
    const auto ratios = car.forward_ratios();
    int index = -3;  // after a reverse choice: no gear to keep
    EXPECT_EQ(car.best_gear(ratios, 5, 40.0, index), 4);
    EXPECT_EQ(index, -3);
    // A kept gear that is as good as its neighbours stays.
    index = 0;
    EXPECT_EQ(car.best_gear(ratios, 5, 40.0, index), 0);

    // Far beyond every gear's curve the outputs are all negative: the same.
    configure(car, 4e7);
    index = -3;
    EXPECT_EQ(car.best_gear(ratios, 5, 1e6, index), 4);
    EXPECT_EQ(index, -3);
    // At rest the first index.
    EXPECT_EQ(car.best_gear(ratios, 5, 0.0, index), 0);
    EXPECT_EQ(index, -3);
}

TEST_F(GearBoxTest, EngineRpmFollowsTheDrivenWheelsThroughTheGear)
{
    EXPECT_EQ(car_.engine_rpm(), 400.0);  // neutral
    spin_driven_wheels(-30.0);
    EXPECT_EQ(car_.engine_rpm(), 400.0);  // neutral whatever the wheels do
    const int gear = car_.drive_forward(1.0);
    EXPECT_DOUBLE_EQ(car_.engine_rpm(), 30.0 / car_.forward_ratios()[static_cast<std::size_t>(gear - 1)]);
}

TEST(GearBox, EngineRpmWithoutADrivenWheelIsZero)
{
    CGearBox car;
    ASSERT_TRUE(car.set_parameters(test_car_parameters()));
    CGearBox::Setup setup;
    setup.forward_top_speed = 3000.0;
    setup.backward_top_speed = -1000.0;
    setup.forward_gears = 5;
    setup.backward_gears = 1;
    setup.wheel_radius = 40.0;
    setup.engine_power = 4e7;
    setup.neutral_value = 400.0;
    setup.drive_flags = {0, 0, 0, 0};
    ASSERT_TRUE(car.setup(setup));
    EXPECT_EQ(car.drive_forward(1.0), 1);
    EXPECT_EQ(car.engine_rpm(), 0.0);
    EXPECT_EQ(car.gear_torque(1), 0.0);
}

// ---- refusals ----

struct SetupError {
    const char* name;
    void (*change)(CGearBox::Setup&);
    const char* error;
    friend void PrintTo(const SetupError& e, std::ostream* os) { *os << e.name; }
};

constexpr double kOnePoint[] = {0.0};
constexpr double kFlatX[] = {0.0, 100.0, 200.0};
constexpr double kFlatY[] = {1.0, 1.0, 1.0};
constexpr double kFallingX[] = {0.0, 100.0, 100.0};
constexpr double kRisingOnlyY[] = {0.0, 1.0, 2.0};

class GearBoxSetupErrors : public ::testing::TestWithParam<SetupError> {};

TEST_P(GearBoxSetupErrors, RefuseWithTheirTextAndKeepThePreviousSetup)
{
    CGearBox car;
    configure(car);
    CarMessages messages(car);
    const std::vector<double> ratios(car.forward_ratios().begin(), car.forward_ratios().end());

    CGearBox::Setup setup;
    setup.forward_top_speed = 2000.0;
    setup.backward_top_speed = -500.0;
    setup.forward_gears = 3;
    setup.backward_gears = 1;
    setup.wheel_radius = 40.0;
    setup.engine_power = 1e7;
    setup.drive_flags = {1, 1, 1, 1};
    GetParam().change(setup);

    EXPECT_FALSE(car.setup(setup));
    EXPECT_THAT(messages.errors, ElementsAre(GetParam().error));
    EXPECT_EQ(car.engine_power(), 4e7);
    EXPECT_THAT(std::vector<double>(car.forward_ratios().begin(), car.forward_ratios().end()),
                ::testing::ContainerEq(ratios));
}

constexpr const char* kCurveText =
    "CGearBox::set_engine_curve - the curve needs 2 to 100 finite points with rising speeds";
constexpr const char* kBandText =
    "CGearBox::set_gear_ratios - the engine curve must rise above the band level and fall again";
constexpr const char* kCountText = "CGearBox::set_gear_ratios - gear counts must lie between 1 and 100";

INSTANTIATE_TEST_SUITE_P(
    Cases, GearBoxSetupErrors,
    ::testing::Values(
        SetupError{"no_forward_gears", [](auto& s) { s.forward_gears = 0; }, kCountText},
        SetupError{"no_reverse_gear", [](auto& s) { s.backward_gears = 0; }, kCountText},
        SetupError{"too_many_gears", [](auto& s) { s.forward_gears = 101; }, kCountText},
        SetupError{"one_point_curve",
                   [](auto& s) {
                       s.curve_x = kOnePoint;
                       s.curve_y = kOnePoint;
                   },
                   kCurveText},
        SetupError{"speeds_not_rising",
                   [](auto& s) {
                       s.curve_x = kFallingX;
                       s.curve_y = kFlatY;
                   },
                   kCurveText},
        SetupError{"flat_curve_has_no_band",
                   [](auto& s) {
                       s.curve_x = kFlatX;
                       s.curve_y = kFlatY;
                   },
                   kBandText},
        SetupError{"curve_never_falls",
                   [](auto& s) {
                       s.curve_x = kFlatX;
                       s.curve_y = kRisingOnlyY;
                   },
                   kBandText},
        SetupError{"band_level_one", [](auto& s) { s.band_level = 1.0; },
                   "CGearBox::set_gear_ratios - the band level must lie between 0 and 1"},
        SetupError{"zero_radius", [](auto& s) { s.wheel_radius = 0.0; },
                   "CGearBox::set_gear_ratios - the wheel radius must be positive and finite"},
        SetupError{"zero_top_speed", [](auto& s) { s.forward_top_speed = 0.0; },
                   "CGearBox::set_gear_ratios - top speeds must be finite and not zero"},
        SetupError{"nan_power", [](auto& s) { s.engine_power = std::numeric_limits<double>::quiet_NaN(); },
                   "CGearBox::setup - the engine power must be finite and not negative, the neutral value finite"},
        SetupError{"negative_power", [](auto& s) { s.engine_power = -1.0; },
                   "CGearBox::setup - the engine power must be finite and not negative, the neutral value finite"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
