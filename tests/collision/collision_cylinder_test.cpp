#include <cmath>
#include <numbers>

#include "Source/Physics/Collision/clip_polygon.h"
#include "Source/Physics/Collision/collision_cylinder.h"
#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

// A cylinder placed at pose, as a group places it.
std::unique_ptr<CollisionCylinder> make_cylinder(const Vector3& base, const Vector3& axis, float length, float radius,
                                                 const qrn::Matrix& at = qrn::Matrix(), float friction = 0.75f)
{
    auto cylinder = std::make_unique<CollisionCylinder>(base, axis, length, radius, friction);
    cylinder->set_transform(at);
    cylinder->update_world();
    return cylinder;
}

// Distance of a world point from the cylinder's axis, through its canonical frame.
float axis_distance(const CollisionCylinder& c, const Vector3& p)
{
    const Vector3 q = c.world_to_canonical().transform_point(p);
    return std::sqrt(q.x * q.x + q.y * q.y);
}

TEST(CollisionCylinder, SetUpBuildsCapsCanonicalFrameAndBounds)
{
    auto wheel = make_cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40, translation({5, 6, 7}));
    EXPECT_EQ(wheel->kind(), ShapeKind::cylinder);
    EXPECT_THAT(wheel->world_base(), Near({-25, 6, 7}));
    EXPECT_THAT(wheel->world_top(), Near({35, 6, 7}));
    EXPECT_THAT(wheel->base_cap_plane().n, Near({-1, 0, 0}));
    EXPECT_FLOAT_EQ(wheel->base_cap_plane().d, 25.0f);
    EXPECT_THAT(wheel->top_cap_plane().n, Near({1, 0, 0}));
    EXPECT_FLOAT_EQ(wheel->top_cap_plane().d, 35.0f);
    // The canonical frame: the base at the origin, the axis along z.
    EXPECT_THAT(wheel->world_to_canonical().transform_point({-25, 6, 7}), Near({0, 0, 0}));
    EXPECT_THAT(wheel->world_to_canonical().transform_point({35, 6, 7}), Near({0, 0, 60}));
    EXPECT_FLOAT_EQ(axis_distance(*wheel, {0, 6 + 3, 7 - 4}), 5.0f);
    EXPECT_THAT(wheel->canonical_to_world().transform_point({0, 0, 60}), Near({35, 6, 7}));
    EXPECT_THAT(wheel->world_middle(), Near({5, 6, 7}));
    // Half the length and the radius: the middle radius is the half diagonal.
    EXPECT_FLOAT_EQ(wheel->middle_radius(), 50.0f);
    EXPECT_FLOAT_EQ(wheel->bounding_radius(), 100.0f);
}

TEST(CollisionCylinder, BoundingRadiusReachesTheFarthestRimPointTwice)
{
    const CollisionCylinder offset({3, 4, 0}, {0, 0, 1}, 10, 2, 0.75f);
    // Top cap centre (3, 4, 10); its farthest rim point lies 2 further out from the z axis.
    EXPECT_NEAR(offset.bounding_radius(), 2.0f * std::sqrt(49.0f + 100.0f), 1e-4f);
}

TEST(CollisionCylinder, UprightCylinderStillMeasuresDistanceFromItsAxis)
{
    auto upright = make_cylinder({0, 0, 0}, {0, 1, 0}, 10, 2, translation({1, 0, 0}));
    EXPECT_FLOAT_EQ(axis_distance(*upright, {4, 5, 0}), 3.0f);
    EXPECT_FLOAT_EQ(axis_distance(*upright, {1, 5, -2}), 2.0f);
}

TEST(CollisionCylinder, SetTransformLeavesMovementAtZero)
{
    auto wheel = make_cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40);
    wheel->set_transform(translation({10, 0, 0}));
    EXPECT_TRUE(wheel->transform_changed());
    EXPECT_EQ(wheel->movement(), Vector3{});
}

TEST(CollisionCylinder, IsNeverHitByRaysNorTestedAgainstTheTerrain)
{
    auto wheel = make_cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40);
    const Ray rays[] = {{{0, 100, 0}, {0, -1, 0}, 200}, {{0, 0, 0}, {1, 0, 0}, 10}, {{-100, 0, 0}, {1, 0, 0}, 1000}};
    for (const Ray& ray : rays) {
        RayHit hit;
        hit.friction = -1.0f;
        EXPECT_EQ(wheel->ray_cast(ray, hit), -1.0f);
        EXPECT_EQ(hit.friction, -1.0f);
    }
    AnalyticTerrain ground;
    for (const float height : {-1000.0f, 0.0f, 1000.0f}) {
        ground.base = height;
        ContactBuffer<4> contacts;
        EXPECT_FALSE(wheel->collide_landscape(ground, contacts.list));
        EXPECT_EQ(contacts.list.count, 0);
    }
}

// ---- the wheel (cylinder) against a box ----

// A wheel placement whose second row, the disc's axle, is world x.
const qrn::Matrix kAxleAlongX(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
// ... and one whose axle is world z.
const qrn::Matrix kAxleAlongZ(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);

std::unique_ptr<CollisionCylinder> wheel_at(const qrn::Matrix& rotation, const Vector3& centre, float radius,
                                            const Vector3& reference)
{
    qrn::Matrix at = rotation;
    at.set_translation(centre);
    auto wheel = make_cylinder({-10, 0, 0}, {1, 0, 0}, 20, radius, at);
    wheel->set_reference_matrix(translation(reference));
    return wheel;
}

TEST(CylinderAgainstBox, WheelOverOneFaceTouchesWithItsLowestRimPoint)
{
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}), 0.3f);
    auto wheel = wheel_at(kAxleAlongX, {0, 30, 0}, 40, {0, 30, 0});
    ContactBuffer<4> contacts;
    ASSERT_TRUE(wheel->collide_box(*ground, contacts.list));
    ASSERT_EQ(contacts.list.count, 1);
    EXPECT_THAT(contacts[0].point, Near({0, -10, 0}));
    EXPECT_THAT(contacts[0].normal, Near({0, 1, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 10.0f);
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.3f);
}

struct NoContactCase {
    const char* name;
    qrn::Matrix rotation;
    Vector3 centre;
    Vector3 reference;

    friend void PrintTo(const NoContactCase& c, std::ostream* os) { *os << c.name; }
};

class CylinderAgainstBoxMisses : public ::testing::TestWithParam<NoContactCase> {};

TEST_P(CylinderAgainstBoxMisses, GivesNoContact)
{
    const NoContactCase& c = GetParam();
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}));
    auto wheel = wheel_at(c.rotation, c.centre, 40, c.reference);
    ContactBuffer<4> contacts;
    EXPECT_FALSE(wheel->collide_box(*ground, contacts.list));
    EXPECT_EQ(contacts.list.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Wheels, CylinderAgainstBoxMisses,
                         ::testing::Values(
                             // The reference point inside the box, however deep the wheel is.
                             NoContactCase{"ReferenceInsideTheBox", kAxleAlongX, {0, 30, 0}, {0, -5, 0}},
                             // The axle along the face normal: the disc lies flat on the face.
                             NoContactCase{"AxleAlongTheFaceNormal", qrn::Matrix(), {0, 10, 0}, {0, 10, 0}},
                             NoContactCase{"RimAboveTheFace", kAxleAlongX, {0, 50, 0}, {0, 50, 0}},
                             NoContactCase{"RimJustOnTheFace", kAxleAlongX, {0, 40, 0}, {0, 40, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CylinderAgainstBox, WheelBesideTwoFacesMeetsTheirCommonEdge)
{
    auto block = make_box({10, 10, 10});
    auto wheel = wheel_at(kAxleAlongZ, {20, 20, 0}, 15, {20, 20, 0});
    ContactBuffer<4> contacts;
    ASSERT_TRUE(wheel->collide_box(*block, contacts.list));
    const float h = std::sqrt(0.5f);
    EXPECT_THAT(contacts[0].normal, Near({h, h, 0}));
    EXPECT_NEAR(contacts[0].depth, 15.0f - 10.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_THAT(contacts[0].point, Near({20 - 15 * h, 20 - 15 * h, 0}, 1e-4f));
}

TEST(CylinderAgainstBox, WheelBesideThreeFacesMeetsTheNearestCorner)
{
    auto block = make_box({10, 10, 10});
    auto wheel = wheel_at(kAxleAlongZ, {14, 14, 14}, 20, {20, 20, 20});
    ContactBuffer<4> contacts;
    ASSERT_TRUE(wheel->collide_box(*block, contacts.list));
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_THAT(contacts[0].normal, Near({third, third, third}));
    const float reach = 20.0f / std::sqrt(2.0f);  // the rim point lies along -(1, 1, 0)
    EXPECT_THAT(contacts[0].point, Near({14 - reach, 14 - reach, 14}, 1e-4f));
    EXPECT_NEAR(contacts[0].depth, (30.0f - (2 * (14 - reach) + 14)) * third, 1e-4f);
}

// ---- a box against a cylinder ----

TEST(BoxAgainstCylinder, CylinderLyingOnTheBoxPushesTheBoxAwayFromItsSide)
{
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}));
    auto log = make_cylinder({-10, 30, 0}, {1, 0, 0}, 20, 40, qrn::Matrix(), 0.6f);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(ground->collide_cylinder(*log, contacts.list));
    ASSERT_EQ(contacts.list.count, 1);
    EXPECT_FLOAT_EQ(contacts[0].depth, 10.0f);
    EXPECT_THAT(contacts[0].normal, Near({0, -1, 0}));
    // On the face, level with an edge between the caps.
    EXPECT_FLOAT_EQ(contacts[0].point.y, 0.0f);
    EXPECT_FLOAT_EQ(contacts[0].point.z, 0.0f);
    EXPECT_LE(std::fabs(contacts[0].point.x), 10.0f);
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.6f);
}

TEST(BoxAgainstCylinder, TiltedCapInTheFacePushesAlongTheRimDirection)
{
    const float tilt = 0.1f;
    const Vector3 axis{std::sin(tilt), std::cos(tilt), 0};
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}));
    auto post = make_cylinder({0, -5, 0}, axis, 20, 3);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(ground->collide_cylinder(*post, contacts.list));
    // The deepest rim point of the lower cap, in the cap plane against the face normal.
    const Vector3 rim{std::cos(tilt), -std::sin(tilt), 0};
    EXPECT_THAT(contacts[0].normal, Near(rim));
    EXPECT_NEAR(contacts[0].depth, 5.0f + 3.0f * std::sin(tilt), 1e-5f);
    EXPECT_THAT(contacts[0].point, Near(Vector3{0, -5, 0} + rim * 3.0f - rim * contacts[0].depth, 1e-4f));
}

TEST(BoxAgainstCylinder, CapFlatInTheFacePushesTheBoxAlongTheFaceNormal)
{
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}));
    auto post = make_cylinder({0, -5, 0}, {0, 1, 0}, 20, 3);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(ground->collide_cylinder(*post, contacts.list));
    EXPECT_THAT(contacts[0].normal, Near({0, -1, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 5.0f);
    EXPECT_THAT(contacts[0].point, Near({0, 0, 0}));
}

TEST(BoxAgainstCylinder, SeparateShapesDoNotTouch)
{
    auto ground = make_box({100, 10, 100}, translation({0, -10, 0}));
    for (const Vector3& base : {Vector3{0, 5, 0}, Vector3{300, -5, 0}}) {
        auto post = make_cylinder(base, {0, 1, 0}, 20, 3);
        ContactBuffer<4> contacts;
        EXPECT_FALSE(ground->collide_cylinder(*post, contacts.list)) << base;
        EXPECT_EQ(contacts.list.count, 0);
    }
}

// ---- cylinder against cylinder ----

TEST(CylinderAgainstCylinder, ParallelNeighboursOverlapByTheirRadii)
{
    auto a = make_cylinder({-10, 0, 0}, {1, 0, 0}, 20, 5);
    auto b = make_cylinder({-10, 8, 0}, {1, 0, 0}, 20, 5, qrn::Matrix(), 0.4f);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a->collide_cylinder(*b, contacts.list));
    EXPECT_FLOAT_EQ(contacts[0].depth, 2.0f);
    EXPECT_THAT(contacts[0].normal, Near({0, -1, 0}));
    EXPECT_THAT(contacts[0].point, Near({-10, 2, 0}));
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.4f);
}

TEST(CylinderAgainstCylinder, UprightNeighboursOverlapByTheirRadii)
{
    auto a = make_cylinder({0, 0, 0}, {0, 1, 0}, 10, 2);
    auto b = make_cylinder({3, 0, 0}, {0, 1, 0}, 10, 2);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a->collide_cylinder(*b, contacts.list));
    EXPECT_FLOAT_EQ(contacts[0].depth, 1.0f);
    EXPECT_THAT(contacts[0].normal, Near({-1, 0, 0}));
}

struct AngleCase {
    const char* name;
    Vector3 axis;
    bool touches;

    friend void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }
};

class CylindersAtAnAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(CylindersAtAnAngle, AreTestedUpToSixtyDegrees)
{
    const AngleCase& c = GetParam();
    auto a = make_cylinder({-10, 0, 0}, {1, 0, 0}, 20, 5);
    // The other axis crosses 3 units in front of this one, both cylinders deep in each other.
    auto b = make_cylinder(Vector3{0, 0, 3} - c.axis * 5.0f, c.axis, 10, 5);
    ContactBuffer<4> contacts;
    ASSERT_EQ(a->collide_cylinder(*b, contacts.list), c.touches);
    if (!c.touches) return;
    EXPECT_NEAR(contacts[0].depth, 7.0f, 1e-5f);
    EXPECT_THAT(contacts[0].normal, Near({0, 0, -1}));
}

INSTANTIATE_TEST_SUITE_P(Angles, CylindersAtAnAngle,
                         ::testing::Values(AngleCase{"Parallel", {1, 0, 0}, true},
                                           AngleCase{"ExactlySixtyDegrees", {0.5f, 0.8660254f, 0}, true},
                                           AngleCase{"JustBeyondSixtyDegrees", {0.49f, 0.8717224f, 0}, false},
                                           AngleCase{"Perpendicular", {0, 1, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CylinderAgainstCylinder, FarApartOrBeyondTheCapsGiveNoContact)
{
    auto a = make_cylinder({-10, 0, 0}, {1, 0, 0}, 20, 5);
    for (const Vector3& base : {Vector3{-10, 11, 0}, Vector3{15, 0, 0}, Vector3{-40, 0, 0}}) {
        auto b = make_cylinder(base, {1, 0, 0}, 20, 5);
        ContactBuffer<4> contacts;
        EXPECT_FALSE(a->collide_cylinder(*b, contacts.list)) << base;
    }
}

TEST(CylinderAgainstCylinder, ContactsFillTheListToItsFullCapacity)
{
    auto a = make_cylinder({-10, 0, 0}, {1, 0, 0}, 20, 5);
    auto b = make_cylinder({-10, 8, 0}, {1, 0, 0}, 20, 5);
    ContactBuffer<2> contacts;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(a->collide_cylinder(*b, contacts.list));
    EXPECT_EQ(contacts.list.count, 2);
}

// ---- polygon clipping ----

TEST(ClipPolygon, KeepsThePartBehindThePlane)
{
    ClipPolygon square;
    for (const Vector3& v : {Vector3{0, 0, 0}, Vector3{2, 0, 0}, Vector3{2, 2, 0}, Vector3{0, 2, 0}}) square.add(v);

    ClipPolygon half = square;
    ASSERT_TRUE(clip_polygon(half, {{1, 0, 0}, 1}));
    ASSERT_EQ(half.count, 4);
    const Vector3 expected[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_THAT(half.vertices[static_cast<std::size_t>(i)], Near(expected[i])) << i;

    ClipPolygon corner = square;
    ASSERT_TRUE(clip_polygon(corner, {{std::sqrt(0.5f), std::sqrt(0.5f), 0}, std::sqrt(0.5f)}));
    EXPECT_EQ(corner.count, 3);

    ClipPolygon whole = square;
    ASSERT_TRUE(clip_polygon(whole, {{1, 0, 0}, 2}));  // touching counts as behind
    EXPECT_EQ(whole.count, 4);

    ClipPolygon gone = square;
    EXPECT_FALSE(clip_polygon(gone, {{-1, 0, 0}, -3}));
    EXPECT_EQ(gone.count, 0);
}

}  // namespace
