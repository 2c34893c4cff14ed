// A composed run: a test shooter without a gun fires bullets and rockets from
// definition files at a target across flat ground; the hits travel through
// the real message router to a receiver, and the rockets leave craters.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "tests/support/memory_data_store.h"
#include "tests/weapon_objects/weapon_field.h"

namespace {

constexpr ObjectHandle kShooter = 0x0101;
constexpr ObjectHandle kTarget = 0x0305;

// Keeps every ranged hit the router hands out.
struct HitReceiver : MessageReceiver {
    std::vector<RangedHitMessage> hits;
    void on_ranged_hit(RangedHitMessage& message) override { hits.push_back(message); }
};

TEST(RoutedFire, BulletsAndRocketsReachTheirTargetThroughTheRouterAndRocketsLeaveCraters)
{
    weapon_test::Field field;
    HitReceiver receiver;
    field.router.add_receiver(&receiver);
    qrn::Archive archive = corvane_test::fixed_archive(
        "game_projectiles.xml",
        "<w><projectile name=\"mg\"><on_fire><vorka_bullet speed=\"3000\" damage=\"5\" tracer_rate=\"2\"/>"
        "</on_fire></projectile><projectile name=\"rack\"><on_fire><vorka_rocket speed=\"1500\" damage=\"40\"/>"
        "</on_fire></projectile></w>");
    field.projectiles.load(archive, false);
    ProjectileProducer* mg = field.projectiles.create_producer("mg", kShooter);
    ProjectileProducer* rack = field.projectiles.create_producer("rack", kShooter);

    // The target's chassis stands 400 units down range: every cast along the
    // line of fire finds its near side, which counts once a shot's step reaches it.
    qrn::Object3D* chassis = field.make_object(2, kTarget);
    field.script_object_hit(chassis, {0.0f, 20.0f, 400.0f}, {0.0f, 0.0f, -1.0f}, 0.5f, 1.0f);
    const ProjectileShot shot{{0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}, kTarget};

    constexpr float kFrame = 1.0f / 64.0f;
    for (int frame = 0; frame < 80; ++frame) {
        // Twenty rounds, one every third frame, and two rockets.
        if (frame % 3 == 0 && frame / 3 < 20) mg->fire(&shot, nullptr);
        if (frame == 0 || frame == 32) rack->fire(&shot, nullptr);
        field.frame(kFrame);
        field.pool.render(field.device);
        field.router.flush();
    }
    field.frame(kFrame);
    field.router.flush();

    float damage = 0.0f;
    for (const RangedHitMessage& hit : receiver.hits) {
        EXPECT_EQ(hit.shooter, kShooter);
        EXPECT_EQ(hit.target, kTarget);
        damage += hit.damage;
    }
    EXPECT_EQ(receiver.hits.size(), 20u + 2u);
    EXPECT_FLOAT_EQ(damage, 20 * 5.0f + 2 * 40.0f);
    const auto craters = field.terrain().log.named("apply_crater");
    ASSERT_EQ(craters.size(), 2u);
    for (const auto& crater : craters) EXPECT_EQ(crater.args, (std::vector<std::string>{"0", "20", "400", "5000"}));
    // Tracers (every second round) were drawn along the line of fire.
    ASSERT_FALSE(field.models.empty());
    for (const qrn::Vector3& at : field.models[0]->drawn_at) {
        EXPECT_EQ(at.x, 0.0f);
        EXPECT_GE(at.z, 0.0f);
        EXPECT_LE(at.z, 400.0f + 3000.0f * kFrame);
    }
    field.projectiles.release_producer(mg);
    field.projectiles.release_producer(rack);
    field.router.remove_receiver(&receiver);
}

}  // namespace
