// The pickup manager while the game runs offline: spawn points refilling,
// cars taking pickups through the router and the rule book, expiry, and
// removal by flagged area boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "tests/pickups/pickup_field.h"

namespace {

using pickup_test::Field;

constexpr int kSpawnEffect = 10;
constexpr int kRemoveEffect = 11;
constexpr int kTakeEffect = 12;

// "health" (type 0): 50 health, effects on spawn, take and removal; life
// time and allow_ai as given.
std::string health_kind(const std::string& extra = "")
{
    return R"(<pickup name="health" object="packs\health" )" + extra +
           R"(><on_pickup><life ammount="50"/><play_effect effect="taken"/></on_pickup>)"
           R"(<on_spawn><play_effect effect="spawned"/></on_spawn><on_remove><play_effect effect="removed"/></on_remove></pickup>)";
}

struct Match {
    Field f;
    explicit Match(const std::string& kind = health_kind())
    {
        auto& ids = f.fake_effect_log().ids;
        ids["spawned"] = kSpawnEffect;
        ids["removed"] = kRemoveEffect;
        ids["taken"] = kTakeEffect;
        f.load(kind);
    }
    std::size_t effects(int id)
    {
        const auto& spawns = f.fake_effect_log().spawns;
        return static_cast<std::size_t>(
            std::count_if(spawns.begin(), spawns.end(), [id](const auto& spawn) { return spawn.id == id; }));
    }
    void point(const std::string& respawn_rate)
    {
        f.pickups->make_spawnpoint({0.0f, 100.0f, 0.0f},
                                   R"(<pickup><spawn type="health" respawn_rate=")" + respawn_rate + R"("/></pickup>)",
                                   "point");
    }
};

const qrn::Vector3 kAtPoint{0.0f, 100.0f, 0.0f};
const qrn::Vector3 kFarAway{5000.0f, 100.0f, 5000.0f};

struct RunCase {
    const char* what;
    std::function<void(Match&)> run;
};

TEST(PickUpRun, PickupsAppearAreTakenExpireAndRespawn)
{
    const RunCase cases[] = {
        {"a point refills in the first update at or after its respawn time",
         [](Match& r) {
             r.point("20");
             FakeDriver& car = r.f.add_driver(kFarAway, 40.0f);
             r.f.frame(0.0f);
             ASSERT_EQ(r.f.live().size(), 1u);
             EXPECT_EQ(r.effects(kSpawnEffect), 1u);
             fake_driver::state(car).position = kAtPoint;
             r.f.frame(100.0f);
             EXPECT_TRUE(r.f.live().empty());
             EXPECT_FLOAT_EQ(car.health, 90.0f);
             EXPECT_EQ(r.f.state().spawn_points[0]->removed_time, 100.0f);
             fake_driver::state(car).position = kFarAway;
             r.f.frame(119.9f);
             EXPECT_TRUE(r.f.live().empty());
             r.f.frame(120.0f);
             EXPECT_EQ(r.f.live().size(), 1u);
             EXPECT_EQ(r.f.messages.spawned.size(), 2u);
             EXPECT_EQ(r.f.messages.spawned[1].origin, r.f.state().spawn_points[0]->id);
             EXPECT_TRUE(r.f.state().spawn_points[0]->occupied);
         }},
        {"respawn rate 0 spawns once and the point goes",
         [](Match& r) {
             r.point("0");
             r.point("-1");
             FakeDriver& car = r.f.add_driver(kFarAway, 40.0f);
             r.f.frame(0.0f);
             EXPECT_TRUE(r.f.state().spawn_points.empty());
             ASSERT_EQ(r.f.live().size(), 2u);
             fake_driver::state(car).position = kAtPoint;
             r.f.frame(1.0f);
             EXPECT_TRUE(r.f.live().empty());
             for (float t = 2.0f; t < 100.0f; t += 10.0f) r.f.frame(t);
             EXPECT_TRUE(r.f.live().empty());
             EXPECT_EQ(r.f.messages.spawned.size(), 2u);
         }},
        {"two cars touching in one frame both get it and it goes once",
         [](Match& r) {
             r.point("20");
             r.f.frame(0.0f);
             FakeDriver& a = r.f.add_driver(kAtPoint, 10.0f);
             FakeDriver& b = r.f.add_driver({30.0f, 100.0f, 0.0f}, 20.0f);
             r.f.frame(1.0f);
             EXPECT_FLOAT_EQ(a.health, 60.0f);
             EXPECT_FLOAT_EQ(b.health, 70.0f);
             EXPECT_EQ(r.f.messages.taken.size(), 2u);
             EXPECT_EQ(r.effects(kTakeEffect), 2u);
             EXPECT_EQ(r.f.messages.removed.size(), 1u);
             EXPECT_EQ(r.f.messages.removed[0].flag, 0);
             EXPECT_EQ(r.effects(kRemoveEffect), 0u);
             EXPECT_TRUE(r.f.live().empty());
         }},
        {"a computer car leaves a pickup without allow_ai; the player's car takes it",
         [](Match& r) {
             r.point("20");
             r.f.frame(0.0f);
             FakeAIDriver& ai = r.f.add_driver<FakeAIDriver>(kAtPoint, 10.0f);
             r.f.frame(1.0f);
             EXPECT_FLOAT_EQ(ai.health, 10.0f);
             EXPECT_EQ(r.f.live().size(), 1u);
             pickup_test::PlayerDriver& player = r.f.add_driver<pickup_test::PlayerDriver>(kAtPoint, 10.0f);
             r.f.frame(2.0f);
             EXPECT_FLOAT_EQ(ai.health, 10.0f);
             EXPECT_FLOAT_EQ(player.health, 60.0f);
             EXPECT_TRUE(r.f.live().empty());
         }},
        {"a car at full health leaves a health pack lying",
         [](Match& r) {
             r.point("20");
             r.f.frame(0.0f);
             r.f.add_driver(kAtPoint, 100.0f);
             r.f.frame(1.0f);
             EXPECT_EQ(r.f.live().size(), 1u);
             EXPECT_TRUE(r.f.messages.taken.empty());
         }},
        {"a removal of a pickup that is gone changes nothing",
         [](Match& r) {
             r.point("20");
             r.f.frame(0.0f);
             RemovePickUpMessage stale(0.0f, 4711, true);
             r.f.pickups->on_remove_pickup(stale);
             EXPECT_EQ(r.f.live().size(), 1u);
             EXPECT_EQ(r.effects(kRemoveEffect), 0u);
         }},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        Match r;
        c.run(r);
    }
}

TEST(PickUpRun, AKindsLifeTimeRemovesAnUntakenPickupWithItsRemovalScript)
{
    {
        Match r(health_kind(R"(life_time="30")"));
        r.f.set_time(10.0f);
        PickUp* pack = r.f.spawn(0, kAtPoint);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->die_time, 40.0f);
        r.f.frame(40.0f);
        EXPECT_EQ(r.f.live().size(), 1u);
        r.f.frame(40.01f);
        EXPECT_TRUE(r.f.live().empty());
        ASSERT_EQ(r.f.messages.removed.size(), 1u);
        EXPECT_EQ(r.f.messages.removed[0].flag, 1);
        EXPECT_EQ(r.effects(kRemoveEffect), 1u);
    }
    {
        Match r(health_kind(R"(life_time="30")"));
        r.f.set_time(10.0f);
        ASSERT_NE(r.f.spawn(0, kAtPoint), nullptr);
        r.f.add_driver(kAtPoint, 10.0f);
        r.f.frame(20.0f);
        EXPECT_TRUE(r.f.live().empty());
        for (float t = 30.0f; t < 60.0f; t += 5.0f) r.f.frame(t);
        EXPECT_EQ(r.f.messages.removed.size(), 1u);
        EXPECT_EQ(r.effects(kRemoveEffect), 0u);
    }
}

TEST(PickUpRun, ATakenPickupStaysFrozenAndTriggersNothingUntilItsRemoval)
{
    Match r;
    PickUp* pack = r.f.spawn(0, kAtPoint);
    ASSERT_NE(pack, nullptr);
    FakeDriver& car = r.f.add_driver(kAtPoint, 10.0f);
    r.f.set_time(1.0f);
    r.f.pickups->update();  // taken; the router has not delivered yet
    EXPECT_FALSE(pack->active);
    EXPECT_TRUE(pack->removal_sent);
    const qrn::Vector3 where = pack->position();
    pack->step(0.5f);
    pack->update_transforms();
    EXPECT_EQ(pack->position().y, where.y);
    r.f.objects().areaboxes_here = {"pit"};
    r.f.objects().areabox_flags["pit"] = true;
    pack->update_transforms();
    r.f.set_time(2.0f);
    r.f.pickups->update();
    r.f.router.flush();
    EXPECT_EQ(r.f.messages.taken.size(), 1u);
    EXPECT_EQ(r.f.messages.removed.size(), 1u);
    EXPECT_FLOAT_EQ(car.health, 60.0f);
    EXPECT_TRUE(r.f.live().empty());
}

TEST(PickUpRun, AFlaggedAreaBoxRemovesAPickupWithItsRemovalScriptAClearOneKeepsIt)
{
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "flagged" : "clear");
        Match r;
        PickUp* pack = r.f.spawn(0, kAtPoint);
        ASSERT_NE(pack, nullptr);
        r.f.objects().areaboxes_here = {"lake", "pit"};
        r.f.objects().areabox_flags["pit"] = flagged;
        pack->update_transforms();
        pack->update_transforms();  // a second request before delivery finds it gone
        r.f.router.flush();
        EXPECT_EQ(r.f.live().size(), flagged ? 0u : 1u);
        EXPECT_EQ(r.effects(kRemoveEffect), flagged ? 1u : 0u);
        EXPECT_EQ(r.f.messages.removed.size(), flagged ? 2u : 0u);
    }
}

TEST(PickUpRun, ADroppedPickupIsRaisedAboveTheGroundAndRunsItsDropScript)
{
    Match r(R"(<pickup name="crate" object="crate"><on_pickup><life ammount="5"/></on_pickup>)"
          R"(<on_spawn><play_effect effect="spawned"/></on_spawn><on_respawn><play_effect effect="removed"/></on_respawn></pickup>)");
    r.f.terrain().height = [](float, float) { return 35.0f; };
    const qrn::Vector3 at{10.0f, 50.0f, 10.0f};
    const qrn::Vector3 velocity{0.0f, 300.0f, 0.0f};
    r.f.pickups->spawn_pickup(0, true, &at, &velocity, &velocity, -1);
    r.f.router.flush();
    ASSERT_EQ(r.f.messages.spawned.size(), 1u);
    EXPECT_EQ(r.f.messages.spawned[0].position.y, 135.0f);
    EXPECT_EQ(r.f.messages.spawned[0].origin, -1);
    EXPECT_EQ(r.f.messages.spawned[0].pickup_id, 1);
    ASSERT_EQ(r.f.live().size(), 1u);
    EXPECT_EQ(r.f.live()[0]->body()->get_velocity().y, 300.0);
    EXPECT_EQ(r.effects(kRemoveEffect), 1u);  // its on_respawn
    EXPECT_EQ(r.effects(kSpawnEffect), 0u);
    // Unknown kinds ask for nothing.
    r.f.pickups->spawn_pickup(7, false, &at, nullptr, nullptr, -1);
    r.f.pickups->spawn_pickup(-1, false, &at, nullptr, nullptr, -1);
    r.f.router.flush();
    EXPECT_EQ(r.f.messages.spawned.size(), 1u);
}

TEST(PickUpRun, ASpawnMessageWithAValueThatIsNotFiniteMakesNoPickup)
{
    Match r;
    for (int field = 0; field < 3; ++field) {
        SpawnPickUpMessage message;
        message.type_index = 0;
        message.pickup_id = 77 + field;
        qrn::Vector3& bad = field == 0 ? message.position : field == 1 ? message.velocity : message.impulse;
        bad.y = std::numeric_limits<float>::quiet_NaN();
        r.f.pickups->on_spawn_pickup(message);
    }
    EXPECT_TRUE(r.f.live().empty());
    EXPECT_TRUE(r.f.objects().created.empty());
}

}  // namespace
