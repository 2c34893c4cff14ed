#include <gtest/gtest.h>

#include <memory>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"

namespace {

// A receiver that applies ranged hits the way the rules do: looks the target
// up by handle and takes the damage off its health.
class HitApplier : public MessageReceiver {
public:
    explicit HitApplier(GameWorld& world) : world_(world) {}
    int hits = 0;
    void on_ranged_hit(RangedHitMessage& message) override
    {
        ++hits;
        Target* target = world_.playfield().object_manager()->object_from_handle(message.target);
        if (target != nullptr && target->health > 0.0f) target->add_health(-message.damage);
    }

private:
    GameWorld& world_;
};

TEST(ComposedHubs, AShotRayCastByTheObjectManagerReachesADriverThroughTheRouter)
{
    ConnectionManager connection;  // offline
    MessageRouter router;
    GameWorld world;
    ASSERT_EQ(GameWorld::instance(), &world);
    PlayFieldDescription& field = world.playfield();
    test_world::install_object_manager(field, std::make_unique<ObjectManager>(nullptr));

    // The play field of the test world: clans and teams as a real map has them.
    ASSERT_NE(field.clan_by_name("Freaks Clan"), nullptr);
    EXPECT_EQ(field.clan_by_name("Freaks Clan")->id(), 1);
    ASSERT_NE(field.team(5), nullptr);
    EXPECT_EQ(field.team(5)->name(), "Team Interactive");
    EXPECT_EQ(field.team(6), nullptr);

    // Two drivers registered under handles.
    auto shooter = std::make_unique<FakeDriver>(&world, 100.0f, 11, "Shooter");
    auto victim = std::make_unique<FakeAIDriver>(&world, 80.0f, "Victim");
    shooter->set_clan(field.clan_by_name("Hitech Clan"));
    victim->set_clan(field.clan_by_name("Bikers Clan"));
    const ObjectHandle shooter_handle = shooter->handle();
    const ObjectHandle victim_handle = victim->handle();
    FakeAIDriver* victim_driver = victim.get();
    field.add_car(std::move(shooter));
    field.add_car(std::move(victim));
    field.team(2)->join(victim_driver, 0);
    EXPECT_EQ(field.find_car_by_name("VICTIM"), victim_driver);
    EXPECT_EQ(field.find_car_by_id(11)->handle(), shooter_handle);
    EXPECT_TRUE(field.find_car_by_id(11)->is_hostile(victim_driver));

    // The shot: the object manager's scripted ray cast answers a hit on the
    // victim's chassis, owned by the victim's handle.
    ObjectManager& objects = *field.object_manager();
    fake(objects).ray_fraction = 0.25f;
    fake(objects).ray_hit.point = {0, 0, 250};
    qrn::Object3D* hit_object = nullptr;
    RayHit hit{};
    const float fraction = objects.ray_cast(&hit_object, &hit, {0, 0, 0}, {0, 0, 1}, 1000.0f);
    ASSERT_FLOAT_EQ(fraction, 0.25f);
    EXPECT_EQ(hit.point, (qrn::Vector3{0, 0, 250}));
    EXPECT_EQ(fake(objects).log.count("ray_cast"), 1u);

    HitApplier rules(world);
    router.add_receiver(&rules);
    router.send(RangedHitMessage(world.game_time(), shooter_handle, victim_handle, 3, 30.0f));
    EXPECT_EQ(rules.hits, 0);  // delivery waits for the flush
    router.flush();
    EXPECT_EQ(rules.hits, 1);
    EXPECT_FLOAT_EQ(victim_driver->health, 50.0f);
    router.flush();
    EXPECT_EQ(rules.hits, 1);

    // Removing the victim frees its handle and leaves its team.
    field.delete_car(victim_driver);
    EXPECT_EQ(objects.object_from_handle(victim_handle), nullptr);
    EXPECT_EQ(field.team(2)->group_leader(0), nullptr);
    router.remove_receiver(&rules);
}

TEST(ComposedHubs, TheRecordingRouterDeliversMessagesSentDuringAFlushOnTheNextOne)
{
    MessageRouter router;
    struct Chain : MessageReceiver {
        MessageRouter* router = nullptr;
        std::vector<int> kinds;
        void on_ranged_hit(RangedHitMessage& m) override
        {
            kinds.push_back(3);
            router->send(DeathMessage(m.time, m.target, m.shooter, m.damage, m.hit_kind));
        }
        void on_death(DeathMessage&) override { kinds.push_back(5); }
    } first, second;
    first.router = &router;
    second.router = &router;
    router.add_receiver(&first);
    router.add_receiver(&second);
    router.add_receiver(&first);  // duplicates are allowed and run twice
    router.send(RangedHitMessage(0.0f, 1, 2, 0, 5.0f));
    router.flush();
    EXPECT_EQ(first.kinds, (std::vector<int>{3, 3}));
    EXPECT_EQ(second.kinds, (std::vector<int>{3}));
    router.remove_receiver(&second);
    router.flush();
    EXPECT_EQ(first.kinds, (std::vector<int>{3, 3, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(fake(router).sent.size(), 4u);
}

}  // namespace
