// Explosions damage the living targets around them with a linear fall-off,
// optionally inside a cone; craters are dug only close to the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/shells/shell_field.h"

namespace {

using shell_test::Field;
using shell_test::StandingTarget;

constexpr float kPi = 3.14159265358979f;

// A target at `distance` from the origin, `degrees` around y from +x.
qrn::Vector3 around(float distance, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return {distance * std::cos(a), 0.0f, distance * std::sin(a)};
}

struct BlastCase {
    const char* name;
    const char* attributes;
    std::vector<qrn::Vector3> targets;  // found by the search in this order
    std::vector<float> damage;          // per target; a negative value: no hit
};

TEST(RangeDamage, DamageFallsOffWithDistanceAndStaysInsideTheRadiusAndTheCone)
{
    const BlastCase cases[] = {
        {"range 0 does nothing", "range=\"0\" damage_max=\"80\" damage_min=\"80\"", {{0, 0, 0}}, {-1}},
        {"negative range finds nothing", "range=\"-10\" damage_max=\"80\"", {{0, 0, 0}}, {-1}},
        {"centre, half radius, radius",
         "range=\"100\" damage_max=\"80\" damage_min=\"20\"",
         {{0, 0, 0}, {50, 0, 0}, {0, 100, 0}, {0, 0, 99}},
         {80, 50, -1, 20.6f}},
        {"a 45 degree cone",
         "range=\"100\" damage_max=\"10\" damage_min=\"10\" min_angle=\"0\" max_angle=\"45\"",
         {around(50, 0), around(50, 30), around(50, 44.9f), around(50, 46), around(50, -90), around(50, 180)},
         {10, 10, 10, -1, -1, -1}},
        {"a shell between 30 and 60 degrees",
         "range=\"100\" damage_max=\"10\" min_angle=\"30\" max_angle=\"60\"",
         {around(50, 0), around(50, 45), around(50, 90)},
         {-1, 5, -1}},
        {"no angles: every direction",
         "range=\"100\" damage_max=\"10\" damage_min=\"10\"",
         {around(50, 0), around(50, 90), around(50, 180)},
         {10, 10, 10}},
        {"unreadable angles: 0 and 180 degrees",
         "range=\"100\" damage_max=\"10\" damage_min=\"10\" min_angle=\"x\""
         " max_angle=\"y\"",
         {around(50, 0), around(50, 180)},
         {10, 10}},
    };
    for (const BlastCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.load(std::string("<projectile name=\"boom\"><on_fire><range_damage ") + c.attributes +
               "/></on_fire></projectile>");
        std::vector<std::unique_ptr<StandingTarget>> targets;
        for (const qrn::Vector3& at : c.targets) {
            targets.push_back(std::make_unique<StandingTarget>(&f.world));
            targets.back()->where = at;
            f.objects().radius_targets.push_back(targets.back()->handle());
        }
        const ProjectileShot shot{{0, 0, 0}, {1, 0, 0}, {}, kNoObject};
        f.producer("boom", 0x0909)->fire(&shot, nullptr);

        std::vector<float> taken(c.targets.size(), -1.0f);
        for (const RangedHitMessage* hit : f.hits()) {
            EXPECT_EQ(hit->shooter, 0x0909);
            EXPECT_EQ(hit->hit_kind, 3);
            for (std::size_t i = 0; i < targets.size(); ++i)
                if (targets[i]->handle() == hit->target) taken[i] = hit->damage;
        }
        EXPECT_EQ(f.hits().size(), static_cast<std::size_t>(std::count_if(c.damage.begin(), c.damage.end(),
                                                                          [](float d) { return d >= 0.0f; })));
        for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_NEAR(taken[i], c.damage[i], 1e-3f) << "target " << i;
    }
}

TEST(RangeDamage, DeadAndVanishedTargetsAreSkippedAndOnly128AreDamaged)
{
    Field f;
    f.load(
        "<projectile name=\"boom\"><on_fire><range_damage range=\"100\" damage_max=\"5\" damage_min=\"5\"/>"
        "</on_fire></projectile>");
    std::vector<std::unique_ptr<StandingTarget>> targets;
    for (int i = 0; i < 131; ++i) {
        targets.push_back(std::make_unique<StandingTarget>(&f.world));
        targets.back()->where = {1.0f, 0.0f, 0.0f};
        f.objects().radius_targets.push_back(targets.back()->handle());
    }
    targets[0]->health = 0.0f;
    const ObjectHandle gone = targets[1]->handle();
    targets[1].reset();
    const ProjectileShot shot{{0, 0, 0}, {1, 0, 0}, {}, kNoObject};
    f.producer("boom")->fire(&shot, nullptr);

    const auto hits = f.hits();
    ASSERT_EQ(hits.size(), 126u);  // the first 128 found, less the dead and the vanished
    EXPECT_EQ(hits.front()->target, targets[2]->handle());
    EXPECT_EQ(hits.back()->target, targets[127]->handle());
    for (const RangedHitMessage* hit : hits) EXPECT_NE(hit->target, gone);
    const auto searches = f.objects().log.named("find_targets_in_radius");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].args.back(), "128");
}

TEST(Crater, IsDugOnlyBelowItsHeightLimitWithItsBlockLoadedForTheMap)
{
    struct CraterCase {
        const char* name;
        const char* attributes;
        float height;  // of the shot above the flat ground at 40
        bool dug;
        const char* block;
    };
    const CraterCase cases[] = {
        {"300 above with the default limit", "", 300.0f, false, "boom0"},
        {"200 above with the default limit", "", 200.0f, true, "boom0"},
        {"exactly at the limit", "", 250.0f, false, "boom0"},
        {"below the ground", "", -10.0f, true, "boom0"},
        {"a higher limit and its own block", "height_limit=\"400\" type=\"pit\"", 300.0f, true, "pit"},
    };
    for (const CraterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.terrain().height = [](float, float) { return 40.0f; };
        f.load(std::string("<projectile name=\"dig\"><on_fire><crater ") + c.attributes + "/></on_fire></projectile>");
        auto& log = f.terrain().log;
        EXPECT_EQ(log.named("load_block"), (std::vector<Call>{{"load_block", {"testmap", c.block}}}));
        const ProjectileShot shot{{100.0f, 40.0f + c.height, -200.0f}, {0, -1, 0}, {}, kNoObject};
        f.producer("dig")->fire(&shot, nullptr);
        if (c.dug) {
            EXPECT_EQ(log.named("stamp_block"),
                      (std::vector<Call>{{"stamp_block", {c.block, "100", "-200", "true", "false", "false", "true"}}}));
            const auto craters = log.named("apply_crater");
            ASSERT_EQ(craters.size(), 1u);
            EXPECT_EQ(craters[0].args[0], "100");
            EXPECT_EQ(craters[0].args[2], "-200");
            EXPECT_EQ(craters[0].args[3], "5000");
        } else {
            EXPECT_EQ(log.count("stamp_block"), 0u);
            EXPECT_EQ(log.count("apply_crater"), 0u);
        }
    }
}

}  // namespace
