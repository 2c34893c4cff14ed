// A composed run, headless and on the CPU: the real pickup manager, message
// router, rule book, object manager and its physics step on a flat map. A
// pickup appears at its spawn point, falls onto the ground and rests there; a
// car driven over it takes it once and gains its health, and the point
// refills after its respawn time.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/RuleBook.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Physics/rigid_body.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/object_step/world_fixture.h"
#include "tests/support/memory_data_store.h"

namespace {

constexpr float kStep = 1.0f / 64.0f;

struct Counts : MessageReceiver {
    int taken = 0;
    int spawned = 0;
    int removed = 0;
    void on_pickup(PickUpMessage&) override { ++taken; }
    void on_spawn_pickup(SpawnPickUpMessage&) override { ++spawned; }
    void on_remove_pickup(RemovePickUpMessage&) override { ++removed; }
};

struct Match {
    object_step::World world;
    ConnectionManager connection;
    MessageRouter router;
    std::unique_ptr<EffectManager> effects;
    std::unique_ptr<ProjectileManager> projectiles;
    std::unique_ptr<RuleBook> rules;
    Counts counts;
    std::unique_ptr<PickUpManager> pickups;
    float now = 0.0f;

    Match()
    {
        // A 20-unit crate as the pickup's model.
        world.write_model("medkit", object_step::box_node("hit", "20 20 20", "0 0 0", "box"));
        world.start();
        GameWorld& game = world.game_world;
        effects = std::make_unique<EffectManager>(&game);
        projectiles = std::make_unique<ProjectileManager>(&game);
        auto& field = test_world::state(game.playfield());
        field.effect_manager = effects.get();
        field.projectile_manager = projectiles.get();
        rules = std::make_unique<RuleBook>(&game);
        router.add_receiver(&counts);
        pickups = std::make_unique<PickUpManager>(&game);
        field.pickup_manager = pickups.get();
        qrn::Archive archive = corvane_test::fixed_archive(
            "pickups.xml", R"(<pickups><pickup name="medkit" object="graphics\environment\medkit">)"
                           R"(<on_pickup><life ammount="50"/></on_pickup></pickup></pickups>)");
        pickups->load(archive);
        pickups->make_spawnpoint({object_step::World::kCentreX, 400.0f, object_step::World::kCentreZ},
                                 R"(<pickup><spawn type="medkit" respawn_rate="5"/></pickup>)", "medkit_1");
    }
    ~Match()
    {
        router.remove_receiver(&counts);
        pickups.reset();
        rules.reset();
        auto& field = test_world::state(world.game_world.playfield());
        field.pickup_manager = nullptr;
        field.projectile_manager = nullptr;
        field.effect_manager = nullptr;
    }

    // One frame of the game loop's order: the object steps, the pickups, then the router.
    void frame()
    {
        now += kStep;
        test_world::state(world.game_world).game_time = now;
        test_world::state(world.game_world).frame_time = kStep;
        ObjectManager& objects = world.manager();
        objects.step_objects(kStep);
        objects.resolve_collisions(kStep);
        pickups->update();
        router.flush();
    }
    void run_until(float t)
    {
        while (now < t) frame();
    }
    PickUp* lying()
    {
        auto& live = TestAccess::state(*pickups).live;
        return live.empty() ? nullptr : live.front().pickup;
    }
};

TEST(PickUpComposed, APickupFallsOntoTheGroundIsTakenOnceAndItsPointRefills)
{
    Match m;
    m.frame();
    PickUp* medkit = m.lying();
    ASSERT_NE(medkit, nullptr);
    EXPECT_GT(medkit->position().y, 300.0f);
    EXPECT_GT(medkit->bounding_radius(), 0.0f);

    // It falls and comes to rest on the ground (height 0), the box's half height above it.
    m.run_until(4.0f);
    ASSERT_EQ(m.lying(), medkit);
    const float rest = medkit->position().y;
    EXPECT_GT(rest, -5.0f);
    EXPECT_LT(rest, 30.0f);
    m.run_until(5.0f);
    EXPECT_NEAR(medkit->position().y, rest, 1.0f);
    // Resting: no faster than what one step of its gravity adds before the contacts take it away.
    EXPECT_LT(std::abs(medkit->body()->get_velocity().y), 4820.0 * kStep);

    // A hurt car drives over it from 1000 away at 500 units a second.
    FakeDriver* car = nullptr;
    {
        auto driver = std::make_unique<FakeDriver>(&m.world.game_world, 100.0f);
        car = driver.get();
        m.world.game_world.playfield().add_car(std::move(driver));
    }
    car->set_health(40.0f);
    fake_driver::state(*car).radius = 60.0f;
    const qrn::Vector3 start{object_step::World::kCentreX - 1000.0f, 30.0f, object_step::World::kCentreZ};
    float taken_at = -1.0f;
    for (int i = 0; i < 4 * 64; ++i) {
        fake_driver::state(*car).position = start + qrn::Vector3{500.0f * static_cast<float>(i) * kStep, 0.0f, 0.0f};
        m.frame();
        if (taken_at < 0.0f && m.counts.taken > 0) taken_at = m.now;
    }
    EXPECT_EQ(m.counts.taken, 1);
    EXPECT_FLOAT_EQ(car->health, 90.0f);
    EXPECT_EQ(m.counts.removed, 1);
    ASSERT_GT(taken_at, 0.0f);

    // The point refills 5 seconds after the removal, not before.
    fake_driver::state(*car).position = start;
    m.run_until(taken_at + 4.9f);
    EXPECT_EQ(m.lying(), nullptr);
    m.run_until(taken_at + 5.1f);
    EXPECT_NE(m.lying(), nullptr);
    EXPECT_EQ(m.counts.spawned, 2);
}

}  // namespace
