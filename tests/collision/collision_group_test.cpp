#include <cmath>
#include <numbers>

#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_group.h"
#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

void add_cube(CollisionGroup& group, const Vector3& centre, const Vector3& half, bool wheel = false)
{
    const CollisionBox::Corners corners = corners_of_bounds(centre - half, centre + half);
    if (wheel) {
        group.add_wheel_box(corners, 0.1f, -half.x, -half.y, -half.z);
    } else {
        group.add_box(corners, 0.1f, -half.x, -half.y, -half.z);
    }
}

void place(CollisionGroup& group, const qrn::Matrix& at)
{
    group.set_orientation(at);
    group.set_position(at.translation());
}

// Places the group's shapes now, through a query that needs them placed (the
// terrain lies far below, so it finds nothing).
void force_placement(CollisionGroup& group)
{
    AnalyticTerrain deep;
    deep.base = -1e6f;
    ContactBuffer<1> none;
    group.collide_landscape(deep, none.list);
}

TEST(CollisionGroup, EmptyGroupAnswersNothingAndLeavesTheListAlone)
{
    CollisionGroup empty;
    CollisionGroup full;
    add_cube(full, {}, {1, 1, 1});
    add_cube(full, {}, {1, 1, 1}, true);
    AnalyticTerrain ground;
    ground.base = 100.0f;  // everything is buried

    ContactBuffer<4> contacts;
    contacts.list.count = 1;
    contacts.storage[1].depth = 42.0f;
    EXPECT_FALSE(empty.collide(full, contacts.list));
    EXPECT_FALSE(full.collide(empty, contacts.list));
    EXPECT_FALSE(empty.collide_wheels(full, contacts.list));
    EXPECT_FALSE(empty.collide_landscape(ground, contacts.list));
    EXPECT_EQ(contacts.list.count, 1);
    EXPECT_EQ(contacts[1].depth, 42.0f);

    RayHit hit;
    hit.remaining = 42.0f;
    EXPECT_EQ(empty.ray_cast({{0, 10, 0}, {0, -1, 0}, 20}, hit), -1.0f);
    EXPECT_EQ(hit.remaining, 42.0f);
    EXPECT_FLOAT_EQ(empty.bounding_radius(), 0.0f);
}

TEST(CollisionGroup, BoundingRadiusIsTheLargestShapeRadius)
{
    CollisionGroup group;
    group.add_box(corners_of_bounds({-1, -2, -3}, {1, 2, 3}), 0.1f, -1, -2, -3);
    EXPECT_FLOAT_EQ(group.bounding_radius(), std::sqrt(14.0f));
    add_cube(group, {}, {1, 1, 1});
    EXPECT_FLOAT_EQ(group.bounding_radius(), std::sqrt(14.0f));
    add_cube(group, {10, 0, 0}, {1, 1, 1}, true);
    EXPECT_FLOAT_EQ(group.bounding_radius(), std::sqrt(123.0f));
    group.add_cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40, 0.75f);
    EXPECT_FLOAT_EQ(group.bounding_radius(), 100.0f);
    // The half sizes reach the box as given.
    EXPECT_EQ(static_cast<const CollisionBox&>(*group.body_shapes()[0]).half_size(), (Vector3{-1, -2, -3}));
}

TEST(CollisionGroup, PositionMovesTheBoundingCentreAndOrientationTakesThreeRows)
{
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    group.set_position({1, 2, 3});
    EXPECT_EQ(group.bounding_center(), (Vector3{1, 2, 3}));
    qrn::Matrix rows = pose(0.3f, 0.2f, 0.1f, {7, 8, 9});
    rows.m[3][3] = 5.0f;
    group.set_orientation(rows);
    EXPECT_EQ(group.bounding_center(), (Vector3{1, 2, 3}));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(group.transform().m[r][c], rows.m[r][c]);
    }
    EXPECT_EQ(group.transform().translation(), (Vector3{1, 2, 3}));
    EXPECT_EQ(group.transform().m[3][3], 1.0f);
}

TEST(CollisionGroup, StaleRayCastMatchesTheRayCastOfPlacedShapes)
{
    const qrn::Matrix first = pose(0.4f, -0.7f, 0.2f, {30, 5, -20});
    const qrn::Matrix now = pose(-0.3f, 1.1f, 0.5f, {-12, 8, 40});
    CollisionGroup stale;
    CollisionGroup placed;
    for (CollisionGroup* group : {&stale, &placed}) {
        add_cube(*group, {0, 1, 0}, {2, 1, 3});
        add_cube(*group, {4, 0, 0}, {1, 1, 1}, true);
        place(*group, first);
        force_placement(*group);
        place(*group, now);
    }
    force_placement(placed);

    const Vector3 targets[] = {now.transform_point({0, 1, 0}), now.transform_point({4, 0, 0})};
    for (const Vector3& target : targets) {
        const Vector3 origin = target + Vector3{20, 25, -10};
        const Vector3 to_target = target - origin;
        const Ray ray{origin, to_target * (1.0f / to_target.length()), 2 * to_target.length()};
        RayHit stale_hit;
        RayHit placed_hit;
        const float t = stale.ray_cast(ray, stale_hit);
        ASSERT_GT(t, 0.0f) << target;
        EXPECT_NEAR(t, placed.ray_cast(ray, placed_hit), 1e-5f) << target;
        EXPECT_THAT(stale_hit.point, Near(placed_hit.point, 1e-3f)) << target;
        EXPECT_THAT(stale_hit.normal, Near(placed_hit.normal, 1e-5f)) << target;
        EXPECT_NEAR(stale_hit.plane_offset, placed_hit.plane_offset, 1e-3f) << target;
        EXPECT_FLOAT_EQ(stale_hit.remaining, placed_hit.remaining) << target;
    }
    // The stale group's shapes were not moved for the casts.
    EXPECT_EQ(stale.body_shapes()[0]->transform(), first);
    EXPECT_EQ(stale.wheel_shapes()[0]->transform(), first);
}

TEST(CollisionGroup, RayCastFindsWheelShapesPlacedApartFromTheBodyShapes)
{
    const qrn::Matrix first = translation({0, 0, 0});
    const qrn::Matrix second = translation({0, 0, 50});
    const qrn::Matrix now = translation({100, 0, 0});
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    add_cube(group, {0, 0, 10}, {1, 1, 1}, true);
    place(group, first);
    force_placement(group);

    // A car's wheel asks for the wheel shapes only, which places them alone.
    place(group, second);
    CollisionGroup wheel;
    wheel.add_cylinder({-1, 0, 0}, {1, 0, 0}, 2, 1, 0.75f);
    ContactBuffer<4> contacts;
    wheel.collide_wheels(group, contacts.list);
    EXPECT_EQ(group.wheel_shapes()[0]->transform(), second);
    EXPECT_EQ(group.body_shapes()[0]->transform(), first);

    place(group, now);
    RayHit hit;
    // Straight down onto the wheel box where it stands now: (100, 1, 10).
    EXPECT_FLOAT_EQ(group.ray_cast({{100, 11, 10}, {0, -1, 0}, 20}, hit), 0.5f);
    EXPECT_THAT(hit.point, Near({100, 1, 10}));
    EXPECT_THAT(hit.normal, Near({0, 1, 0}));
    // ... and nothing where it stood before.
    EXPECT_EQ(group.ray_cast({{0, 11, 60}, {0, -1, 0}, 20}, hit), -1.0f);
}

TEST(CollisionGroup, RayCastKeepsTheEarlierShapeOnATie)
{
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    group.add_box(corners_of_bounds({-1, -1, -1}, {1, 1, 1}), 0.9f, -1, -1, -1);
    RayHit hit;
    EXPECT_FLOAT_EQ(group.ray_cast({{0, 11, 0}, {0, -1, 0}, 20}, hit), 0.5f);
    EXPECT_FLOAT_EQ(hit.friction, 0.1f);
}

TEST(CollisionGroup, GroupsWhoseBoundingSpheresJustTouchRunTheShapeTests)
{
    // Boxes of half size (1, 2, 2) have bounding radius 3; placed 6 apart
    // along their diagonal they meet corner to corner.
    CollisionGroup a;
    CollisionGroup b;
    add_cube(a, {}, {1, 2, 2});
    add_cube(b, {}, {1, 2, 2});
    b.set_position({2, 4, 4});
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a.collide(b, contacts.list));
    ASSERT_EQ(contacts.list.count, 1);
    EXPECT_FLOAT_EQ(contacts[0].depth, 0.0f);

    b.set_position({2, 4, 4.01f});
    EXPECT_FALSE(a.collide(b, contacts.list));
    EXPECT_EQ(contacts.list.count, 1);
}

TEST(CollisionGroup, OverlappingGroupsLogEveryNewRecordAtTheirOwnCountUpTo32)
{
    // Six boxes in each group, all overlapping: 36 contacts.
    CollisionGroup a;
    CollisionGroup b;
    for (int i = 0; i < 6; ++i) {
        add_cube(a, {0, 0.1f * i, 0}, {1, 1, 1});
        add_cube(b, {0, 0, 0.1f * i}, {1, 1, 1});
    }
    b.set_position({1.5f, 0, 0});
    a.enable_contact_log(true);
    b.enable_contact_log(true);
    b.contact_log().count = 5;

    ContactBuffer<64> contacts;
    contacts.list.count = 2;  // records of an earlier query
    ASSERT_TRUE(a.collide(b, contacts.list));
    ASSERT_EQ(contacts.list.count, 2 + 36);
    ASSERT_EQ(a.contact_log().count, 32);
    ASSERT_EQ(b.contact_log().count, 32);
    for (int i = 0; i < 32; ++i) {
        const ContactRecord& appended = contacts[2 + i];
        EXPECT_EQ(a.contact_log().records[i].point, appended.point) << i;
        EXPECT_EQ(a.contact_log().records[i].depth, appended.depth) << i;
        if (i < 27) {
            EXPECT_EQ(b.contact_log().records[5 + i].normal, appended.normal) << i;
        }
    }
}

TEST(CollisionGroup, ContactLogIsMadeOnceAndFreedOnRequest)
{
    CollisionGroup group;
    EXPECT_EQ(group.contact_log().capacity, 0);
    group.enable_contact_log(true);
    ASSERT_EQ(group.contact_log().capacity, 32);
    EXPECT_EQ(group.contact_log().count, 0);
    EXPECT_EQ(group.contact_log().records[31].normal, Vector3{});
    group.contact_log().count = 3;
    group.enable_contact_log(true);
    EXPECT_EQ(group.contact_log().count, 3);
    group.enable_contact_log(false);
    EXPECT_EQ(group.contact_log().capacity, 0);
    EXPECT_EQ(group.contact_log().count, 0);
    EXPECT_EQ(group.contact_log().records, nullptr);
}

TEST(CollisionGroup, CollideWheelsMeetsOnlyTheOtherGroupsWheelShapes)
{
    CollisionGroup obstacle;
    add_cube(obstacle, {0, -1, 0}, {10, 1, 10});          // body box under the wheel
    add_cube(obstacle, {100, -1, 0}, {10, 1, 10}, true);  // wheel box (a ramp) further on
    obstacle.enable_contact_log(true);

    CollisionGroup wheel;
    wheel.add_cylinder({-1, 0, 0}, {1, 0, 0}, 2, 3, 0.75f);
    // The wheel placement's second row is the disc's axle (x here).
    const qrn::Matrix axle_along_x(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    for (const float x : {0.0f, 100.0f}) {
        qrn::Matrix at = axle_along_x;
        at.set_translation({x, 2.5f, 0});
        place(wheel, at);
        wheel.set_shape_matrices(at);
        ContactBuffer<4> contacts;
        EXPECT_EQ(wheel.collide_wheels(obstacle, contacts.list), x == 100.0f) << x;
        if (x == 100.0f) {
            ASSERT_EQ(contacts.list.count, 1);
            EXPECT_FLOAT_EQ(contacts[0].depth, 0.5f);
            EXPECT_THAT(contacts[0].normal, Near({0, 1, 0}));
        }
    }
    EXPECT_EQ(obstacle.contact_log().count, 0);
}

TEST(CollisionGroup, TerrainContactsOfAllShapesAreLogged)
{
    AnalyticTerrain ground;
    CollisionGroup group;
    add_cube(group, {0, 0, 0}, {1, 1, 1});
    add_cube(group, {5, 0, 0}, {1, 1, 1}, true);
    group.enable_contact_log(true);
    group.set_position({0, 0.5f, 0});
    ContactBuffer<16> contacts;
    ASSERT_TRUE(group.collide_landscape(ground, contacts.list));
    EXPECT_EQ(contacts.list.count, 8);
    EXPECT_EQ(group.contact_log().count, 8);
    EXPECT_EQ(group.contact_log().records[7].point, contacts[7].point);

    // Lifted clear of the ground the bounding sphere answers at once.
    group.set_position({0, 100, 0});
    EXPECT_FALSE(group.collide_landscape(ground, contacts.list));
    EXPECT_EQ(contacts.list.count, 8);
}

TEST(CollisionGroup, ShapeMatricesReachEveryShape)
{
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    group.add_cylinder({-1, 0, 0}, {1, 0, 0}, 2, 1, 0.75f);
    add_cube(group, {}, {1, 1, 1}, true);
    const qrn::Matrix reference = pose(0.1f, 0.2f, 0.3f, {4, 5, 6});
    group.set_shape_matrices(reference);
    for (const auto& shape : group.body_shapes()) EXPECT_EQ(shape->reference_matrix(), reference);
    EXPECT_EQ(group.wheel_shapes()[0]->reference_matrix(), reference);
}

TEST(CollisionGroup, ClearEmptiesTheGroupButKeepsItsLog)
{
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    add_cube(group, {}, {1, 1, 1}, true);
    group.enable_contact_log(true);
    group.clear();
    EXPECT_FALSE(group.has_shapes());
    EXPECT_TRUE(group.body_shapes().empty());
    EXPECT_TRUE(group.wheel_shapes().empty());
    EXPECT_FLOAT_EQ(group.bounding_radius(), 0.0f);
    EXPECT_EQ(group.contact_log().capacity, 32);
    RayHit hit;
    EXPECT_EQ(group.ray_cast({{0, 10, 0}, {0, -1, 0}, 20}, hit), -1.0f);
}

TEST(CollisionGroup, ShapeAddedAfterAMoveStandsWithTheOthers)
{
    CollisionGroup group;
    add_cube(group, {}, {1, 1, 1});
    place(group, translation({50, 0, 0}));
    add_cube(group, {0, 0, 5}, {1, 1, 1});
    place(group, translation({80, 0, 0}));
    RayHit hit;
    EXPECT_FLOAT_EQ(group.ray_cast({{80, 11, 5}, {0, -1, 0}, 20}, hit), 0.5f);
    EXPECT_FLOAT_EQ(group.ray_cast({{80, 11, 0}, {0, -1, 0}, 20}, hit), 0.5f);
}

}  // namespace
