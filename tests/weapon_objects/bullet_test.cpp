// Bullets flying through the weapon pool, and the producers that fire
// bullets and rockets or start effects from definition files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/Bullet.h"
#include "Source/InGame/Object/weapons/Rocket.h"
#include "Source/InGame/Object/weapons/WeaponProducers.h"
#include "engine/scene/motion_trail.h"
#include "tests/support/memory_data_store.h"
#include "tests/weapon_objects/recorded_hits.h"

namespace {

using weapon_test::Field;
using weapon_test::kShooter;
using weapon_test::kVictim;

void expect_near(const qrn::Vector3& actual, const qrn::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class BulletTest : public ::testing::Test {
protected:
    // A bullet fired by kShooter from start along direction at speed 1000.
    Bullet* fire(const qrn::Vector3& start, const qrn::Vector3& direction, bool tracer = false, float damage = 25.0f)
    {
        auto* bullet = new (field_.pool) Bullet(start, direction, tracer, "nothing", 1000.0f, damage);
        bullet->set_shooter(kShooter);
        bullet->world = &field_.world;
        bullet->init();
        return bullet;
    }
    // The tracer draws of one pool render.
    int tracer_draws()
    {
        const int before = field_.models.empty() ? 0 : field_.models[0]->draws;
        field_.pool.render(field_.device);
        return field_.models.empty() ? 0 : field_.models[0]->draws - before;
    }

    Field field_;
};

// A bullet dropping straight down from (0, 5, 0) flies 10 units in the frame
// (speed 1000, 1/100 s); the terrain at `ground` lies under it.
struct HitCase {
    const char* behaviour;
    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.behaviour; }
    bool object;            // the object cast reports a hit
    std::int32_t kind;      // the object's hit kind
    ObjectHandle owner;     // the object's owner
    float object_y;         // where on the path the object is hit
    float ground;           // the terrain height
    int effect;             // the effect started, -1 for none
    qrn::Vector3 velocity;  // the effect's velocity part
    qrn::Vector3 normal;    // the effect's direction part (the hit normal)
    std::size_t messages;
};

const qrn::Vector3 kUp{0.0f, 1.0f, 0.0f};
const qrn::Vector3 kSlanted{0.70710678f, 0.70710678f, 0.0f};  // reflects the fall into +x

const HitCase kHitCases[] = {
    {"object and terrain at the same fraction: the object wins", true, 2, kVictim, 0.0f, 0.0f, 2, kUp, kUp, 1},
    {"the shooter's own object is passed through and the terrain behind it hit", true, 2, kShooter, 2.0f, 0.0f, 0,
     kUp, kUp, 0},
    {"a fort part (kind 1) is a target", true, 1, kVictim, 2.0f, -1000.0f, 2, kUp, kSlanted, 1},
    {"a car chassis (kind 2) is a target", true, 2, kVictim, 2.0f, -1000.0f, 2, kUp, kSlanted, 1},
    {"a wheel (kind 4) is a target", true, 4, kVictim, 2.0f, -1000.0f, 2, kUp, kSlanted, 1},
    {"a wall (kind 3) ricochets along the reflected direction without a message", true, 3, kVictim, 2.0f, -1000.0f,
     1, {1.0f, 0.0f, 0.0f}, kSlanted, 0},
    {"an object beyond this frame's step is no hit", true, 2, kVictim, -6.0f, -1000.0f, -1, {}, {}, 0},
    {"nothing on the path: no effect, no message", false, 0, 0, 0.0f, -1000.0f, -1, {}, {}, 0},
};

TEST(BulletHits, HitTheNearestThingOnTheirPathAndReportTargets)
{
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.behaviour);
        Field field;
        field.terrain().height = [ground = c.ground](float, float) { return ground; };
        const qrn::Vector3 point{0.0f, c.object_y, 0.0f};
        if (c.object) {
            const qrn::Vector3 normal = c.object_y == 0.0f ? kUp : kSlanted;
            field.script_object_hit(field.make_object(c.kind, c.owner), point, normal, (5.0f - c.object_y) / 10.0f,
                                    10.0f - (5.0f - c.object_y));
        }
        auto* bullet = new (field.pool) Bullet({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, false, "nothing", 1000.0f, 25.0f);
        bullet->set_shooter(kShooter);
        bullet->world = &field.world;
        bullet->init();
        field.frame(0.01f);

        const auto& spawns = field.effect_log().spawns;
        ASSERT_EQ(spawns.size(), c.effect < 0 ? 0u : 1u);
        if (c.effect >= 0) {
            EXPECT_EQ(spawns[0].id, c.effect);
            const qrn::Vector3 where = c.effect == 0 ? qrn::Vector3{0.0f, c.ground, 0.0f} : point;
            expect_near(spawns[0].transform.position, where);
            expect_near(spawns[0].transform.velocity, c.velocity);
            expect_near(spawns[0].transform.direction, c.normal);
            EXPECT_EQ(spawns[0].age, 0.0f);
            EXPECT_TRUE(bullet->finished());
        }
        const auto hits = weapon_test::hits(field);
        ASSERT_EQ(hits.size(), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(hits[0]->shooter, kShooter);
            EXPECT_EQ(hits[0]->target, kVictim);
            EXPECT_EQ(hits[0]->hit_kind, 0);
            EXPECT_EQ(hits[0]->damage, 25.0f);
        }
    }
}

TEST_F(BulletTest, AHitBulletIsDrawnInItsHitFrameAndRemovedInTheNext)
{
    field_.terrain().height = [](float, float) { return -1000.0f; };
    field_.script_object_hit(field_.make_object(3, kVictim), {0.0f, 2.0f, 0.0f}, kSlanted, 0.3f, 7.0f);
    fire({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, true);
    field_.frame(0.01f);
    ASSERT_EQ(tracer_draws(), 1);
    // Reflected into +x, with the rest of the step flown behind the hit point.
    expect_near(field_.models[0]->drawn_at.back(), {7.0f, 2.0f, 0.0f});
    field_.frame(0.01f);
    EXPECT_EQ(tracer_draws(), 0);
    EXPECT_EQ(field_.effect_log().spawns.size(), 1u);
}

TEST_F(BulletTest, FliesAtMostTwoTenthsOfASecondWithoutAnEffect)
{
    field_.terrain().height = [](float, float) { return -1000.0f; };
    fire({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true);
    for (const float time : {0.1f, 0.2f}) {
        field_.set_time(time, 0.1f);
        field_.pool.update();
        ASSERT_EQ(tracer_draws(), 1) << "at " << time;
    }
    expect_near(field_.models[0]->drawn_at.back(), {200.0f, 0.0f, 0.0f});
    field_.set_time(std::nextafter(0.2f, 1.0f), 0.0f);
    field_.pool.update();
    EXPECT_EQ(tracer_draws(), 0);
    EXPECT_TRUE(field_.effect_log().spawns.empty());
    EXPECT_TRUE(weapon_test::hits(field_).empty());
}

TEST_F(BulletTest, AFrameWithoutMovementTestsNothing)
{
    // A cast answering a hit right at the start would rate 0 / 0 in a frame
    // of no movement; that frame must not count it.
    field_.script_object_hit(field_.make_object(2, kVictim), {0.0f, 5.0f, 0.0f}, kUp, 0.0f, 0.0f);
    Bullet* bullet = fire({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    field_.set_time(0.05f, 0.0f);
    field_.pool.update();
    EXPECT_EQ(field_.objects().log.count("ray_cast"), 0u);
    EXPECT_FALSE(bullet->finished());
    EXPECT_TRUE(field_.effect_log().spawns.empty());
    EXPECT_TRUE(weapon_test::hits(field_).empty());
}

TEST(BulletTracers, ShowTheirModelAndATrailOnlyWithTheTrailSetting)
{
    struct Case {
        bool tracer;
        bool trail_setting;
        int draws;
        bool trail;
    };
    for (const Case c : {Case{true, true, 1, true}, Case{true, false, 1, false}, Case{false, true, 0, false}}) {
        SCOPED_TRACE(std::string(c.tracer ? "tracer" : "plain") + (c.trail_setting ? " with trails" : " no trails"));
        Field field;
        field.context.motiontrail = c.trail_setting;
        auto* bullet = new (field.pool) Bullet({}, {1.0f, 0.0f, 0.0f}, c.tracer, "nothing", 1000.0f, 0.0f);
        bullet->world = &field.world;
        bullet->init();
        EXPECT_EQ(bullet->trail() != nullptr, c.trail);
        if (c.trail) EXPECT_EQ(bullet->trail()->width, 15.0f);
        field.pool.render(field.device);
        EXPECT_EQ(field.models.empty() ? 0 : field.models[0]->draws, c.draws);
        if (c.tracer) {
            const auto made = field.objects().log.named("create_object");
            ASSERT_EQ(made.size(), 1u);
            EXPECT_THAT(made[0].args, ::testing::ElementsAre("graphics\\weapons", "nothing",
                                                             std::to_string(class_id::LODObject3D), "true", "true"));
        }
    }
}

// ---- producers ----

class ProducerTest : public ::testing::Test {
protected:
    void load(const std::string& on_fire)
    {
        qrn::Archive archive = corvane_test::fixed_archive(
            "game_projectiles.xml", "<w><projectile name=\"gun\"><on_fire>" + on_fire + "</on_fire></projectile></w>");
        field_.projectiles.load(archive, false);
        producer_ = field_.projectiles.create_producer("gun", kShooter);
        ASSERT_NE(producer_, nullptr);
    }
    ~ProducerTest() override { field_.projectiles.release_producer(producer_); }

    void fire(int shots)
    {
        for (int i = 0; i < shots; ++i) producer_->fire(&shot_, nullptr);
    }
    // Which of the bullets fired so far are tracers: a pool render draws each once.
    int tracers_drawn()
    {
        field_.pool.render(field_.device);
        return field_.models.empty() ? 0 : field_.models[0]->draws;
    }

    Field field_;
    ProjectileProducer* producer_ = nullptr;
    ProjectileShot shot_{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f}, kVictim};
};

TEST_F(ProducerTest, ABulletWithoutAttributesFliesAt100AndEveryShotIsATracer)
{
    field_.terrain().height = [](float, float) { return -1000.0f; };
    load("<vorka_bullet/>");
    fire(3);
    EXPECT_EQ(field_.pool.slot_count(), 3u);
    EXPECT_EQ(tracers_drawn(), 3);
    field_.frame(0.1f);
    field_.pool.render(field_.device);
    // 10 units along +z from the muzzle in a tenth of a second.
    expect_near(field_.models[0]->drawn_at.back(), {1.0f, 2.0f, 13.0f});
    // Damage 0 is still reported on a target.
    field_.script_object_hit(field_.make_object(2, kVictim), {1.0f, 2.0f, 15.0f}, kUp, 0.2f, 8.0f);
    field_.frame(0.1f);
    ASSERT_EQ(weapon_test::hits(field_).size(), 3u);
    EXPECT_EQ(weapon_test::hits(field_)[0]->damage, 0.0f);
    EXPECT_EQ(weapon_test::hits(field_)[0]->shooter, kShooter);
}

TEST(BulletProducer, TheTracerRateCountsEveryShotOfTheProducer)
{
    struct Case {
        const char* rate;
        int shots;
        int tracers;
    };
    for (const Case c : {Case{"0", 8, 0}, Case{"4", 8, 2}, Case{"4", 11, 2}, Case{"4", 12, 3}, Case{"1", 5, 2}}) {
        SCOPED_TRACE(std::string("rate ") + c.rate + ", " + std::to_string(c.shots) + " shots");
        Field field;
        const ProjectileShot shot{{}, {0.0f, 0.0f, 1.0f}, {}, kNoObject};
        qrn::Archive archive = corvane_test::fixed_archive(
            "game_projectiles.xml", std::string("<w><ammo_type name=\"a\"/><projectile name=\"gun\">"
                                                "<ammo type=\"a\" required=\"1\"/><on_fire><vorka_bullet tracer_rate=\"") +
                                        c.rate + "\"/></on_fire></projectile></w>");
        field.projectiles.load(archive, false);
        ProjectileProducer* producer = field.projectiles.create_producer("gun", kShooter);
        AmmoBox* box = field.projectiles.create_ammo_box();
        box->set_max(0, 10);
        // Every other shot finds the box empty: those shots count but fire nothing.
        for (int i = 0; i < c.shots; ++i) {
            box->set_ammo(0, i % 2 == 1 ? 1 : 0);
            producer->fire(&shot, box);
        }
        field.pool.render(field.device);
        const int drawn = field.models.empty() ? 0 : field.models[0]->draws;
        EXPECT_EQ(drawn, c.tracers);
        EXPECT_EQ(field.pool.slot_count(), static_cast<std::size_t>(c.shots / 2));
        AmmoBox::destroy(box);
        field.projectiles.release_producer(producer);
    }
}

TEST_F(ProducerTest, RocketsTakeTheShotsTargetAndTheDefinitionsSpeed)
{
    field_.terrain().height = [](float, float) { return -1000.0f; };
    load("<vorka_rocket speed=\"500\" damage=\"40\"/>");
    fire(1);
    EXPECT_EQ(field_.pool.slot_count(), 1u);
    field_.frame(0.1f);
    field_.pool.render(field_.device);
    ASSERT_EQ(field_.models.size(), 1u);
    expect_near(field_.models[0]->drawn_at.back(), {1.0f, 2.0f, 53.0f});
    EXPECT_EQ(field_.objects().log.named("create_object")[0].args[1], "rapier-missile");
    field_.script_object_hit(field_.make_object(2, kVictim), {1.0f, 2.0f, 60.0f}, kUp, 0.1f, 40.0f);
    field_.frame(0.1f);
    ASSERT_EQ(weapon_test::hits(field_).size(), 1u);
    EXPECT_EQ(weapon_test::hits(field_)[0]->damage, 40.0f);
}

TEST_F(ProducerTest, AnEffectStartsAtTheShotByTheIdItsNameHadWhenRead)
{
    field_.effect_log().ids["muzzle"] = 5;
    load("<effect name=\"muzzle\"/><effect name=\"unknown\"/><effect/>");
    field_.effect_log().ids["unknown"] = 4;  // too late: names are looked up when read
    fire(2);
    const auto& spawns = field_.effect_log().spawns;
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].id, 5);
    expect_near(spawns[0].transform.position, shot_.position);
    expect_near(spawns[0].transform.velocity, shot_.velocity);
    expect_near(spawns[0].transform.direction, shot_.direction);
    EXPECT_EQ(spawns[0].age, 0.0f);
}

}  // namespace
