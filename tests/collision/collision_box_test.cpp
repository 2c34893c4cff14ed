#include <cmath>
#include <numbers>

#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

TEST(CollisionBox, BoxFromBoundsHasFacePlanesCentreAndRadius)
{
    const CollisionBox box(corners_of_bounds({-1, -2, -3}, {1, 2, 3}), 0.1f);
    const Vector3 normals[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const float offsets[6] = {3, 1, 3, 1, 2, 2};
    for (int f = 0; f < 6; ++f) {
        EXPECT_THAT(box.local_planes()[f].n, Near(normals[f])) << "face " << f;
        EXPECT_FLOAT_EQ(box.local_planes()[f].d, offsets[f]) << "face " << f;
    }
    EXPECT_THAT(box.local_centre(), Near({0, 0, 0}));
    EXPECT_FLOAT_EQ(box.bounding_radius(), std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(box.centre_radius(), std::sqrt(14.0f));
    EXPECT_EQ(box.kind(), ShapeKind::box);
    EXPECT_FLOAT_EQ(box.friction(), 0.1f);
}

TEST(CollisionBox, BoundingRadiusIsMeasuredFromTheGroupOriginNotTheCentre)
{
    const CollisionBox box(corners_of_bounds({2, 0, 0}, {4, 1, 1}), 0.1f);
    EXPECT_THAT(box.local_centre(), Near({3, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(box.bounding_radius(), std::sqrt(18.0f));
    EXPECT_FLOAT_EQ(box.centre_radius(), std::sqrt(1.5f));
}

TEST(CollisionBox, PlacementMovesCornersPlanesAndCentre)
{
    auto box = make_box({1, 2, 3}, pose(0, std::numbers::pi_v<float> / 2, 0, {10, 0, 0}));
    // A quarter turn about y takes local +x to world -z and local +z to world +x.
    EXPECT_THAT(box->world_planes()[1].n, Near({0, 0, -1}));
    EXPECT_NEAR(box->world_planes()[1].d, 1.0f, 1e-5f);
    EXPECT_THAT(box->world_planes()[0].n, Near({1, 0, 0}));
    EXPECT_NEAR(box->world_planes()[0].d, 13.0f, 1e-5f);
    EXPECT_THAT(box->world_corners()[2], Near({13, 2, -1}));
    EXPECT_THAT(box->world_centre(), Near({10, 0, 0}));
    EXPECT_THAT(box->inverse_transform().transform_point({13, 2, -1}), Near({1, 2, 3}));
}

TEST(CollisionBox, SetTransformRecordsTheMovementOfTheTranslation)
{
    auto box = make_box({1, 1, 1});
    box->set_transform(translation({1, 2, 3}));
    EXPECT_THAT(box->movement(), Near({1, 2, 3}));
    EXPECT_TRUE(box->transform_changed());
    box->set_transform(translation({1, 2, 3}));
    EXPECT_THAT(box->movement(), Near({0, 0, 0}));
}

TEST(CollisionBox, AllEqualCornersGiveZeroNormalsAndAreNeverHit)
{
    CollisionBox::Corners corners;
    corners.fill({1, 1, 1});
    const CollisionBox box(corners, 0.1f);
    for (const qrn::Plane& plane : box.local_planes()) EXPECT_EQ(plane.n, Vector3{});
    const Ray rays[] = {
        {{5, 1, 1}, {-1, 0, 0}, 10}, {{1, 1, 1}, {0, 1, 0}, 1}, {{-3, -3, -3}, {0.57735f, 0.57735f, 0.57735f}, 20}};
    for (const Ray& ray : rays) {
        RayHit hit;
        EXPECT_EQ(box.ray_cast(ray, hit), -1.0f);
    }
}

struct RayCase {
    const char* name;
    Ray ray;
    float t;  // -1 for a miss
    Vector3 point;
    Vector3 normal;
    float plane_offset;

    friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }
};

class BoxRayCast : public ::testing::TestWithParam<RayCase> {};

TEST_P(BoxRayCast, HitsTheNearestFaceInsideTheOthers)
{
    const RayCase& c = GetParam();
    auto box = make_box({1, 2, 3});
    RayHit hit;
    hit.friction = -7.0f;  // unwritten on a miss
    const float t = box->ray_cast(c.ray, hit);
    EXPECT_NEAR(t, c.t, 1e-5f);
    if (c.t < 0.0f) {
        EXPECT_EQ(hit.friction, -7.0f);
        return;
    }
    EXPECT_THAT(hit.point, Near(c.point));
    EXPECT_THAT(hit.normal, Near(c.normal));
    EXPECT_NEAR(hit.remaining, (1.0f - c.t) * c.ray.length, 1e-5f);
    EXPECT_FLOAT_EQ(hit.friction, 0.5f);
    EXPECT_FLOAT_EQ(hit.plane_offset, c.plane_offset);
}

const float kDiagonal = 1.0f / std::sqrt(5.0f);

INSTANTIATE_TEST_SUITE_P(
    Rays, BoxRayCast,
    ::testing::Values(RayCase{"AlongMinusX", {{5, 0, 0}, {-1, 0, 0}, 8}, 0.5f, {1, 0, 0}, {1, 0, 0}, 1},
                      RayCase{"EndingExactlyOnTheFace", {{3, 0, 0}, {-1, 0, 0}, 2}, 1.0f, {1, 0, 0}, {1, 0, 0}, 1},
                      RayCase{"EndingShortOfTheFace", {{3, 0, 0}, {-1, 0, 0}, 1.9f}, -1, {}, {}, 0},
                      RayCase{"FromInside", {{0, 0, 0}, {1, 0, 0}, 10}, -1, {}, {}, 0},
                      RayCase{"PassingAbove", {{5, 2.5f, 0}, {-1, 0, 0}, 10}, -1, {}, {}, 0},
                      RayCase{"PointingAway", {{5, 0, 0}, {1, 0, 0}, 10}, -1, {}, {}, 0},
                      // Crosses the +z plane outside the +x face first, then enters through +x.
                      RayCase{"DiagonalIntoTheSide",
                              {{5, 0, 10}, {-kDiagonal, 0, -2 * kDiagonal}, 10 / kDiagonal / 2},
                              0.8f,
                              {1, 0, 2},
                              {1, 0, 0},
                              1},
                      RayCase{"DownOntoTheTop", {{0.5f, 12, -1}, {0, -1, 0}, 20}, 0.5f, {0.5f, 2, -1}, {0, 1, 0}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CollisionBox, RayCastOfAPlacedBoxUsesItsWorldPlanes)
{
    auto box = make_box({1, 2, 3}, pose(0, std::numbers::pi_v<float> / 2, 0, {10, 0, 0}));
    RayHit hit;
    // World x runs along the box's local z there: its +z face lies at x = 13.
    const float t = box->ray_cast({{20, 0, 0}, {-1, 0, 0}, 14}, hit);
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_THAT(hit.point, Near({13, 0, 0}));
    EXPECT_THAT(hit.normal, Near({1, 0, 0}));
    EXPECT_NEAR(hit.plane_offset, 13.0f, 1e-5f);
}

TEST(CollisionBox, CornersBelowTheTerrainGiveContactsInCornerOrder)
{
    AnalyticTerrain flat;
    flat.surface = 0.7f;
    auto box = make_box({1, 1, 1}, translation({0, 0.75f, 0}));
    ContactBuffer<10> contacts;
    EXPECT_TRUE(box->collide_landscape(flat, contacts.list));
    ASSERT_EQ(contacts.list.count, 4);
    const int below[4] = {0, 3, 4, 7};  // the y- corners
    for (int i = 0; i < 4; ++i) {
        EXPECT_THAT(contacts[i].point, Near(box->world_corners()[below[i]])) << i;
        EXPECT_THAT(contacts[i].normal, Near({0, 1, 0})) << i;
        EXPECT_FLOAT_EQ(contacts[i].depth, 0.25f) << i;
        EXPECT_FLOAT_EQ(contacts[i].friction, 0.7f) << i;
    }
}

TEST(CollisionBox, TerrainDepthIsTheHeightGapAlongTheNormal)
{
    AnalyticTerrain slope;
    slope.slope_x = 0.5f;
    auto box = make_box({1, 1, 1}, translation({0, 1.0f, 0}));
    ContactBuffer<10> contacts;
    EXPECT_TRUE(box->collide_landscape(slope, contacts.list));
    // Only corners 3 and 7, the lower ones at x = 1, lie under the ground
    // (height 0.5 there).
    ASSERT_EQ(contacts.list.count, 2);
    EXPECT_THAT(contacts[0].point, Near({1, 0, 1}));
    EXPECT_THAT(contacts[1].point, Near({1, 0, -1}));
    const Vector3 n = slope.normal_at(1, -1);
    EXPECT_THAT(contacts[1].normal, Near(n));
    EXPECT_FLOAT_EQ(contacts[1].depth, 0.5f * n.y);
}

TEST(CollisionBox, TerrainTestKeepsOneRecordFreeAndStillAnswersTrue)
{
    AnalyticTerrain flat;
    auto box = make_box({1, 1, 1}, translation({0, 0.5f, 0}));
    for (const int capacity : {0, 1}) {
        std::array<ContactRecord, 1> storage{};
        ContactList list{std::span(storage).first(static_cast<std::size_t>(capacity))};
        EXPECT_TRUE(box->collide_landscape(flat, list)) << capacity;
        EXPECT_EQ(list.count, 0) << capacity;
    }
    ContactBuffer<3> three;
    EXPECT_TRUE(box->collide_landscape(flat, three.list));
    EXPECT_EQ(three.list.count, 2);
}

TEST(CollisionBox, BoxAboveTheTerrainHasNoContact)
{
    AnalyticTerrain flat;
    auto box = make_box({1, 1, 1}, translation({0, 1.0f, 0}));  // resting exactly on it
    ContactBuffer<10> contacts;
    EXPECT_FALSE(box->collide_landscape(flat, contacts.list));
    EXPECT_EQ(contacts.list.count, 0);
}

}  // namespace
