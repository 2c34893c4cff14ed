// The landscape's gravel: the pool read from the map's gravel file (scaled by
// the gravel setting, counts capped, long words refused), re-placement around
// the camera, the mask ranges, boulders settled above the ground, and the
// tilt and companion swap of explosions.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "Source/Shell/context.h"
#include "platform/win32/debug_output.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

class Gravel : public ::testing::Test {
protected:
    Gravel() { write_models(); }

    // A new world in place of the first one.
    void fresh()
    {
        world_.reset();
        world_.emplace(128);
        write_models();
    }

    void write_models()
    {
        world.write_model("stone", box_node("s", "10 10 10", "0 0 0", ""));
        world.write_model("rubble", box_node("r", "10 4 10", "0 0 0", ""));
        // A boulder whose box hangs far below its origin: placed at its bounding
        // radius above the ground, it still sinks in.
        world.write_model("rock", box_node("hit", "60 60 60", "0 -200 -200", "box"));
    }

    // Writes the gravel file, starts the world and reads the file with the setting.
    bool load(const std::string& gravel_file, float setting = 1.0f)
    {
        world.write_map_file("sandbox_gravel.txt", gravel_file);
        world.start();
        Context::instance()->gravel = setting;
        return world.landscape.load_gravel("sandbox");
    }

    // The first step puts every object around the camera.
    void place_around(const qrn::Vector3& camera)
    {
        world.move_camera(camera);
        world.landscape.update_gravel(camera.x, camera.y, camera.z);
    }

    static qrn::Vector3 at(const LODObject3D* object) { return object->position(); }

    // The ground's gravel mask is 128.
    std::optional<object_step::World> world_{std::in_place, 128};
    object_step::World& world = *world_;
};

TEST_F(Gravel, TheSettingScalesEveryCountTruncatedAndCapsTheFileCounts)
{
    const struct {
        float setting;
        const char* file;
        std::size_t objects;
        std::size_t companions;
    } cases[] = {
        {1.0f, "object: stone 0 255 5 (none)\nobject: stone 0 255 3 rubble\n", 8, 3},
        {0.5f, "object: stone 0 255 5 (none)\nobject: stone 0 255 3 rubble\n", 3, 1},
        {0.0f, "object: stone 0 255 5 (none)\nobject: stone 0 255 3 rubble\n", 0, 0},
        // Unknown words are skipped one at a time; a negative count makes nothing.
        {1.0f, "junk object: stone 0 255 2 (none) more\nobject: stone 0 255 -4 (none)\n", 2, 0},
        // 10000 at most per entry, before scaling: 10 rather than 100000.
        {0.001f, "object: stone 0 255 100000000 (none)\n", 10, 0},
        // An entry cut off by the end of the file makes nothing.
        {1.0f, "object: stone 0 255\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + std::to_string(c.setting));
        fresh();
        ASSERT_TRUE(load(c.file, c.setting));
        const auto& pool = world.landscape.gravel();
        EXPECT_EQ(pool.size(), c.objects);
        std::size_t companions = 0;
        for (const auto& entry : pool) companions += entry.companion != nullptr ? 1 : 0;
        EXPECT_EQ(companions, c.companions);
        // Every object and companion is a world object of the manager.
        EXPECT_EQ(world.state().object_list.size(), c.objects + c.companions);
    }
}

TEST_F(Gravel, KindsAreMadeOfTheirKeywordsClassesAndTheirCompanionsOfTheSameClass)
{
    ASSERT_TRUE(load("object: stone 0 255 1 rubble\ncollisionobject: stone 0 255 1 rubble\n"
                     "boulderobject: rock 0 255 1 rock\n"));
    const auto& pool = world.landscape.gravel();
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool[0].object->class_id(), class_id::LODObject3D);
    EXPECT_EQ(pool[0].companion->class_id(), class_id::LODObject3D);
    EXPECT_EQ(pool[1].object->class_id(), class_id::CollisionObject3D);
    EXPECT_EQ(pool[1].companion->class_id(), class_id::CollisionObject3D);
    EXPECT_EQ(pool[2].object->class_id(), class_id::Boulder);
    EXPECT_EQ(pool[2].companion->class_id(), class_id::Boulder);
    EXPECT_FLOAT_EQ(pool[0].maximum, 1.0f);
}

TEST_F(Gravel, AMissingFileMakesNoGravelAndAnOverLongWordIsRefusedNamingTheFile)
{
    world.start();
    EXPECT_FALSE(world.landscape.load_gravel("sandbox"));
    EXPECT_TRUE(world.landscape.gravel().empty());

    fresh();
    try {
        load("object: " + std::string(256, 'x') + " 0 255 1 (none)\n");
        FAIL() << "a word of 256 characters was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("sandbox_gravel.txt"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(world.landscape.gravel().empty());

    fresh();
    EXPECT_THROW(load("object: " + std::string(255, 'x') + " 0 255 1 (none)\n"), std::runtime_error)
        << "a 255-character model name is read (and then not found)";
}

TEST_F(Gravel, AJumpOfTheCameraReplacesEveryObjectInTheSquareAroundIt)
{
    ASSERT_TRUE(load("object: stone 0 255 40 rubble\n"));
    const auto& pool = world.landscape.gravel();
    place_around({0.0f, 50.0f, 0.0f});

    const qrn::Vector3 far{100000.0f, 50.0f, -100000.0f};
    // One object already lies next to where the camera goes: it is moved anyway.
    pool[0].object->set_position(far);
    pool[0].object->update_transforms();
    place_around(far);
    const float r = Landscape::kGravelRadius;
    for (const auto& entry : pool) {
        const qrn::Vector3 p = at(entry.object);
        EXPECT_GE(p.x, far.x - r);
        EXPECT_LT(p.x, far.x + r);
        EXPECT_GE(p.z, far.z - r);
        EXPECT_LT(p.z, far.z + r);
        EXPECT_FLOAT_EQ(p.y, world.landscape.height_at(p.x, p.z));
        EXPECT_TRUE(entry.object->is_visible());
        EXPECT_FALSE(entry.companion->is_visible());
    }
    EXPECT_NE(at(pool[0].object).x, far.x);
}

TEST_F(Gravel, OnlyObjectsFartherThanTheRadiusFromAMovingCameraArePlacedAheadOfIt)
{
    ASSERT_TRUE(load("object: stone 0 255 2 (none)\n"));
    const auto& pool = world.landscape.gravel();
    place_around({0.0f, 50.0f, 0.0f});

    const float r = Landscape::kGravelRadius;
    const qrn::Vector3 camera{100.0f, 50.0f, 0.0f};
    pool[0].object->set_position({camera.x - r, 0.0f, camera.z});  // exactly the radius away
    pool[1].object->set_position({camera.x - r - 1.0f, 0.0f, camera.z});
    place_around(camera);  // moved 100 units along +x

    EXPECT_FLOAT_EQ(at(pool[0].object).x, camera.x - r);
    const qrn::Vector3 moved = at(pool[1].object);
    const float dx = moved.x - camera.x, dz = moved.z - camera.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), r, 1.0f);
    EXPECT_GE(dx, -0.5f) << "ahead of the camera's movement";
}

TEST_F(Gravel, AKindShowsOnlyWhereTheGravelMaskLiesInItsRange)
{
    // The ground's mask is 128 everywhere.
    ASSERT_TRUE(load("object: stone 0 255 1 (none)\nobject: stone 100 140 1 (none)\n"
                     "object: stone 200 255 1 (none)\nobject: stone 200 100 1 (none)\n"));
    place_around({object_step::World::kCentreX, 50.0f, object_step::World::kCentreZ});
    const auto& pool = world.landscape.gravel();
    const bool expected[] = {true, true, false, false};
    for (std::size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(pool[i].object->is_visible(), expected[i]) << i;
}

TEST_F(Gravel, ABoulderTouchingTheGroundIsRaisedInStepsOfTenUntilItIsFree)
{
    ASSERT_TRUE(load("boulderobject: rock 0 255 3 (none)\n"));
    place_around({0.0f, 50.0f, 0.0f});
    for (const auto& entry : world.landscape.gravel()) {
        auto& boulder = static_cast<Boulder&>(*entry.object);
        EXPECT_FALSE(boulder.awake) << "left asleep, resting where placed";
        const qrn::Vector3 p = at(&boulder);
        const float start = world.landscape.height_at(p.x, p.z) + boulder.bounding_radius();
        const float raised = p.y - start;
        EXPECT_GT(raised, 5.0f);
        EXPECT_NEAR(std::fmod(raised + 0.01f, 10.0f), 0.01f, 0.02f) << raised;

        ContactRecord records[5];
        ContactList free{std::span(records)};
        EXPECT_FALSE(boulder.collision_group()->collide_landscape(world.landscape, free));
        // Ten units lower it touches.
        boulder.body()->set_position_xyz(p.x, p.y - 10.0f, p.z);
        boulder.awake = true;
        boulder.update_transforms();
        ContactList lower{std::span(records)};
        EXPECT_TRUE(boulder.collision_group()->collide_landscape(world.landscape, lower));
    }
}

TEST_F(Gravel, ExplosionsTiltNearObjectsAndSwapInTheCompanionWithinHalfTheRadius)
{
    ASSERT_TRUE(load("object: stone 0 255 4 rubble\nobject: stone 0 255 1 (none)\n"));
    place_around({0.0f, 50.0f, 0.0f});
    const auto& pool = world.landscape.gravel();
    const float distances[] = {1000.0f, 2600.0f, 2400.0f, 6000.0f, 1000.0f};
    for (std::size_t i = 0; i < pool.size(); ++i) {
        pool[i].object->set_local_orientation(qrn::Matrix());
        pool[i].object->set_position({static_cast<float>(i) * 20000.0f + distances[i], 0.0f, 0.0f});
        pool[i].object->update_transforms();
    }
    for (std::size_t i = 0; i < pool.size(); ++i)
        world.landscape.apply_crater(static_cast<float>(i) * 20000.0f, 0.0f, 0.0f, 5000.0f);

    const auto tilt_degrees = [](const LODObject3D* object) {
        return std::acos(std::clamp(object->local_orientation().m[1][1], -1.0f, 1.0f)) * 180.0f /
               std::numbers::pi_v<float>;
    };
    // 1000 away: the companion replaces it, tilted 36 degrees and on the ground under it.
    EXPECT_FALSE(pool[0].object->is_visible());
    EXPECT_TRUE(pool[0].companion->is_visible());
    EXPECT_NEAR(tilt_degrees(pool[0].companion), 36.0f, 0.01f);
    EXPECT_FLOAT_EQ(pool[0].companion->position().x, 1000.0f);
    // 2600 away (beyond half the radius): the object tilts itself by 21.6 degrees.
    EXPECT_TRUE(pool[1].object->is_visible());
    EXPECT_FALSE(pool[1].companion->is_visible());
    EXPECT_NEAR(tilt_degrees(pool[1].object), 21.6f, 0.01f);
    // 2400 away: swapped.
    EXPECT_FALSE(pool[2].object->is_visible());
    EXPECT_TRUE(pool[2].companion->is_visible());
    // Beyond the radius: untouched.
    EXPECT_TRUE(pool[3].object->is_visible());
    EXPECT_NEAR(tilt_degrees(pool[3].object), 0.0f, 0.01f);
    // No companion: tilted, not hidden, however close.
    EXPECT_TRUE(pool[4].object->is_visible());
    EXPECT_NEAR(tilt_degrees(pool[4].object), 36.0f, 0.01f);

    // A replaced (hidden) object is not tilted again; the next re-placement shows it.
    const qrn::Matrix before = pool[0].companion->local_orientation();
    world.landscape.apply_crater(0.0f, 0.0f, 0.0f, 5000.0f);
    EXPECT_EQ(pool[0].companion->local_orientation(), before);
    place_around({500000.0f, 50.0f, 0.0f});
    EXPECT_TRUE(pool[0].object->is_visible());
    EXPECT_FALSE(pool[0].companion->is_visible());
}

}  // namespace
