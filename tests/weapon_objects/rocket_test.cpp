// Rockets flying through the weapon pool: homing, hits, craters and their end.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "Source/InGame/Object/weapons/Rocket.h"
#include "tests/weapon_objects/recorded_hits.h"

namespace {

using weapon_test::Field;
using weapon_test::kShooter;
using weapon_test::kVictim;

constexpr float kFrame = 1.0f / 60.0f;

Rocket* launch(Field& field, const qrn::Vector3& start, const qrn::Vector3& direction, ObjectHandle target,
               float speed = 100.0f)
{
    auto* rocket = new (field.pool) Rocket(start, direction, target, speed, 60.0f);
    rocket->set_shooter(kShooter);
    rocket->world = &field.world;
    rocket->init();
    return rocket;
}

float angle_between(const qrn::Vector3& a, const qrn::Vector3& b)
{
    return std::acos(std::clamp(qrn::dot(a, b) / (a.length() * b.length()), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

// Frame k happens at game time k / 60 (computed exactly, so that frame 15
// falls on 0.25 s).
float frame_time_of(int k) { return static_cast<float>(k / 60.0); }

TEST(RocketHoming, ATargetAt250UnitsOrNearerTurnsNothing)
{
    for (const float distance : {250.0f, 100.0f}) {
        SCOPED_TRACE(distance);
        Field field;
        field.terrain().height = [](float, float) { return -1.0e6f; };
        weapon_test::StandingTarget target(&field.world);
        target.where = {0.0f, 0.0f, distance};
        Rocket* rocket = launch(field, {}, {1.0f, 0.0f, 0.0f}, target.handle(), 0.0f);
        for (int k = 1; k <= 5; ++k) {
            field.set_time(frame_time_of(k), kFrame);
            field.pool.update();
            EXPECT_EQ(rocket->direction(), qrn::Vector3(1.0f, 0.0f, 0.0f));
        }
    }
}

TEST(RocketHoming, TurnsThreeQuartersTowardsItsTargetOnlyInTheFirstQuarterSecond)
{
    Field field;
    field.terrain().height = [](float, float) { return -1.0e6f; };
    weapon_test::StandingTarget target(&field.world);
    Rocket* rocket = launch(field, {}, {1.0f, 0.0f, 0.0f}, target.handle());
    int turns = 0;
    for (int k = 1; k <= 30; ++k) {
        SCOPED_TRACE(k);
        // The target keeps moving to a place square to the rocket's left, 1000 units off.
        const qrn::Vector3 before = rocket->direction();
        target.where = rocket->position() + qrn::Vector3(before.z, 0.0f, -before.x) * 1000.0f;
        field.set_time(frame_time_of(k), kFrame);
        field.pool.update();
        const float turned = angle_between(before, rocket->direction());
        if (frame_time_of(k) < 0.25f) {
            EXPECT_NEAR(turned, 67.5f, 0.05f);
            ++turns;
        } else {
            EXPECT_NEAR(turned, 0.0f, 1e-3f);
        }
        EXPECT_NEAR(rocket->direction().length(), 1.0f, 1e-4f);
        EXPECT_NEAR(rocket->direction().y, 0.0f, 1e-4f);
    }
    EXPECT_EQ(turns, 14);
}

TEST(RocketHoming, AVanishedTargetTurnsNothing)
{
    Field field;
    field.terrain().height = [](float, float) { return -1.0e6f; };
    ObjectHandle gone = kNoObject;
    {
        weapon_test::StandingTarget target(&field.world);
        target.where = {0.0f, 0.0f, 1000.0f};
        gone = target.handle();
    }
    Rocket* rocket = launch(field, {}, {1.0f, 0.0f, 0.0f}, gone);
    field.set_time(kFrame, kFrame);
    field.pool.update();
    EXPECT_EQ(rocket->direction(), qrn::Vector3(1.0f, 0.0f, 0.0f));
}

// A rocket falling from (0, 52, 0) at 1000 units a second, 10 units a frame.
struct ImpactCase {
    const char* behaviour;
    friend void PrintTo(const ImpactCase& c, std::ostream* os) { *os << c.behaviour; }
    bool object;
    std::int32_t kind;
    int effect;
    qrn::Vector3 velocity;  // the effect's velocity part
    std::size_t messages;
};

const ImpactCase kImpactCases[] = {
    {"a car is reported and starts the object impact", true, 2, 4, {0.0f, -1.0f, 0.0f}, 1},
    {"a wall starts the object impact without a message", true, 3, 4, {0.0f, -1.0f, 0.0f}, 0},
    {"the terrain starts the terrain impact facing up", false, 0, 3, {0.0f, 1.0f, 0.0f}, 0},
};

TEST(RocketImpact, ExplodesAtTheFirstHitAndLeavesACraterThere)
{
    for (const ImpactCase& c : kImpactCases) {
        SCOPED_TRACE(c.behaviour);
        Field field;
        field.terrain().height = [](float, float) { return 42.0f; };
        const qrn::Vector3 normal = c.object ? qrn::Vector3(1.0f, 0.0f, 0.0f) : qrn::Vector3(0.0f, 1.0f, 0.0f);
        const qrn::Vector3 point{0.0f, c.object ? 45.0f : 42.0f, 0.0f};
        if (c.object) field.script_object_hit(field.make_object(c.kind, kVictim), point, normal, 0.7f, 3.0f);
        launch(field, {0.0f, 52.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kNoObject, 1000.0f);
        field.frame(0.01f);

        const auto& spawns = field.effect_log().spawns;
        ASSERT_EQ(spawns.size(), 1u);
        EXPECT_EQ(spawns[0].id, c.effect);
        EXPECT_EQ(spawns[0].transform.position, point);
        EXPECT_EQ(spawns[0].transform.velocity, c.velocity);
        EXPECT_EQ(spawns[0].transform.direction, normal);
        const auto hits = weapon_test::hits(field);
        ASSERT_EQ(hits.size(), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(hits[0]->shooter, kShooter);
            EXPECT_EQ(hits[0]->target, kVictim);
            EXPECT_EQ(hits[0]->hit_kind, 0);
            EXPECT_EQ(hits[0]->damage, 60.0f);
        }
        // The crater, made at the hit point, dents the ground at once.
        const auto craters = field.terrain().log.named("apply_crater");
        ASSERT_EQ(craters.size(), 1u);
        EXPECT_EQ(craters[0].args[0], "0");
        EXPECT_EQ(craters[0].args[1], c.object ? "45" : "42");
        // The exploded rocket is not drawn again.
        field.pool.render(field.device);
        EXPECT_EQ(field.models.at(0)->draws, 0);
    }
}

TEST(RocketFlight, ARocketThatHitsNothingEndsInTheFirstUpdateAfter25Seconds)
{
    Field field;
    field.terrain().height = [](float, float) { return -1.0e6f; };
    launch(field, {}, {0.0f, 0.0f, 1.0f}, kNoObject);
    for (const float time : {1.0f, 24.0f, 25.0f}) {
        field.set_time(time, kFrame);
        field.pool.update();
        field.pool.render(field.device);
    }
    EXPECT_EQ(field.models.at(0)->draws, 3);
    field.set_time(std::nextafter(25.0f, 26.0f), kFrame);
    field.pool.update();
    field.pool.render(field.device);
    EXPECT_EQ(field.models.at(0)->draws, 3);
    EXPECT_TRUE(field.effect_log().spawns.empty());
    EXPECT_EQ(field.terrain().log.count("apply_crater"), 0u);
    EXPECT_EQ(field.terrain().log.count("stamp_block"), 0u);
}

TEST(RocketFlight, AFrameWithoutMovementTestsNothing)
{
    Field field;
    field.script_object_hit(field.make_object(2, kVictim), {}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f);
    launch(field, {}, {0.0f, 0.0f, 1.0f}, kNoObject);
    field.set_time(0.5f, 0.0f);
    field.pool.update();
    EXPECT_EQ(field.objects().log.count("ray_cast"), 0u);
    EXPECT_TRUE(weapon_test::hits(field).empty());
    EXPECT_TRUE(field.effect_log().spawns.empty());
}

}  // namespace
