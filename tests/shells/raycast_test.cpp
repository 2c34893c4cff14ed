// The instant hit: what the ray finds decides the list that runs and the
// report; tracer shots leave recycled trails.

#include <gtest/gtest.h>

#include "Source/InGame/Object/weapons/RayCastProducer.h"
#include "tests/shells/shell_field.h"

namespace {

using shell_test::Field;

constexpr const char* kRayGun =
    "<projectile name=\"ray\"><on_fire><raycast damage=\"12\" range=\"256\" reported_speed=\"3\" "
    "tracer_rate=\"%RATE%\">"
    "<object_impact><test_probe id=\"object\"/></object_impact>"
    "<car_impact><test_probe id=\"car\"/></car_impact>"
    "<landscape_impact><test_probe id=\"landscape\"/></landscape_impact>"
    "<no_impact><test_probe id=\"none\"/></no_impact>"
    "</raycast></on_fire></projectile>";

std::string ray_gun(const std::string& rate)
{
    std::string text = kRayGun;
    if (rate.empty()) {
        text.replace(text.find(" tracer_rate=\"%RATE%\""), 21, "");
    } else {
        text.replace(text.find("%RATE%"), 6, rate);
    }
    return text;
}

ProjectileClasses::RayCastProducer& ray_kind(Field& f)
{
    return dynamic_cast<ProjectileClasses::RayCastProducer&>(*f.projectiles.projectile_type(0)->on_fire().at(0));
}

struct RayCase {
    const char* name;
    const char* rate;          // empty: the default
    int shots;                 // fired in turn
    std::int32_t object_kind;  // -1: the object cast finds nothing
    bool downward;             // toward the ground 128 below, else up into the sky
    std::vector<std::string> lists;
    std::size_t reports;
    std::size_t tracers;  // live after the shots
};

TEST(RayCast, WhatTheRayFindsDecidesTheListTheReportAndTheTracer)
{
    const RayCase cases[] = {
        {"object as far as the ground", "", 1, 3, true, {"object"}, 0, 0},
        {"ground only", "", 1, -1, true, {"landscape"}, 0, 0},
        {"fort part", "", 1, 1, true, {"car"}, 1, 0},
        {"car chassis", "", 1, 2, true, {"car"}, 1, 0},
        {"car wheel", "", 1, 4, true, {"car"}, 1, 0},
        {"building", "", 1, 3, false, {"object"}, 0, 0},
        {"miss at the default rate", "", 3, -1, false, {}, 0, 0},
        {"misses at rate 2", "2", 4, -1, false, {"none", "none"}, 0, 2},
        {"hits at rate 2", "2", 2, 3, true, {"object", "object"}, 0, 1},
        {"every shot at rate 1", "1", 2, -1, true, {"landscape", "landscape"}, 0, 2},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.load(ray_gun(c.rate));
        const ObjectHandle owner_of_object = 0x0203;
        if (c.object_kind >= 0)
            f.script_object_hit(f.make_object(c.object_kind, owner_of_object), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                0.5f);
        ProjectileProducer* gun = f.producer("ray");
        const ProjectileShot shot{{0.0f, 128.0f, 0.0f}, {0.0f, c.downward ? -1.0f : 1.0f, 0.0f}, {}, 0x0501};
        for (int i = 0; i < c.shots; ++i) gun->fire(&shot, nullptr);

        EXPECT_EQ(shell_test::probe_ids(), c.lists);
        ASSERT_EQ(f.hits().size(), c.reports);
        for (const RangedHitMessage* hit : f.hits()) {
            EXPECT_EQ(hit->shooter, 7);
            EXPECT_EQ(hit->target, owner_of_object);
            EXPECT_FLOAT_EQ(hit->damage, 12.0f);
            EXPECT_EQ(hit->hit_kind, 3);
        }
        EXPECT_EQ(f.projectiles.live_objects().size(), c.tracers);
    }
}

TEST(RayCast, AnImpactShotCarriesTheHitPointNormalReportedSpeedAndTheShotsTarget)
{
    Field f;
    f.load(ray_gun(""));
    f.script_object_hit(f.make_object(2, 0x0203), {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, 0.25f);
    const ProjectileShot shot{{0.0f, 128.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {5.0f, 5.0f, 5.0f}, 0x0501};
    f.producer("ray")->fire(&shot, nullptr);
    ASSERT_EQ(shell_test::probes().size(), 1u);
    const auto& probe = shell_test::probes()[0];
    EXPECT_EQ(probe.shot.position, (qrn::Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(probe.shot.direction, (qrn::Vector3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(probe.shot.velocity, (qrn::Vector3{0.0f, -3.0f, 0.0f}));
    EXPECT_EQ(probe.shot.target, 0x0501);
    EXPECT_EQ(probe.context.owner, 7);
    EXPECT_EQ(probe.context.shot_number, 1u);
}

TEST(RayCast, AMissedTracerShotRunsNoImpactAtItsOwnPositionAndDrawsTheWholeRange)
{
    Field f;
    f.load(ray_gun("2"));
    const ProjectileShot shot{{10.0f, 128.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, kNoObject};
    ProjectileProducer* gun = f.producer("ray");
    gun->fire(&shot, nullptr);
    gun->fire(&shot, nullptr);
    ASSERT_EQ(shell_test::probes().size(), 1u);
    EXPECT_EQ(shell_test::probes()[0].shot.position, shot.position);
    EXPECT_EQ(shell_test::probes()[0].shot.direction, shot.direction);
    EXPECT_EQ(shell_test::probes()[0].context.shot_number, 2u);
    auto& tracer = dynamic_cast<ProjectileClasses::RayCastProducer::BObject&>(*f.projectiles.live_objects().at(0));
    ASSERT_EQ(tracer.trail.points().size(), 2u);
    EXPECT_EQ(tracer.trail.points()[0].position, shot.position);
    EXPECT_EQ(tracer.trail.points()[1].position, (qrn::Vector3{10.0f, 384.0f, 0.0f}));
}

TEST(RayCast, ATracerLivesForItsTimeAndIsThenReusedByTheNextTracerShot)
{
    Field f;
    f.load(
        "<projectile name=\"ray\"><on_fire><raycast tracer_rate=\"1\" tracer_time=\"0.5\" tracer_width=\"9\""
        " tracer_color=\"123456\"/></on_fire></projectile>");
    auto& kind = ray_kind(f);
    EXPECT_EQ(kind.tracer_color, 0xFF123456u);
    const ProjectileShot shot{{0.0f, 128.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {}, kNoObject};
    ProjectileProducer* gun = f.producer("ray");
    f.set_time(1.0f, 0.0f);
    gun->fire(&shot, nullptr);
    ASSERT_EQ(f.projectiles.live_objects().size(), 1u);
    auto* first = f.projectiles.live_objects()[0];
    EXPECT_FLOAT_EQ(dynamic_cast<ProjectileClasses::RayCastProducer::BObject&>(*first).trail.width, 9.0f);

    f.frame(0.4f);  // 1.4: still shown
    EXPECT_EQ(f.projectiles.live_objects().size(), 1u);
    f.frame(0.1f);  // 1.5: its time is up
    EXPECT_TRUE(f.projectiles.live_objects().empty());
    EXPECT_EQ(kind.tracers_free(), 1u);

    gun->fire(&shot, nullptr);
    gun->fire(&shot, nullptr);
    ASSERT_EQ(f.projectiles.live_objects().size(), 2u);
    EXPECT_EQ(f.projectiles.live_objects()[0], first);
    EXPECT_EQ(kind.tracers_made(), 2u);
    EXPECT_EQ(kind.tracers_free(), 0u);
    f.projectiles.kill_all();
    EXPECT_EQ(kind.tracers_free(), 2u);
}

TEST(RayCast, TheKindIsFiledUnderItsKeywordWithTheDefaultsOfAnEmptyElement)
{
    Field f;
    f.load("<projectile name=\"ray\"><on_fire><raycast/></on_fire></projectile>");
    auto& kind = ray_kind(f);
    EXPECT_FLOAT_EQ(kind.damage, 0.0f);
    EXPECT_FLOAT_EQ(kind.range, 1000.0f);
    EXPECT_FLOAT_EQ(kind.reported_speed, 1.0f);
    EXPECT_EQ(kind.tracer_rate, 0);
    EXPECT_FLOAT_EQ(kind.tracer_width, 5.0f);
    EXPECT_FLOAT_EQ(kind.tracer_time, 0.125f);
    EXPECT_EQ(kind.tracer_color, 0xFF808080u);
}

}  // namespace
