#include <algorithm>
#include <array>
#include <cmath>

#include "Source/Physics/contact_solver.h"
#include "tests/physics/physics_support.h"

namespace {

const Vector3d kUp{0.0, 1.0, 0.0};

// A free body (no gravity, no damping effect within a call) of mass 2.
void make_body(CRigidBody& body, Vector3d toi = {1.0, 1.5, 2.0})
{
    give_mass(body, 2.0, toi, {});
    body.refresh();
}

SolverContact ground_contact(CRigidBody& body, Vector3d point, double friction, double restitution, double depth = 0.0,
                             Vector3d normal = kUp)
{
    SolverContact c;
    c.body_a = &body;
    c.friction = friction;
    c.restitution = restitution;
    c.point = point;
    c.depth = depth;
    c.normal = normal;
    return c;
}

// The relative normal velocity of a record recomputed from its bodies.
double normal_speed(const SolverContact& c)
{
    double v = 0.0;
    for (int side = 0; side < 2; ++side) {
        const CRigidBody* b = c.body(side);
        if (b == nullptr) continue;
        const Vector3d u = b->get_velocity() + cross(b->get_angular_velocity(), c.point - b->position());
        v += (side == 0 ? 1.0 : -1.0) * dot(u, c.normal);
    }
    return v;
}

TEST(TangentBasis, CompletesTheNormalToARightHandedOrthonormalFrame)
{
    const Vector3d normals[] = {{0, 1, 0},
                                {1, 0, 0},
                                {0, 0, 1},
                                {0, 0, -1},
                                normalized_or_zero({0.3, -0.8, 0.5}),
                                normalized_or_zero({-0.9, 0.1, 0.2})};
    for (const Vector3d& n : normals) {
        Vector3d t1, t2;
        build_tangent_basis(t1, t2, n);
        EXPECT_NEAR(length(t1), 1.0, 1e-12) << n;
        EXPECT_NEAR(length(t2), 1.0, 1e-12) << n;
        EXPECT_NEAR(dot(t1, n), 0.0, 1e-12) << n;
        EXPECT_NEAR(dot(t2, n), 0.0, 1e-12) << n;
        EXPECT_THAT(cross(t1, t2), Near(n, 1e-12)) << n;
    }
}

// ---- velocity pass ----

struct SelectionCase {
    const char* name;
    Vector3d lever;  // contact point relative to the centre of mass
    double friction;

    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class VelocityPass : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(VelocityPass, ApproachExactlyAtTheThresholdIsLeftAlone)
{
    CRigidBody body;
    make_body(body);
    // (1 + e) v_n = 1.5 * -2 = -3 = -separation_speed exactly.
    body.set_velocity({0.0, -2.0, 0.0});
    std::array contacts{ground_contact(body, GetParam().lever, GetParam().friction, 0.5)};
    solve_contacts(contacts.data(), 1, ContactMode::velocity_bias, 1.0, 0.0, 3.0, 1.0);
    EXPECT_THAT(body.get_velocity(), Near({0.0, -2.0, 0.0}));
    EXPECT_THAT(body.get_angular_velocity(), Near({}));
}

TEST_P(VelocityPass, ApproachJustBelowTheThresholdEndsAtSeparationSpeedMinusRestitutionTimesApproach)
{
    CRigidBody body;
    make_body(body);
    const double approach = -2.0 - 1e-9;
    body.set_velocity({0.0, approach, 0.0});
    std::array contacts{ground_contact(body, GetParam().lever, GetParam().friction, 0.5)};
    solve_contacts(contacts.data(), 1, ContactMode::velocity_bias, 1.0, 0.0, 3.0, 1.0);
    EXPECT_NEAR(normal_speed(contacts[0]), 3.0 - 0.5 * approach, 1e-9);
    EXPECT_NEAR(contacts[0].v_n, normal_speed(contacts[0]), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Contacts, VelocityPass,
                         ::testing::Values(SelectionCase{"frictionless_below", {0, -1, 0}, 0.0},
                                           SelectionCase{"frictionless_off_centre", {0.7, -1, 0.4}, 0.0},
                                           SelectionCase{"inside_the_cone_below", {0, -1, 0}, 1.0},
                                           SelectionCase{"inside_a_wide_cone_off_centre", {0.7, -1, 0.4}, 50.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VelocityPassFriction, StopsSlidingInsideTheConeAndLimitsItOnTheEdge)
{
    // Slow sideways drift with plenty of friction: the impulse stops it.
    CRigidBody sticking;
    make_body(sticking);
    sticking.set_velocity({1.0, -10.0, 0.0});
    std::array stick{ground_contact(sticking, {0, -1, 0}, 1.0, 0.0)};
    solve_contacts(stick.data(), 1, ContactMode::velocity_bias, 1.0, 0.0, 0.0, 1.0);
    // The contact point stops; the body rolls over it.
    const Vector3d point_velocity =
        sticking.get_velocity() + cross(sticking.get_angular_velocity(), Vector3d{0.0, -1.0, 0.0});
    EXPECT_THAT(point_velocity, Near({}, 1e-12));
    EXPECT_GT(sticking.get_velocity().x, 0.0);

    // Fast drift: the tangential impulse is mu times the normal one.
    CRigidBody sliding;
    make_body(sliding);
    sliding.set_velocity({100.0, -10.0, 0.0});
    std::array slide{ground_contact(sliding, {0, -1, 0}, 0.5, 0.0)};
    solve_contacts(slide.data(), 1, ContactMode::velocity_bias, 1.0, 0.0, 0.0, 1.0);
    const Vector3d dv = sliding.get_velocity() - Vector3d{100.0, -10.0, 0.0};
    const double tangential = std::hypot(dv.x, dv.z);
    EXPECT_GT(dv.y, 0.0);
    EXPECT_NEAR(tangential, 0.5 * dv.y, 1e-9);
    EXPECT_LT(dv.x, 0.0);
}

TEST(VelocityPassFriction, HalfAStepOfGravityJoinsTheTangentialVelocityOnly)
{
    CRigidBody body;
    give_mass(body, 2.0, {1, 1, 1}, {0.0, -920.0, 0.0});
    body.refresh();
    // A slope whose normal leans toward +x: gravity pulls the body down it.
    const Vector3d n = normalized_or_zero({0.6, 0.8, 0.0});
    std::array contacts{ground_contact(body, {0, 0, 0}, 1.0, 0.0, 0.0, n)};
    contacts[0].prepare(1.0 / 64.0, ContactMode::projection, 0.0);
    const Vector3d drift = (0.5 / 64.0) * Vector3d{0.0, -920.0, 0.0};
    EXPECT_EQ(contacts[0].v_n, 0.0);
    EXPECT_NEAR(contacts[0].v_1, dot(drift, contacts[0].t1), 1e-12);
    EXPECT_NEAR(contacts[0].v_2, dot(drift, contacts[0].t2), 1e-12);
    EXPECT_NE(std::hypot(contacts[0].v_1, contacts[0].v_2), 0.0);
}

TEST(VelocityPassFriction, ConeCorrectionNeedingANegativeNormalImpulseFallsBackToPlainRestitution)
{
    // With K00 > 0 the edge impulse is negative only for a negative target,
    // which a negative separation speed gives: a separating contact, sliding,
    // straight below the centre of mass (K00 = 1/m = 0.5, no coupling).
    CRigidBody body;
    make_body(body, {1, 1, 1});
    body.set_velocity({4.0, 1.0, 0.0});
    SolverContact c = ground_contact(body, {0, -1, 0}, 1.0, 0.25);
    c.prepare(0.0, ContactMode::projection, 0.0);
    ASSERT_EQ(c.v_n, 1.0);
    const double separation_speed = -5.0;

    Vector3d dv[2], dw[2];
    c.apply_impulse(dv, dw, separation_speed - (1.0 + c.restitution) * c.v_n);

    // -(1 + e) v_n / K00 = -2.5 along the normal only, without the
    // separation-speed term.
    EXPECT_DOUBLE_EQ(c.K(0, 0), 0.5);
    EXPECT_THAT(dv[0], Near({0.0, -1.25, 0.0}));
    EXPECT_THAT(dw[0], Near({}));
    EXPECT_THAT(body.get_velocity(), Near({4.0, -0.25, 0.0}));
}

TEST(VelocityPass, TwoBodiesExchangeImpulsesWithMomentumKept)
{
    CRigidBody a, b;
    make_body(a);
    make_body(b, {2.0, 1.0, 1.5});
    a.set_position({0, 1, 0});
    b.set_position({0.3, -1, 0.2});
    a.set_velocity({1, -4, 0});
    b.set_velocity({0, 3, 1});
    a.refresh();
    b.refresh();
    const Vector3d momentum = 2.0 * a.get_velocity() + 2.0 * b.get_velocity();
    SolverContact c = ground_contact(a, {0.1, 0, 0.1}, 0.8, 0.2);
    c.body_b = &b;
    std::array contacts{c};
    solve_contacts(contacts.data(), 1, ContactMode::velocity_bias, 1.0, 0.0, 0.0, 1.0);
    EXPECT_THAT(2.0 * a.get_velocity() + 2.0 * b.get_velocity(), Near(momentum, 1e-9));
    EXPECT_GE(normal_speed(contacts[0]), -1e-9);
}

TEST(VelocityPass, SharedBodiesSeeEachOthersImpulsesAndEndWithoutApproach)
{
    // A box falling flat onto four corner contacts, tilted and spinning a bit.
    CRigidBody body;
    make_body(body, {1.0, 1.6, 1.0});
    body.set_velocity({0.2, -5.0, 0.1});
    body.set_angular_velocity({0.3, 0.0, -0.2});
    std::array<SolverContact, 4> contacts;
    const Vector3d corners[] = {{1, -0.5, 1}, {1, -0.5, -1}, {-1, -0.5, 1}, {-1, -0.5, -1}};
    for (int i = 0; i < 4; ++i) contacts[static_cast<std::size_t>(i)] = ground_contact(body, corners[i], 0.0, 0.1);

    solve_contacts(contacts.data(), 4, ContactMode::velocity_bias, 1.0, 0.0, 0.0, 1.0);

    for (const SolverContact& c : contacts) {
        // Each record's bookkeeping matches its body after every impulse.
        EXPECT_NEAR(c.v_n, normal_speed(c), 1e-9);
        EXPECT_GE(c.v_n, -1e-9);
        // Frictionless records never touch their tangential components.
        EXPECT_EQ(c.v_1, 0.0);
        EXPECT_EQ(c.v_2, 0.0);
    }
}

// Contacts that share no body are solved apart, each group with its own
// impulses: a body pinched between two penetrating contacts pushing against
// each other never settles and takes every impulse its group allows, and a
// body elsewhere falling onto the ground is still stopped. In one shared
// budget the pinched body's ever worse approaches came first every time, and
// the falling one (a pickup on the ground of a map) sank on.
TEST(VelocityPass, ABodyThatNeverSettlesLeavesTheImpulsesOfOtherBodiesAlone)
{
    CRigidBody pinched, falling;
    make_body(pinched);
    make_body(falling);
    pinched.set_position({100, 0, 0});
    falling.set_velocity({0, -5, 0});
    pinched.refresh();
    falling.refresh();
    std::array contacts{ground_contact(pinched, {100, -1, 0}, 0.0, 0.0, 50.0),
                        ground_contact(pinched, {100, 1, 0}, 0.0, 0.0, 50.0, {0.0, -1.0, 0.0}),
                        ground_contact(falling, {0, -1, 0}, 0.0, 0.0)};

    solve_contacts(contacts.data(), 3, ContactMode::velocity_bias, 1.0, 0.0, 0.0, 1.0);

    EXPECT_LT(std::min(contacts[0].v_n, contacts[1].v_n), -50.0) << "the pinched body settled";
    EXPECT_GE(contacts[2].v_n, -1e-9);
    EXPECT_NEAR(falling.get_velocity().y, 0.0, 1e-9);
}

TEST(VelocityPass, VelocityBiasPushesARestingPenetrationApartWithoutMovingTheBody)
{
    CRigidBody body;
    make_body(body);
    std::array contacts{ground_contact(body, {0, -1, 0}, 0.0, 0.0, 3.0)};
    solve_contacts(contacts.data(), 1, ContactMode::velocity_bias, 0.5, 0.0, 0.0, 1.0);
    // Depth 3 over bias time 0.5 is an approach of 6.
    EXPECT_THAT(body.get_velocity(), Near({0.0, 6.0, 0.0}));
    EXPECT_THAT(body.position(), Near({}));
    EXPECT_EQ(contacts[0].depth, 3.0);
}

TEST(SolveContacts, CountOfZeroOrLessChangesNothing)
{
    for (const int count : {0, -1}) {
        CRigidBody body;
        make_body(body);
        body.set_velocity({0, -50, 0});
        std::array contacts{ground_contact(body, {0.2, -1, 0}, 0.5, 0.1, 10.0)};
        solve_contacts(contacts.data(), count, ContactMode::projection, 0.0, 0.0, 1.0, 1.0);
        EXPECT_THAT(body.get_velocity(), Near({0, -50, 0}));
        EXPECT_THAT(body.position(), Near({}));
        EXPECT_EQ(contacts[0].depth, 10.0);
        EXPECT_EQ(contacts[0].v_n, 0.0);
    }
}

// ---- position pass ----

TEST(PositionPass, LeverArmAlongTheNormalIsRemovedByTranslationAlone)
{
    CRigidBody body;
    make_body(body);
    std::array contacts{ground_contact(body, {0, -1, 0}, 0.0, 0.0, 5.0)};
    solve_contacts(contacts.data(), 1, ContactMode::projection, 0.0, 0.0, 0.0, 1.0);
    EXPECT_THAT(body.position(), Near({0.0, 4.5, 0.0}));
    EXPECT_EQ(body.get_orientation(), (Quaterniond{1, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(contacts[0].depth, 0.5);
}

struct ProjectionCase {
    const char* name;
    Vector3d lever;
    double depth;

    friend void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }
};

class PositionPassBookkeeping : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(PositionPassBookkeeping, OneProjectionLeavesHalfTheAllowanceAndSplitsItIntoMoveAndTurn)
{
    CRigidBody body;
    make_body(body);
    const ProjectionCase& p = GetParam();
    std::array contacts{ground_contact(body, p.lever, 0.0, 0.0, p.depth)};
    solve_contacts(contacts.data(), 1, ContactMode::projection, 0.0, 0.0, 0.0, 0.2);
    EXPECT_NEAR(contacts[0].depth, 0.1, 1e-12);
    // The body moved up and turned so that the contact point rises.
    EXPECT_GT(body.position().y, 0.0);
    EXPECT_LT(body.position().y, p.depth - 0.1);
    EXPECT_NE(body.get_orientation(), (Quaterniond{1, 0, 0, 0}));
    const Quaterniond q = body.get_orientation();
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Contacts, PositionPassBookkeeping,
                         ::testing::Values(ProjectionCase{"shallow_turn_uncapped", {2.0, -1.0, 0.0}, 0.3},
                                           ProjectionCase{"deep_turn_capped", {2.0, -1.0, 0.5}, 40.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PositionPass, RecordsWithinTheAllowanceAreNeverProjected)
{
    CRigidBody body;
    make_body(body);
    std::array contacts{ground_contact(body, {1, -1, 0}, 0.0, 0.0, 2.0)};
    solve_contacts(contacts.data(), 1, ContactMode::projection, 0.0, 0.0, 0.0, 2.0);
    EXPECT_THAT(body.position(), Near({}));
    EXPECT_EQ(contacts[0].depth, 2.0);
}

TEST(PositionPass, MovesTheCentreOfMassNotTheReportedPosition)
{
    // A body that reports a displaced position, as a car does with its offset.
    class OffsetBody : public CRigidBody {
    public:
        Vector3d get_position() const override { return position() + Vector3d{0.0, 7.0, 0.0}; }
    } body;
    make_body(body);
    std::array contacts{ground_contact(body, {0, -1, 0}, 0.0, 0.0, 3.0)};
    solve_contacts(contacts.data(), 1, ContactMode::projection, 0.0, 0.0, 0.0, 1.0);
    EXPECT_THAT(body.position(), Near({0.0, 2.5, 0.0}));
    EXPECT_EQ(body.get_orientation(), (Quaterniond{1, 0, 0, 0}));
}

TEST(PositionPass, ProjectingOneRecordUpdatesTheDepthOfAnotherOnTheSameBody)
{
    CRigidBody body;
    make_body(body);
    std::array contacts{ground_contact(body, {0, -1, 0}, 0.0, 0.0, 5.0),
                        ground_contact(body, {0, -1, 0.01}, 0.0, 0.0, 4.0)};
    solve_contacts(contacts.data(), 2, ContactMode::projection, 0.0, 0.0, 0.0, 1.0);
    // The deeper one is lifted to 0.5; the other rises by the same 4.5 and is done.
    EXPECT_DOUBLE_EQ(contacts[0].depth, 0.5);
    EXPECT_DOUBLE_EQ(contacts[1].depth, -0.5);
    EXPECT_THAT(body.position(), Near({0.0, 4.5, 0.0}));
}

}  // namespace
