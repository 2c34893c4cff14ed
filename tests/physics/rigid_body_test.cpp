#include <array>
#include <cmath>
#include <limits>

#include "tests/physics/physics_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- mass properties ----

struct MassCase {
    const char* name;
    Vector3d toi;
    double mass;
    Vector3d gravity;
    const char* error;  // null: accepted

    friend void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }
};

class SetMassProperties : public ::testing::TestWithParam<MassCase> {};

TEST_P(SetMassProperties, AcceptsValidValuesAndRefusesOthersWithTheirText)
{
    const MassCase& c = GetParam();
    RecordingBody body;
    give_mass(body, 5.0, {3.0, 4.0, 5.0});
    body.errors.clear();

    const bool accepted = body.set_mass_properties(c.gravity, c.toi, c.mass);

    if (c.error == nullptr) {
        EXPECT_TRUE(accepted);
        EXPECT_THAT(body.errors, IsEmpty());
        EXPECT_EQ(body.TOI_body(), c.toi);
        EXPECT_EQ(body.mass(), c.mass);
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_THAT(body.errors, ElementsAre(c.error));
        // Nothing of a refused call is stored.
        EXPECT_EQ(body.TOI_body(), (Vector3d{3.0, 4.0, 5.0}));
        EXPECT_EQ(body.mass(), 5.0);
    }
}

const Vector3d kDown{0.0, -920.0, 0.0};
constexpr const char* kTriangle =
    "TOI_body does not follow the triangle rule: TOI_body[0]+TOI_body[1]>TOI_body[2] (and cyclically)";

INSTANTIATE_TEST_SUITE_P(
    Cases, SetMassProperties,
    ::testing::Values(MassCase{"triangle_equality_passes", {1, 1, 2}, 1.0, kDown, nullptr},
                      MassCase{"triangle_z", {1, 1, 2.0001}, 1.0, kDown, kTriangle},
                      MassCase{"triangle_x", {2.0001, 1, 1}, 1.0, kDown, kTriangle},
                      MassCase{"triangle_y", {1, 2.0001, 1}, 1.0, kDown, kTriangle},
                      // The sign test comes before the triangle test.
                      MassCase{"negative_before_triangle", {-1, 5, 5}, 1.0, kDown, "TOI_body cannot be negative."},
                      MassCase{"zero_moment", {0, 1, 1}, 1.0, kDown, "TOI_body cannot be zero."},
                      MassCase{"nan_moment", {kNaN, 1, 1}, 1.0, kDown, "TOI_body must be finite."},
                      MassCase{"infinite_moment", {1, kInf, 1}, 1.0, kDown, "TOI_body must be finite."},
                      MassCase{"zero_mass", {1, 1, 1}, 0.0, kDown, "mass must be positive and finite."},
                      MassCase{"negative_mass", {1, 1, 1}, -3.0, kDown, "mass must be positive and finite."},
                      MassCase{"nan_mass", {1, 1, 1}, kNaN, kDown, "mass must be positive and finite."},
                      MassCase{"infinite_mass", {1, 1, 1}, kInf, kDown, "mass must be positive and finite."},
                      MassCase{"nan_gravity", {1, 1, 1}, 1.0, {0, kNaN, 0}, "gravity must be finite."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- integration ----

class DampedFall : public ::testing::TestWithParam<double> {};

TEST_P(DampedFall, FollowsTheExactTerminalVelocityCurveForAnyStepSize)
{
    const double dt = GetParam();
    CRigidBody body;
    give_mass(body);
    ASSERT_EQ(body.tau_lin(), 100.0);

    const int steps = static_cast<int>(std::lround(12.0 / dt));
    for (int n = 1; n <= steps; ++n) {
        body.step(dt, false);
        const double t = n * dt;
        const double expected = -920.0 * 100.0 * (1.0 - std::exp(-t / 100.0));
        ASSERT_NEAR(body.get_velocity().y, expected, 1e-11 * std::abs(expected)) << "after " << n << " steps";
    }
    EXPECT_EQ(body.get_velocity().x, 0.0);
    EXPECT_EQ(body.get_velocity().z, 0.0);
}

INSTANTIATE_TEST_SUITE_P(StepSizes, DampedFall, ::testing::Values(1.0 / 64.0, 0.5, 3.0));

TEST(RigidBodyStep, WithoutDampingFallsWithConstantAccelerationUnderSemiImplicitEuler)
{
    for (const double dt : {1.0 / 64.0, 0.5, 3.0}) {
        CRigidBody body;
        give_mass(body);
        ASSERT_TRUE(body.set_damping(0.0, 0.0));
        double expected_y = 0.0;
        for (int n = 1; n <= 6; ++n) {
            body.step(dt, false);
            expected_y += dt * (-920.0 * n * dt);  // the position moves with the new velocity
            EXPECT_NEAR(body.get_velocity().y, -920.0 * n * dt, 1e-9) << "dt " << dt;
            EXPECT_NEAR(body.position().y, expected_y, 1e-9) << "dt " << dt;
        }
    }
}

TEST(RigidBodyStep, ForcesActForOneStepAndImpulsesChangeVelocityWhole)
{
    CRigidBody body;
    give_mass(body, 10.0, {1, 1, 1}, {});
    ASSERT_TRUE(body.set_damping(0.0, 0.0));

    body.add_force({20.0, 0.0, 0.0});
    body.add_extra_force_at({0.0, 0.0, 30.0}, body.position());
    body.step(0.5, false);
    EXPECT_THAT(body.get_velocity(), Near({1.0, 0.0, 3.0}));
    EXPECT_THAT(body.get_angular_velocity(), Near({}));
    EXPECT_THAT(body.force(), Near({}));
    EXPECT_THAT(body.extra_force(), Near({}));

    body.step(0.5, false);  // nothing pending any more
    EXPECT_THAT(body.get_velocity(), Near({1.0, 0.0, 3.0}));
}

TEST(RigidBodyStep, ZeroStepAppliesPendingImpulsesOnlyAndKeepsTheForceAccumulators)
{
    CRigidBody body;
    give_mass(body, 2.0, {1, 1, 1});
    body.set_position({1, 2, 3});
    body.add_force({5, 0, 0});
    body.add_torque({0, 1, 0});
    body.add_extra_force_at({4, 0, 0}, {1, 2, 3});

    body.step(0.0, true);  // impulses kept: nothing at all changes
    EXPECT_THAT(body.get_velocity(), Near({}));
    EXPECT_THAT(body.extra_force(), Near({4, 0, 0}));

    body.step(0.0, false);
    EXPECT_THAT(body.get_velocity(), Near({2, 0, 0}));
    EXPECT_THAT(body.position(), Near({1, 2, 3}));
    EXPECT_THAT(body.force(), Near({5, 0, 0}));
    EXPECT_THAT(body.torque(), Near({0, 1, 0}));
    EXPECT_THAT(body.extra_force(), Near({}));
}

TEST(RigidBodyStep, OffCentreImpulseSpinsTheBodyThroughItsBodyFrameInertia)
{
    CRigidBody body;
    give_mass(body, 4.0, {2.0, 3.0, 4.0}, {});
    // Turned a quarter about y: the body's x axis points along world -z.
    const double h = std::sqrt(0.5);
    body.set_orientation(h, 0.0, h, 0.0);
    body.step(0.0, false);

    const Vector3d impulse{0.0, 8.0, 0.0};
    const Vector3d point{0.0, 0.0, -1.0};  // one unit along the body's x axis
    body.add_extra_force_at(impulse, point);
    body.step(0.0, false);

    EXPECT_THAT(body.get_velocity(), Near({0.0, 2.0, 0.0}));
    // Angular impulse (0, 0, -1) x (0, 8, 0) = (8, 0, 0) is about the body's z
    // axis (moment 4): two radians per second about world x.
    EXPECT_THAT(body.get_angular_velocity(), Near({2.0, 0.0, 0.0}));
}

TEST(RigidBodyStep, SpinAboutAPrincipalAxisIsKeptAndAboutAnyOtherAxisPrecessesWithMomentumKept)
{
    CRigidBody principal;
    give_mass(principal, 1.0, {1.0, 2.0, 2.5}, {});
    ASSERT_TRUE(principal.set_damping(0.0, 0.0));
    principal.set_angular_velocity({0.0, 3.0, 0.0});
    for (int i = 0; i < 200; ++i) principal.step(1.0 / 64.0, false);
    EXPECT_THAT(principal.get_angular_velocity(), Near({0.0, 3.0, 0.0}, 1e-12));

    CRigidBody tumbling;
    give_mass(tumbling, 1.0, {1.0, 2.0, 2.5}, {});
    ASSERT_TRUE(tumbling.set_damping(0.0, 0.0));
    const Vector3d w0{0.3, 3.0, 0.2};
    tumbling.set_angular_velocity(w0);
    tumbling.refresh();
    const Vector3d momentum = tumbling.inertia() * w0;
    for (int i = 0; i < 64; ++i) tumbling.step_rk4(1.0 / 64.0, false);
    const Vector3d w = tumbling.get_angular_velocity();
    EXPECT_GT(length(w - w0), 0.05);  // the axis wanders
    EXPECT_THAT(tumbling.inertia() * w, Near(momentum, 1e-3 * length(momentum)));
}

TEST(RigidBodyStepRk4, IsExactForConstantForceAndConstantSpin)
{
    CRigidBody body;
    give_mass(body, 2.0, {1, 1, 1}, {0, -10, 0});
    ASSERT_TRUE(body.set_damping(0.0, 0.0));
    body.set_velocity({3, 4, 0});
    body.set_angular_velocity({0, 0, 2});
    body.add_force({2, 0, 0});  // held through the four stages

    body.step_rk4(0.5, false);

    // a = (1, -10, 0): x = v t + a t^2 / 2, v = v0 + a t; the spin turns by 1 radian about z.
    EXPECT_THAT(body.get_velocity(), Near({3.5, -1.0, 0.0}));
    EXPECT_THAT(body.position(), Near({1.625, 0.75, 0.0}));
    const Quaterniond q = body.get_orientation();
    EXPECT_NEAR(q.w, std::cos(0.5), 1e-12);
    EXPECT_NEAR(q.z, std::sin(0.5), 1e-12);
    EXPECT_THAT(body.force(), Near({}));
}

TEST(RigidBodyStepRk4, ZeroStepOnlyAppliesImpulsesAndRefreshes)
{
    CRigidBody body;
    give_mass(body, 2.0, {1, 1, 1});
    body.add_force({5, 0, 0});
    body.add_extra_force_at({2, 0, 0}, {});
    body.set_orientation(0.0, 0.0, 1.0, 0.0);
    body.step_rk4(0.0, false);
    EXPECT_THAT(body.get_velocity(), Near({1, 0, 0}));
    EXPECT_THAT(body.force(), Near({5, 0, 0}));
    EXPECT_FALSE(body.is_dirty());
    EXPECT_THAT(body.rotation().row[0], Near({-1, 0, 0}));
}

TEST(RigidBody, BodyFrameForceIsTurnedIntoTheWorld)
{
    CRigidBody body;
    give_mass(body, 1.0, {1, 1, 1});
    const double h = std::sqrt(0.5);
    body.set_orientation(h, 0.0, h, 0.0);  // body x along world -z, body z along world x
    body.refresh();
    body.add_body_force_at({5, 0, 0}, {0, 0, 2});
    EXPECT_THAT(body.force(), Near({0, 0, -5}));
    // (0, 0, 2) x (5, 0, 0) = (0, 10, 0) in the body frame; y stays y.
    EXPECT_THAT(body.torque(), Near({0, 10, 0}));
}

// ---- orientation ----

TEST(Orientation, IdentityMatrixGivesTheNegativeQuaternionAndSetOrientationKeepsTheSign)
{
    EXPECT_EQ(matrix_to_quaternion(Matrix3d::identity()), (Quaterniond{-1, 0, 0, 0}));
    CRigidBody body;
    body.set_orientation_matrix(Matrix3d::identity());
    EXPECT_EQ(body.get_orientation(), (Quaterniond{-1, 0, 0, 0}));
}

TEST(Orientation, SetOrientationNormalisesAndTakesAllZeroAsIdentity)
{
    CRigidBody body;
    body.set_orientation(0, 0, 0, 0);
    EXPECT_EQ(body.get_orientation(), (Quaterniond{1, 0, 0, 0}));
    body.set_orientation(0, 3, 0, 4);
    EXPECT_DOUBLE_EQ(body.get_orientation().x, 0.6);
    EXPECT_DOUBLE_EQ(body.get_orientation().z, 0.8);
    body.set_orientation(2, 0, 0, 0);
    EXPECT_EQ(body.get_orientation(), (Quaterniond{1, 0, 0, 0}));
}

TEST(Orientation, MatrixToQuaternionInvertsTheRotationMatrixOnEveryBranch)
{
    // Quaternions whose matrices have a non-negative trace, or a largest
    // diagonal element in x, y or z.
    const Quaterniond cases[] = {{0.9, 0.1, -0.3, 0.2},
                                 {0.1, 0.9, 0.2, -0.3},
                                 {-0.2, 0.1, 0.95, 0.2},
                                 {0.05, -0.2, 0.1, 0.97},
                                 {0.3, 0.5, 0.5, 0.5}};
    for (Quaterniond q : cases) {
        const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        q = {q.w / n, q.x / n, q.y / n, q.z / n};
        const Quaterniond back = matrix_to_quaternion(rotation_matrix(q));
        // The negative of q when w > 0; q and -q are the same rotation.
        const double sign = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(back.w, sign * q.w, 1e-12) << q;
        EXPECT_NEAR(back.x, sign * q.x, 1e-12) << q;
        EXPECT_NEAR(back.y, sign * q.y, 1e-12) << q;
        EXPECT_NEAR(back.z, sign * q.z, 1e-12) << q;
        if (q.w > 0.5) {
            EXPECT_EQ(sign, -1.0) << q;
        }
    }
}

TEST(Orientation, WorldInertiaIsTheBodyInertiaTurnedAndItsInverseInvertsIt)
{
    CRigidBody body;
    give_mass(body, 1.0, {2.0, 3.0, 4.0});
    body.set_orientation(0.8, 0.2, -0.4, 0.3);
    body.refresh();
    const Matrix3d& r = body.rotation();
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) {
            const double expected = r(0, j) * 2.0 * r(0, k) + r(1, j) * 3.0 * r(1, k) + r(2, j) * 4.0 * r(2, k);
            EXPECT_NEAR(body.inertia()(j, k), expected, 1e-12);
            double product = 0.0;
            for (int m = 0; m < 3; ++m) product += body.inertia()(j, m) * body.get_inverse_inertia()(m, k);
            EXPECT_NEAR(product, j == k ? 1.0 : 0.0, 1e-12);
        }
    }
}

// ---- state record ----

TEST(StateRecord, RoundTripsAndNormalisesTheOrientation)
{
    CRigidBody body;
    const std::array<double, 13> in{0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(body.set_state(in));
    EXPECT_TRUE(body.is_dirty());
    std::array<double, 13> out{};
    body.get_state(out);
    EXPECT_EQ(out, (std::array<double, 13>{0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// ---- refusals ----

TEST(Refusals, NonFiniteInputNeverReachesTheState)
{
    RecordingBody body;
    give_mass(body);
    body.set_position({1, 2, 3});
    body.set_velocity({4, 5, 6});
    body.errors.clear();

    body.set_position({kNaN, 0, 0});
    body.set_velocity({0, kInf, 0});
    body.set_angular_velocity({0, 0, kNaN});
    body.set_orientation(kNaN, 0, 0, 0);
    body.add_force({kNaN, 0, 0});
    body.add_force_at({1, 0, 0}, {kInf, 0, 0});
    body.add_torque({0, kNaN, 0});
    body.add_extra_force_at({0, 0, kInf}, {});
    body.add_extra_torque({kNaN, 0, 0});
    body.add_body_force_at({kNaN, 0, 0}, {});
    std::array<double, 13> record{1, 0, 0, 0, kNaN, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(body.set_state(record));
    EXPECT_FALSE(body.set_damping(kNaN, 1.0));
    EXPECT_FALSE(body.set_gravity({kInf, 0, 0}));
    EXPECT_EQ(body.errors.size(), 13u);

    body.step(1.0 / 64.0, false);
    std::array<double, 13> state{};
    body.get_state(state);
    for (double v : state) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(body.position().x, 1.0 + 4.0 / 64.0, 1e-2);
}

TEST(Refusals, SumsThatOverflowAreRefusedAndTheAccumulatorKept)
{
    const Vector3d big{1e308, 0, 0};
    const struct {
        const char* name;
        void (*twice)(CRigidBody&, const Vector3d&);
        const char* error;
    } cases[] = {
        {"force", [](CRigidBody& b, const Vector3d& v) { b.add_force(v); }, "CRigidBody::add_force - non-finite value refused"},
        {"force at", [](CRigidBody& b, const Vector3d& v) { b.add_force_at(v, {0, 1, 0}); },
         "CRigidBody::add_force_at - non-finite value refused"},
        {"body force at", [](CRigidBody& b, const Vector3d& v) { b.add_body_force_at(v, {0, 0, 1}); },
         "CRigidBody::add_body_force_at - non-finite value refused"},
        {"torque", [](CRigidBody& b, const Vector3d& v) { b.add_torque(v); }, "CRigidBody::add_torque - non-finite value refused"},
        {"impulse", [](CRigidBody& b, const Vector3d& v) { b.add_extra_force_at(v, {0, 1, 0}); },
         "CRigidBody::add_extra_force_at - non-finite value refused"},
        {"angular impulse", [](CRigidBody& b, const Vector3d& v) { b.add_extra_torque(v); },
         "CRigidBody::add_extra_torque - non-finite value refused"},
    };
    for (const auto& c : cases) {
        RecordingBody body;
        give_mass(body);
        c.twice(body, big);
        EXPECT_THAT(body.errors, IsEmpty()) << c.name;
        c.twice(body, big);
        EXPECT_THAT(body.errors, ElementsAre(c.error)) << c.name;
        for (const Vector3d& v : {body.force(), body.torque(), body.extra_force(), body.extra_torque()})
            EXPECT_TRUE(is_finite(v)) << c.name;
    }
}

TEST(Refusals, AStepWhoseResultWouldNotBeFiniteLeavesTheBodyAsItWas)
{
    const struct {
        const char* name;
        void (*load)(CRigidBody&);
        bool rk4;
    } cases[] = {
        {"huge torque", [](CRigidBody& b) { b.add_torque({1e308, 1e308, 0}); }, false},
        {"huge torque, rk4", [](CRigidBody& b) { b.add_torque({1e308, 1e308, 0}); }, true},
        {"huge force", [](CRigidBody& b) { b.add_force({1e308, 0, 0}); }, false},
        {"huge angular impulse", [](CRigidBody& b) { b.add_extra_torque({1e308, 0, 1e308}); }, false},
        {"huge impulse, rk4", [](CRigidBody& b) { b.add_extra_force_at({1e308, 0, 0}, {1, 2, 3}); }, true},
    };
    for (const auto& c : cases) {
        RecordingBody body;
        give_mass(body, 1e-3, {1e-3, 1e-3, 1e-3});
        body.set_position({1, 2, 3});
        body.set_velocity({4, 5, 6});
        body.set_angular_velocity({0.5, 0, 0});
        body.refresh();
        std::array<double, 13> before{};
        body.get_state(before);
        c.load(body);
        if (c.rk4)
            body.step_rk4(1.0 / 64.0, false);
        else
            body.step(1.0 / 64.0, false);
        EXPECT_THAT(body.errors, ElementsAre("CRigidBody::step - the result is not finite; the body is unchanged"))
            << c.name;
        std::array<double, 13> after{};
        body.get_state(after);
        EXPECT_EQ(after, before) << c.name;
        // The overflowing input went with the refused step: the next one succeeds.
        body.errors.clear();
        body.step(1.0 / 64.0, false);
        EXPECT_THAT(body.errors, IsEmpty()) << c.name;
        EXPECT_NEAR(body.position().x, 1.0 + 4.0 / 64.0, 1e-2) << c.name;
    }

    RecordingBody body;
    give_mass(body, 1e-3, {1e-3, 1e-3, 1e-3});
    body.add_extra_torque({1e308, 1e308, 1e308});
    body.apply_impulses();
    EXPECT_THAT(body.errors, ElementsAre("CRigidBody::apply_impulses - the result is not finite; the body is unchanged"));
    EXPECT_THAT(body.get_angular_velocity(), Near({}));
}

TEST(Refusals, StepRefusesABodyWithoutMassAndUnusableStepLengths)
{
    RecordingBody massless;
    massless.set_velocity({1, 0, 0});
    massless.step(1.0 / 64.0, false);
    massless.step_rk4(1.0 / 64.0, false);
    EXPECT_THAT(massless.errors, ElementsAre("CRigidBody::step - the body has no mass properties",
                                             "CRigidBody::step - the body has no mass properties"));
    EXPECT_THAT(massless.position(), Near({}));

    RecordingBody body;
    give_mass(body);
    body.set_velocity({1, 0, 0});
    for (const double dt : {-1.0 / 64.0, kNaN, kInf}) body.step(dt, false);
    EXPECT_EQ(body.errors.size(), 3u);
    EXPECT_THAT(body.position(), Near({}));
    EXPECT_THAT(body.get_velocity(), Near({1, 0, 0}));
}

}  // namespace
