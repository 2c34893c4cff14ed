// A composed run: a fort on flat ground shoots at an enemy car with real
// bullets read from a definition file; the hits travel through the real
// message router to the real rule book, which also destroys a fort part
// whose death starts an effect and uncovers its wreck.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Source/GameWorld/RuleBook.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/Landscape/WorldObjects.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/forts/fort_access.h"
#include "tests/forts/fort_world.h"
#include "tests/support/memory_data_store.h"

namespace {

using fort_test::Part;

constexpr float kFrame = 1.0f / 64.0f;
constexpr int kDeathEffect = 3;

// Keeps every ranged hit the router hands out.
struct HitReceiver : MessageReceiver {
    std::vector<RangedHitMessage> hits;
    void on_ranged_hit(RangedHitMessage& message) override { hits.push_back(message); }
};

// The fort world with real projectiles: "mg" bullets (1 damage, fast enough
// to cross 5000 units in their life), "heavy" bullets (10 damage) and the
// "boom" that starts an effect; the rule book and a hit receiver on the router.
struct Battle {
    fort_test::FortWorld w;
    RuleBook rules{&w.field.world};
    HitReceiver receiver;
    float now = 0.0f;

    Battle()
    {
        w.field.router.add_receiver(&receiver);
        qrn::Archive archive = corvane_test::fixed_archive(
            "game_projectiles.xml",
            "<w><projectile name=\"mg\"><on_fire><vorka_bullet speed=\"40000\" damage=\"1\"/></on_fire></projectile>"
            "<projectile name=\"heavy\"><on_fire><vorka_bullet speed=\"40000\" damage=\"10\"/></on_fire></projectile>"
            "<projectile name=\"boom\"><on_fire><effect name=\"effect3\"/></on_fire></projectile></w>");
        w.field.projectiles.load(archive, false);
        w.turret("fort_gun", fort_test::turret_properties(90.0f, "mg"));
        w.part_model("wall");
        w.part_model("wall_dead");
        w.fort("fort1", {Part{"cannon_a", "fort_gun 50 8000 0 boom x", "0 0 50"},
                         Part{"hitbox_a", "<hitbox><file>wall</file><life>30</life><name>Gate</name>"
                                          "<projectile>boom</projectile><dead_file>wall_dead</dead_file></hitbox>",
                              "-500 0 0"}});
        w.index();
    }
    ~Battle() { w.field.router.remove_receiver(&receiver); }

    // One frame: the clock, the fort, the flying bullets, then the messages.
    void frame(Fort& fort)
    {
        now += kFrame;
        w.set_time(now);
        fort.update();
        w.field.pool.update();
        w.field.router.flush();
    }
    std::size_t death_effects()
    {
        std::size_t count = 0;
        for (const auto& spawn : fake_effects::state(w.field.effects).spawns) count += spawn.id == kDeathEffect;
        return count;
    }
};

TEST(FortBattle, TheTurretFindsTheEnemyCarAndItsBurstHitsItThroughTheRouter)
{
    Battle b;
    auto fort = b.w.load("fort1", qrn::Matrix::identity(), b.w.clan("Military Clan"));
    auto& parts = fort_test::parts(*fort);
    ASSERT_EQ(parts.cannons.size(), 1u);
    ASSERT_EQ(parts.hit_boxes.size(), 1u);
    FortCannon& cannon = *parts.cannons[0];
    FortHitBox& gate = *parts.hit_boxes[0];
    fort_test::expect_class_ids(*fort, cannon, gate);

    // An enemy car 5000 ahead; every cast along the line of fire reaches its body.
    FakeDriver car(&b.w.field.world, 1000.0f);
    fake_driver::state(car).position = {5000.0f, 50.0f, 0.0f};
    auto& objects = b.w.field.objects();
    objects.cone_enemies = {car.handle()};
    RigidObject3D body;
    objects.kinds[&body] = 2;
    objects.owners[&body] = car.handle();
    b.w.field.script_object_hit(&body, {4950.0f, 50.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f, 0.0f);

    while (b.now < 10.0f) b.frame(*fort);
    std::size_t on_car = 0;
    for (const RangedHitMessage& hit : b.receiver.hits) {
        EXPECT_EQ(hit.shooter, cannon.handle());
        on_car += hit.target == car.handle();
    }
    EXPECT_GE(on_car, 20u);  // at least one burst's worth
    EXPECT_FLOAT_EQ(car.health, 1000.0f - static_cast<float>(on_car));
    EXPECT_FLOAT_EQ(gate.health, 30.0f);
    objects.kinds.erase(&body);
    objects.owners.erase(&body);
    objects.ray_object = nullptr;
    objects.ray_fraction = -1.0f;
}

TEST(FortBattle, APartShotToPiecesStartsItsDeathEffectOnceShowsItsWreckAndGoesAtTheNextUpdate)
{
    Battle b;
    auto fort = b.w.load("fort1", qrn::Matrix::identity(), b.w.clan("Military Clan"));
    auto& parts = fort_test::parts(*fort);
    FortHitBox& gate = *parts.hit_boxes.at(0);
    const ObjectHandle gate_handle = gate.handle();
    qrn::Object3D* intact = fort_test::state(gate).model;
    auto* wreck = dynamic_cast<CollisionObject3D*>(fort_test::state(gate).dead_model);
    ASSERT_NE(wreck, nullptr);
    EXPECT_FALSE(wreck->is_visible());

    // Nobody's heavy bullets from 1000 units before the part, 30 above the
    // ground it stands on; the cast finds its near side.
    const qrn::Vector3 at = intact->world_matrix().translation();
    b.w.field.script_object_hit(intact, at + qrn::Vector3{-50.0f, 30.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f, 0.0f);
    ProjectileProducer* heavy = b.w.field.projectiles.create_producer("heavy", kNoObject);
    ASSERT_NE(heavy, nullptr);
    const ProjectileShot shot{at + qrn::Vector3{-1000.0f, 30.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {}, gate_handle};

    std::vector<float> health;
    for (int i = 0; i < 3; ++i) {
        heavy->fire(&shot, nullptr);
        for (int k = 0; k < 4; ++k) b.frame(*fort);
        if (i < 2) health.push_back(gate.health);
    }
    EXPECT_EQ(health, (std::vector<float>{20.0f, 10.0f}));
    // The third hit was the last: the rule book's death ran the part's die, and the fort dropped it.
    EXPECT_TRUE(parts.hit_boxes.empty());
    EXPECT_EQ(b.w.field.object_manager().object_from_handle(gate_handle), nullptr);
    EXPECT_EQ(b.death_effects(), 1u);
    for (const auto& spawn : fake_effects::state(b.w.field.effects).spawns) {
        if (spawn.id != kDeathEffect) continue;
        EXPECT_NEAR(spawn.transform.position.x, at.x, 1e-3f);
        EXPECT_NEAR(spawn.transform.position.z, at.z, 1e-3f);
        EXPECT_NEAR(spawn.transform.direction.y, 1.0f, 1e-6f);
    }
    const auto& created = b.w.field.objects().created;
    EXPECT_EQ(std::find(created.begin(), created.end(), intact), created.end());
    EXPECT_NE(std::find(created.begin(), created.end(), static_cast<qrn::Object3D*>(wreck)), created.end());
    EXPECT_TRUE(wreck->is_visible());

    // Further hits find nobody to hurt, and no second death.
    b.w.field.objects().ray_object = nullptr;
    b.w.field.objects().ray_fraction = -1.0f;
    heavy->fire(&shot, nullptr);
    for (int k = 0; k < 4; ++k) b.frame(*fort);
    EXPECT_EQ(b.death_effects(), 1u);
    b.w.field.projectiles.release_producer(heavy);
}

}  // namespace
