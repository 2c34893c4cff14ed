// Ballistic shells fly under their acceleration, test each frame's segment,
// run the list of what they hit or their death list, and keep their trail
// for a while after the flight.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Source/InGame/Object/weapons/BallisticProducer.h"
#include "tests/shells/shell_field.h"

namespace {

using Shell = ProjectileClasses::BallisticProducer::BObject;
using shell_test::Field;

constexpr float kFrame = 1.0f / 64.0f;

std::string shell_type(const std::string& attributes)
{
    return "<projectile name=\"shell\"><on_fire><ballistic " + attributes +
           "><on_die><test_probe id=\"die\"/></on_die><object_impact><test_probe id=\"object\"/></object_impact>"
           "<car_impact><test_probe id=\"car\"/></car_impact>"
           "<landscape_impact><test_probe id=\"landscape\"/></landscape_impact></ballistic></on_fire></projectile>";
}

Shell& shell(Field& f, std::size_t index = 0) { return dynamic_cast<Shell&>(*f.projectiles.live_objects().at(index)); }

TEST(Ballistic, AShellFiredStraightUpPeaksAfterATenthOfASecondAndFallsBackToTheGround)
{
    Field f;
    f.load(shell_type("exit_velocity=\"1000\""));
    const ProjectileShot shot{{0, 10, 0}, {0, 1, 0}, {}, kNoObject};
    f.producer("shell")->fire(&shot, nullptr);
    float peak = 0.0f;
    float peak_time = 0.0f;
    while (shell_test::probes().empty() && f.now() < 1.0f) {
        f.frame(kFrame);
        if (shell(f).flying() && shell(f).position().y > peak) {
            peak = shell(f).position().y;
            peak_time = f.now();
        }
    }
    EXPECT_NEAR(peak_time, 1000.0f / 9820.0f, 1.5f * kFrame);
    EXPECT_NEAR(peak, 10.0f + 1000.0f * 1000.0f / (2.0f * 9820.0f), 10.0f);
    ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{"landscape"});
    const auto& landing = shell_test::probes()[0].shot;
    EXPECT_NEAR(landing.position.y, 0.0f, 1e-3f);
    EXPECT_EQ(landing.direction, (qrn::Vector3{0, 1, 0}));
    EXPECT_LT(landing.velocity.y, -900.0f);  // the frame's step over the frame time
    EXPECT_NEAR(f.now(), 2.0f * 1000.0f / 9820.0f, 2.0f * kFrame);
    EXPECT_FALSE(shell(f).flying());
}

TEST(Ballistic, ALifeTimeRunsOnDieAtThePreviousPositionInTheFirstFrameAfterIt)
{
    Field f;
    f.load(shell_type("exit_velocity=\"100\" gravity=\"0\" life_time=\"2\""));
    const ProjectileShot shot{{0, 100, 0}, {1, 0, 0}, {}, 0x0404};
    f.producer("shell")->fire(&shot, nullptr);
    for (int i = 0; i < 8; ++i) f.frame(0.25f);  // up to 2.0: still flying
    EXPECT_TRUE(shell_test::probes().empty());
    EXPECT_TRUE(shell(f).flying());
    f.frame(0.25f);
    ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{"die"});
    const auto& death = shell_test::probes()[0];
    EXPECT_EQ(death.shot.position, (qrn::Vector3{200, 100, 0}));
    EXPECT_EQ(death.shot.direction, (qrn::Vector3{1, 0, 0}));
    EXPECT_EQ(death.shot.velocity, (qrn::Vector3{100, 0, 0}));
    EXPECT_EQ(death.shot.target, 0x0404);
    EXPECT_EQ(death.context.owner, 7);
    EXPECT_FALSE(shell(f).flying());
    // The trail stays for its point lifetime (0.5 s) and the shell goes with it.
    f.frame(0.25f);
    f.frame(0.25f);
    EXPECT_EQ(f.projectiles.live_objects().size(), 1u);
    f.frame(0.25f);
    EXPECT_TRUE(f.projectiles.live_objects().empty());
    EXPECT_EQ(shell_test::probes().size(), 1u);
}

TEST(Ballistic, AnObjectHitRunsTheListOfItsKindAndOnlyCarsAndFortPartsAreReported)
{
    struct KindCase {
        std::int32_t kind;
        const char* list;
        bool reported;
    };
    for (const KindCase c : {KindCase{1, "car", true}, KindCase{2, "car", true}, KindCase{3, "object", false},
                             KindCase{4, "object", false}, KindCase{0, "object", false}}) {
        SCOPED_TRACE(c.kind);
        Field f;
        f.load(shell_type("exit_velocity=\"640\" gravity=\"0\" damage=\"25\""));
        f.script_object_hit(f.make_object(c.kind, 0x0606), {5, 100, 0}, {-1, 0, 0}, 0.5f);
        const ProjectileShot shot{{0, 100, 0}, {1, 0, 0}, {}, 0x0505};
        f.producer("shell", 0x0101)->fire(&shot, nullptr);
        f.frame(kFrame);

        ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{c.list});
        const auto& impact = shell_test::probes()[0].shot;
        EXPECT_EQ(impact.position, (qrn::Vector3{5, 100, 0}));
        EXPECT_EQ(impact.direction, (qrn::Vector3{-1, 0, 0}));
        EXPECT_NEAR(impact.velocity.x, 640.0f, 1e-3f);
        EXPECT_EQ(impact.target, 0x0505);
        const auto hits = f.hits();
        ASSERT_EQ(hits.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(hits[0]->shooter, 0x0101);
            EXPECT_EQ(hits[0]->target, 0x0606);
            EXPECT_FLOAT_EQ(hits[0]->damage, 25.0f);
        }
        // The segment of the frame was cast once, from the start along the flight.
        const auto casts = f.objects().log.named("ray_cast");
        ASSERT_EQ(casts.size(), 1u);
        EXPECT_EQ(casts[0].args, (std::vector<std::string>{"(0, 100, 0)", "(1, 0, 0)", "10"}));
        EXPECT_FALSE(shell(f).flying());
        EXPECT_EQ(shell(f).trail().points().back().position, (qrn::Vector3{5, 100, 0}));
    }
}

TEST(Ballistic, TheTrailShowsOnTracerShotsOnlyWhileTheSettingIsOn)
{
    struct TrailCase {
        const char* name;
        bool setting;
        const char* rate;
        std::vector<bool> shown;  // per shell, in firing order
    };
    const TrailCase cases[] = {
        {"every shell by default", true, "", {true, true, true}},
        {"every second shell", true, "tracer_rate=\"2\"", {false, true, false}},
        {"none at rate 0", true, "tracer_rate=\"0\"", {false, false, false}},
        {"none with the setting off", false, "", {false, false, false}},
    };
    for (const TrailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.context.motiontrail = c.setting;
        f.load(shell_type(std::string("exit_velocity=\"10\" gravity=\"0\" ") + c.rate));
        const ProjectileShot shot{{0, 100, 0}, {1, 0, 0}, {}, kNoObject};
        ProjectileProducer* gun = f.producer("shell");
        for (std::size_t i = 0; i < c.shown.size(); ++i) gun->fire(&shot, nullptr);
        for (std::size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(shell(f, i).trail_visible(), c.shown[i]);
        // A shell without a trail goes in the frame its flight ends.
        f.terrain().height = [](float, float) { return 200.0f; };
        f.frame(kFrame);
        std::size_t trails = 0;
        for (bool shown : c.shown) trails += shown;
        EXPECT_EQ(f.projectiles.live_objects().size(), trails);
    }
}

TEST(Ballistic, AFrameWithoutTimeOrMovementCastsNothingAndReportsNothing)
{
    const ProjectileShot shot{{0, 100, 0}, {1, 0, 0}, {}, kNoObject};
    {
        Field f;
        f.load(shell_type("exit_velocity=\"100\" damage=\"5\""));
        f.script_object_hit(f.make_object(2, 0x0606), {0, 100, 0}, {0, 1, 0}, 0.0f);
        f.producer("shell")->fire(&shot, nullptr);
        f.frame(0.0f);
        f.frame(0.0f);
        EXPECT_EQ(f.objects().ray_casts, 0);
        EXPECT_TRUE(shell_test::probes().empty());
        EXPECT_TRUE(f.hits().empty());
        EXPECT_TRUE(shell(f).flying());
        EXPECT_EQ(shell(f).position(), (qrn::Vector3{0, 100, 0}));
    }
    {
        // A shell at rest in a moving frame has no step either.
        Field g;
        g.load(shell_type("gravity=\"0\""));
        g.script_object_hit(g.make_object(2, 0x0606), {0, 100, 0}, {0, 1, 0}, 0.0f);
        g.producer("shell")->fire(&shot, nullptr);
        g.frame(kFrame);
        EXPECT_EQ(g.objects().ray_casts, 0);
        EXPECT_TRUE(g.hits().empty());
    }
    // A death in a frame without time reports the shell's own velocity, not a division by zero.
    Field h;
    h.load(shell_type("exit_velocity=\"100\" gravity=\"0\" life_time=\"1\""));
    h.producer("shell")->fire(&shot, nullptr);
    h.set_time(2.0f, 0.0f);
    h.projectiles.update();
    ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{"die"});
    EXPECT_EQ(shell_test::probes()[0].shot.velocity, (qrn::Vector3{100, 0, 0}));
    EXPECT_EQ(shell_test::probes()[0].shot.direction, (qrn::Vector3{0, 0, 0}));
}

TEST(Ballistic, AHomingShellIsPulledTowardItsTargetAndFallsWhenTheTargetIsGone)
{
    Field f;
    f.load(shell_type("gravity=\"1000\" gravity_target=\"target\""));
    auto target = std::make_unique<shell_test::StandingTarget>(&f.world);
    target->where = {0, 500, 300};
    ProjectileShot shot{{0, 500, 0}, {1, 0, 0}, {}, target->handle()};
    ProjectileProducer* gun = f.producer("shell");
    gun->fire(&shot, nullptr);
    shot.position = target->where;  // a second shell exactly at the target
    gun->fire(&shot, nullptr);
    f.frame(0.125f);
    EXPECT_EQ(shell(f, 0).velocity(), (qrn::Vector3{0, 0, 125}));
    EXPECT_EQ(shell(f, 1).velocity(), (qrn::Vector3{0, 0, 0}));

    target.reset();
    f.frame(0.125f);
    EXPECT_EQ(shell(f, 0).velocity(), (qrn::Vector3{0, -125, 125}));
    EXPECT_EQ(shell(f, 1).velocity(), (qrn::Vector3{0, -125, 0}));
}

TEST(Ballistic, TheModelFacesTheFlightIsDrawnWhileFlyingAndGoesBackWithTheShell)
{
    Field f;
    f.load(shell_type("exit_velocity=\"300\" object=\"graphics\\shells\\mortar\""));
    EXPECT_EQ(f.objects().log.named("create_lod_object"),
              (std::vector<Call>{{"create_lod_object", {"graphics\\shells", "mortar"}}}));
    const ProjectileShot shot{{0, 100, 0}, {0.6f, 0.8f, 0}, {}, kNoObject};
    f.producer("shell")->fire(&shot, nullptr);
    const auto made = f.objects().log.named("create_object");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args, (std::vector<std::string>{"graphics\\shells", "mortar",
                                                      std::to_string(class_id::LODObject3D), "true", "true"}));
    ASSERT_EQ(f.models.size(), 1u);
    shell_test::CountingModel* model = f.models[0];
    for (int i = 0; i < 10; ++i) {
        f.frame(kFrame);
        const qrn::Vector3 facing = -model->world_matrix().row(2);
        const qrn::Vector3 along = qrn::normalized_or_zero(shell(f).velocity());
        EXPECT_NEAR(qrn::dot(facing, along), 1.0f, 1e-5f);
        EXPECT_EQ(model->world_matrix().translation(), shell(f).position());
    }
    f.projectiles.render(f.device);
    EXPECT_EQ(model->draws, 1);
    f.projectiles.kill_all();
    EXPECT_EQ(f.objects().log.named("unregister_object").size(), 1u);
    EXPECT_TRUE(f.objects().created.empty());
}

TEST(Ballistic, AShellWithoutLifeTimeThatHitsNothingStaysUntilTheMapEnds)
{
    Field f;
    f.load(shell_type("exit_velocity=\"1000\" gravity=\"0\""));
    const ProjectileShot shot{{0, 100, 0}, {0, 1, 0}, {}, kNoObject};
    f.producer("shell")->fire(&shot, nullptr);
    for (int i = 0; i < 640; ++i) f.frame(kFrame);
    EXPECT_EQ(f.projectiles.live_objects().size(), 1u);
    EXPECT_TRUE(shell(f).flying());
    EXPECT_NEAR(shell(f).position().y, 10100.0f, 1.0f);
    f.projectiles.kill_all();
    EXPECT_TRUE(f.projectiles.live_objects().empty());
    EXPECT_TRUE(shell_test::probes().empty());
}

}  // namespace
