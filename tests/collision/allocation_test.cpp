// The collision queries run in every simulation step: they must allocate
// nothing; the allocations made while a query runs are counted.
#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_group.h"
#include "tests/collision/collision_support.h"
#include "tests/support/allocation_counter.h"

namespace {

using qrn::Vector3;

TEST(CollisionAllocation, QueriesOfGroupsAndShapesAllocateNothing)
{
    AnalyticTerrain ground;
    ground.amplitude = 20.0f;
    CollisionGroup body;
    body.add_box(corners_of_bounds({-2, -1, -3}, {2, 1, 3}), 0.1f, -2, -1, -3);
    body.add_wheel_box(corners_of_bounds({-1, -1, -1}, {1, 1, 1}), 0.1f, -1, -1, -1);
    body.enable_contact_log(true);
    CollisionGroup other;
    other.add_box(corners_of_bounds({-2, -1, -3}, {2, 1, 3}), 0.1f, -2, -1, -3);
    other.add_wheel_box(corners_of_bounds({-1, -1, -1}, {1, 1, 1}), 0.1f, -1, -1, -1);
    CollisionGroup wheel;
    wheel.add_cylinder({-1, 0, 0}, {1, 0, 0}, 2, 1.5f, 0.75f);
    const CollisionCylinder cylinder({-1, 0, 0}, {1, 0, 0}, 2, 1.5f, 0.75f);
    const CollisionSphere sphere({0, 0, 0}, 50, 2.5f);
    std::array<ContactRecord, 64> storage;
    RayHit hit;

    corvane_test::counting_allocations = true;
    corvane_test::allocations = 0;
    int found = 0;
    for (int step = 0; step < 10; ++step) {
        ContactList list{storage};
        const qrn::Matrix at = pose(0.1f * step, 0.2f, 0.0f, {0.5f * step, 0.5f, 0.0f});
        body.set_orientation(at);
        body.set_position(at.translation());
        other.set_position({1, 0.5f, 0});
        wheel.set_position({0, 1, 0});
        wheel.set_shape_matrices(wheel.transform());
        found += body.ray_cast({{0, 20, 0}, {0, -1, 0}, 40}, hit) >= 0.0f;
        found += body.collide(other, list);
        found += wheel.collide_wheels(other, list);
        found += body.collide_landscape(ground, list);
        found += other.ray_cast({{0, 20, 0}, {0, -1, 0}, 40}, hit) >= 0.0f;
        found += collide_shapes(*body.body_shapes()[0], cylinder, list);
        found += sphere.collide_landscape(ground, list);
        body.contact_log().count = 0;
    }
    corvane_test::counting_allocations = false;
    EXPECT_EQ(corvane_test::allocations, 0);
    EXPECT_GT(found, 10);  // the queries did find contacts
}

}  // namespace
