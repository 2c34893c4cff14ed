#include <cmath>

#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_sphere.h"
#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

std::unique_ptr<CollisionSphere> make_sphere(const Vector3& centre, float radius, float friction = 0.5f)
{
    auto sphere = std::make_unique<CollisionSphere>(Vector3{}, radius, friction);
    sphere->set_transform(translation(centre));
    sphere->update_world();
    return sphere;
}

TEST(CollisionSphere, SetUpPlacesTheCentreAndBoundsItFromTheGroupOrigin)
{
    CollisionSphere sphere({3, 4, 0}, 2, 0.5f);
    sphere.set_transform(translation({10, 0, 0}));
    sphere.update_world();
    EXPECT_EQ(sphere.kind(), ShapeKind::sphere);
    EXPECT_THAT(sphere.world_centre(), Near({13, 4, 0}));
    EXPECT_FLOAT_EQ(sphere.bounding_radius(), 7.0f);
}

TEST(CollisionSphere, SpheresThatJustTouchOverlap)
{
    auto a = make_sphere({0, 0, 0}, 1);
    EXPECT_TRUE(a->overlaps(*make_sphere({3, 0, 0}, 2)));
    EXPECT_TRUE(a->overlaps(*make_sphere({1, 1, 0}, 0.5f)));
    EXPECT_FALSE(a->overlaps(*make_sphere({3.001f, 0, 0}, 2)));
}

TEST(CollisionSphere, RayTouchesWhenItsSegmentComesWithinTheRadius)
{
    auto sphere = make_sphere({0, 0, 0}, 2);
    struct Case {
        Ray ray;
        bool touches;
    };
    const Case cases[] = {
        {{{-10, 2, 0}, {1, 0, 0}, 20}, true},        // grazing
        {{{-10, 2.001f, 0}, {1, 0, 0}, 20}, false},  // just passing
        {{{-10, 0, 0}, {1, 0, 0}, 7.9f}, false},     // ending short
        {{{-10, 0, 0}, {1, 0, 0}, 8}, true},         // ending on the surface
        {{{1, 0, 0}, {1, 0, 0}, 5}, true},           // starting inside
        {{{3, 0, 0}, {1, 0, 0}, 5}, false},          // pointing away
    };
    for (const Case& c : cases) EXPECT_EQ(sphere->ray_touches(c.ray), c.touches) << c.ray.origin << " " << c.ray.length;
}

TEST(CollisionSphere, TouchesTheLandscapeWhenAProbeReachesItsLowestPoint)
{
    AnalyticTerrain ground;
    EXPECT_TRUE(make_sphere({0, 5, 0}, 5)->touches_landscape(ground));  // resting exactly on it
    EXPECT_FALSE(make_sphere({0, 5.01f, 0}, 5)->touches_landscape(ground));
    // On a slope only the probe one radius downhill... uphill reaches up to it.
    ground.slope_x = 0.5f;
    EXPECT_TRUE(make_sphere({0, 7, 0}, 5)->touches_landscape(ground));   // probe at x = 5: height 2.5 >= 2
    EXPECT_FALSE(make_sphere({0, 8, 0}, 5)->touches_landscape(ground));  // 2.5 < 3
}

TEST(CollisionSphere, RayCastHitsTheSurfaceFromOutsideAndLeavesFromInside)
{
    auto sphere = make_sphere({10, 0, 0}, 2, 0.3f);
    RayHit hit;
    EXPECT_FLOAT_EQ(sphere->ray_cast({{0, 0, 0}, {1, 0, 0}, 16}, hit), 0.5f);
    EXPECT_THAT(hit.point, Near({8, 0, 0}));
    EXPECT_THAT(hit.normal, Near({-1, 0, 0}));
    EXPECT_FLOAT_EQ(hit.remaining, 8.0f);
    EXPECT_FLOAT_EQ(hit.friction, 0.3f);

    EXPECT_FLOAT_EQ(sphere->ray_cast({{10, 0, 0}, {0, 1, 0}, 4}, hit), 0.5f);
    EXPECT_THAT(hit.point, Near({10, 2, 0}));
    EXPECT_THAT(hit.normal, Near({0, 1, 0}));

    EXPECT_FLOAT_EQ(sphere->ray_cast({{8, 0, 0}, {-1, 0, 0}, 4}, hit), 0.0f);  // starting on the surface
    for (const Ray& miss :
         {Ray{{0, 0, 0}, {1, 0, 0}, 7.9f}, Ray{{0, 2.1f, 0}, {1, 0, 0}, 20}, Ray{{13, 0, 0}, {1, 0, 0}, 5}}) {
        EXPECT_EQ(sphere->ray_cast(miss, hit), -1.0f) << miss.origin;
    }
}

TEST(CollisionSphere, OverlappingSpheresTouchAlongTheLineOfCentres)
{
    auto a = make_sphere({0, 0, 0}, 2);
    auto b = make_sphere({3, 0, 0}, 2, 0.8f);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a->collide_sphere(*b, contacts.list));
    EXPECT_THAT(contacts[0].normal, Near({-1, 0, 0}));
    EXPECT_THAT(contacts[0].point, Near({2, 0, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 1.0f);
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.8f);
    EXPECT_FALSE(a->collide_sphere(*make_sphere({4, 0, 0}, 2), contacts.list));  // touching only
}

TEST(CollisionSphere, SphereOnABoxTouchesTheNearestFace)
{
    auto box = make_box({1, 1, 1}, qrn::Matrix(), 0.4f);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(make_sphere({0.5f, 1.5f, 0}, 1)->collide_box(*box, contacts.list));
    EXPECT_THAT(contacts[0].normal, Near({0, 1, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 0.5f);
    EXPECT_THAT(contacts[0].point, Near({0.5f, 0.5f, 0}));
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.4f);

    // Beside an edge: the distance to the edge counts.
    ASSERT_TRUE(make_sphere({1.3f, 1.4f, 0}, 1)->collide_box(*box, contacts.list));
    EXPECT_FLOAT_EQ(contacts[1].depth, 0.5f);

    EXPECT_FALSE(make_sphere({1.8f, 1.8f, 0}, 1)->collide_box(*box, contacts.list));  // edge 1.13 away
    EXPECT_FALSE(make_sphere({0, 2.5f, 0}, 1)->collide_box(*box, contacts.list));
    EXPECT_EQ(contacts.list.count, 2);
}

TEST(CollisionSphere, SphereAgainstACylinderTouchesItsSideOrItsCap)
{
    const CollisionCylinder post({0, 0, 0}, {0, 1, 0}, 10, 2, 0.6f);
    ContactBuffer<4> contacts;
    ASSERT_TRUE(make_sphere({3, 5, 0}, 2)->collide_cylinder(post, contacts.list));
    EXPECT_THAT(contacts[0].normal, Near({1, 0, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 1.0f);
    EXPECT_THAT(contacts[0].point, Near({1, 5, 0}));
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.6f);

    ASSERT_TRUE(make_sphere({1, 11, 0}, 2)->collide_cylinder(post, contacts.list));
    EXPECT_THAT(contacts[1].normal, Near({0, 1, 0}));
    EXPECT_FLOAT_EQ(contacts[1].depth, 3.0f);  // measured with both radii

    EXPECT_FALSE(make_sphere({5, 5, 0}, 2)->collide_cylinder(post, contacts.list));
    EXPECT_EQ(contacts.list.count, 2);
}

TEST(CollisionSphere, SphereOverTerrainTrianglesTouchesEachOneWithinReach)
{
    AnalyticTerrain ground;
    ContactBuffer<8> contacts;
    // Over the second triangle of cell (0, 0), 20 above the ground; the first
    // triangle's nearest point is on the diagonal they share.
    ASSERT_TRUE(make_sphere({100, 20, -125}, 50)->collide_landscape(ground, contacts.list));
    ASSERT_EQ(contacts.list.count, 2);
    EXPECT_THAT(contacts[0].point, Near({112.5f, 0, -112.5f}, 1e-3f));
    EXPECT_NEAR(contacts[0].depth, 50.0f - std::sqrt(2 * 12.5f * 12.5f + 400.0f), 1e-3f);
    EXPECT_THAT(contacts[1].point, Near({100, 0, -125}, 1e-3f));
    EXPECT_THAT(contacts[1].normal, Near({0, 1, 0}));
    EXPECT_FLOAT_EQ(contacts[1].depth, 30.0f);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(contacts[i].friction, 2.5f);

    // A smaller sphere does not reach the first triangle's rim.
    ContactBuffer<8> small;
    ASSERT_TRUE(make_sphere({100, 10, -125}, 15)->collide_landscape(ground, small.list));
    EXPECT_EQ(small.list.count, 1);
    EXPECT_FALSE(make_sphere({100, 60, -125}, 50)->collide_landscape(ground, small.list));
}

// Terrain without triangles that notes the room it was given for cell planes.
class CellPlaneTerrain : public AnalyticTerrain {
public:
    CellPlaneTerrain() { gives_triangles = false; }
    int collide_sphere(float x, float z, float radius, std::span<TerrainCellPlane> out) const override
    {
        room = out.size();
        return AnalyticTerrain::collide_sphere(x, z, radius, out);
    }
    mutable std::size_t room = 0;
};

TEST(CollisionSphere, SphereOverTerrainWithoutTrianglesUsesTheCellPlanes)
{
    CellPlaneTerrain ground;
    ContactBuffer<4> contacts;
    ASSERT_TRUE(make_sphere({100, 20, -125}, 50)->collide_landscape(ground, contacts.list));
    ASSERT_EQ(contacts.list.count, 1);
    EXPECT_THAT(contacts[0].point, Near({100, -30, -125}));
    EXPECT_THAT(contacts[0].normal, Near({0, 1, 0}));
    EXPECT_FLOAT_EQ(contacts[0].depth, 30.0f);
    EXPECT_FLOAT_EQ(contacts[0].friction, 2.5f);
    EXPECT_FALSE(make_sphere({100, 60, -125}, 50)->collide_landscape(ground, contacts.list));

    // A sphere wider than the table can describe (18 x 18 cells) offers the
    // terrain exactly the table's room; the cells beyond it are not seen.
    make_sphere({100, 1000, -125}, 2000)->collide_landscape(ground, contacts.list);
    EXPECT_EQ(ground.room, static_cast<std::size_t>(CollisionSphere::kMaxCellPlanes));
}

}  // namespace
