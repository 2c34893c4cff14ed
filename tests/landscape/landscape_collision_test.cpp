#include <gtest/gtest.h>

#include "Source/Physics/Collision/collision_sphere.h"
#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

// The collision shapes run on the real terrain through its query interface.
class LandscapeCollisionTest : public ::testing::Test {
protected:
    LandscapeCollisionTest()
    {
        BlockImages map(16, 16, 129);  // composed 128: ground at height 0
        landscape_test::write_map(folder, "ground", map);
        DataFileIndex index;
        landscape.load("ground");
    }

    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
};

TEST_F(LandscapeCollisionTest, ASphereSinkingIntoTheGroundTouchesItFromAbove)
{
    const struct {
        float height;
        bool touches;
    } cases[] = {{20.0f, true}, {49.0f, true}, {60.0f, false}};
    for (const auto& c : cases) {
        CollisionSphere sphere({}, 50.0f, 0.5f);
        qrn::Matrix pose;
        pose.m[3][0] = 1100.0f;
        pose.m[3][1] = c.height;
        pose.m[3][2] = -1300.0f;
        sphere.set_transform(pose);
        sphere.update_world();
        ContactRecord records[8];
        ContactList contacts{std::span(records)};
        EXPECT_EQ(sphere.collide_landscape(landscape, contacts), c.touches) << c.height;
        if (c.touches) {
            ASSERT_GE(contacts.count, 1);
            EXPECT_NEAR(records[0].depth, 50.0f - c.height, 1e-3f);
            EXPECT_NEAR(records[0].normal.y, 1.0f, 1e-5f);
            // The mesh triangles answer: the point on the ground straight below the centre.
            EXPECT_NEAR(records[0].point.x, 1100.0f, 1e-3f);
            EXPECT_NEAR(records[0].point.y, 0.0f, 1e-3f);
            EXPECT_NEAR(records[0].point.z, -1300.0f, 1e-3f);
        }
    }
}

}  // namespace
