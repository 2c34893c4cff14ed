#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "engine/scene/object3d.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/projectiles/projectile_support.h"

namespace {

using namespace projectile_test;

// Keeps what the router hands out of every ranged hit.
struct HitReceiver : MessageReceiver {
    std::vector<RangedHitMessage> hits;
    std::uint32_t others = 0;
    void on_ranged_hit(RangedHitMessage& message) override { hits.push_back(message); }
    void on_ranged_miss(RangedMissMessage&) override { ++others; }
    void on_death(DeathMessage&) override { ++others; }
};

// A shot of "laser" (index 2) from the object of handle 0x0101 along +z, whose
// ray meets an object of target kind `kind` owned by handle 0x0305.
struct RoutedShot {
    Map map;
    HitReceiver receiver;
    qrn::Object3D chassis;

    explicit RoutedShot(std::int32_t kind)
    {
        map.router.add_receiver(&receiver);
        map.load("<w><projectile name=\"a\"/><projectile name=\"b\"/><projectile name=\"laser\"><on_fire>"
                 "<test_hit damage=\"12.5\"/></on_fire></projectile></w>");
        test_world::state(map.world).game_time = 4.0f;
        ObjectManager& objects = *map.world.playfield().object_manager();
        fake(objects).ray_fraction = 0.5f;
        fake(objects).ray_object = &chassis;
        fake(objects).kinds[&chassis] = kind;
        fake(objects).owners[&chassis] = 0x0305;
    }
    ~RoutedShot() { map.router.remove_receiver(&receiver); }

    void fire()
    {
        ProjectileProducer* producer = map.manager.create_producer("laser", 0x0101);
        ProjectileShot shot;
        shot.direction = {0, 0, 1};
        producer->fire(&shot, nullptr);
        map.manager.release_producer(producer);
    }
};

TEST(RoutedHitReport, AHitReachesReceiversAtTheNextFlushWithItsValues)
{
    RoutedShot s(1);
    s.fire();
    EXPECT_TRUE(s.receiver.hits.empty()) << "delivered before the flush";
    s.map.router.flush();
    ASSERT_EQ(s.receiver.hits.size(), 1u);
    const RangedHitMessage& hit = s.receiver.hits[0];
    EXPECT_EQ(hit.shooter, 0x0101);
    EXPECT_EQ(hit.target, 0x0305);
    EXPECT_EQ(hit.hit_kind, 2 + 3);
    EXPECT_FLOAT_EQ(hit.damage, 12.5f);
    EXPECT_FLOAT_EQ(hit.time, 4.0f);
    EXPECT_EQ(s.receiver.others, 0u);
    s.map.router.flush();
    EXPECT_EQ(s.receiver.hits.size(), 1u) << "delivered twice";
}

TEST(RoutedHitReport, AnObjectOfANonTargetKindReportsNothing)
{
    RoutedShot s(3);
    s.fire();
    s.map.router.flush();
    EXPECT_TRUE(s.receiver.hits.empty());
    EXPECT_EQ(s.receiver.others, 0u);
}

}  // namespace
