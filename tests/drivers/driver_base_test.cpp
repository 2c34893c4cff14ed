// The driver base: its car and radar entry, the track ring, flip recovery,
// death by height and gib boxes, area boxes with their script and server
// calls, target selection, death with its pickups, and a car that fails to load.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Multiplayer/Server.h"
#include "tests/context/context_support.h"
#include "tests/drivers/driver_support.h"
#include "tests/fakes/Multiplayer/FakeServer.h"

namespace {

using driver_test::DriverWorld;
using driver_test::put;
using driver_test::state;

TEST(DriverBase, OwnsItsCarAndAttachesFiveRadarObjectsToItsEntry)
{
    DriverWorld w;
    auto driver = w.driver();
    ASSERT_NE(driver->car(), nullptr);
    const auto& entries = w.radar().entries;
    ASSERT_EQ(entries.count(driver.get()), 1u);
    const auto& entry = entries.at(driver.get());
    EXPECT_EQ(entry.color.r, 1.0f);
    EXPECT_EQ(entry.color.b, 0.0f);
    ASSERT_EQ(entry.objects.size(), 5u);
    EXPECT_EQ(entry.objects[0], driver->radar_blip());
    EXPECT_EQ(entry.objects[2], driver->radar_health_bar());
    EXPECT_EQ(entry.objects[4], driver->radar_arrow());
    EXPECT_FALSE(fake_interface::state(*driver->radar_distance()).visible);
    EXPECT_FALSE(fake_interface::state(*driver->radar_arrow()).visible);
    EXPECT_TRUE(fake_interface::state(*driver->radar_health_bar()).visible);
    EXPECT_EQ(fake_interface::state(*driver->radar_health_bar()).opacity, 0.0f);
    EXPECT_EQ(driver->order_word(), -1);
    EXPECT_EQ(driver->target(), -1);
    for (const auto& point : driver->track_ring) EXPECT_EQ(point.time, -1.0f);

    driver.reset();
    EXPECT_TRUE(w.radar().entries.empty());
    EXPECT_TRUE(w.objects().created.empty()) << "the car's objects leave with it";
}

TEST(DriverBase, ACarThatFailsToLoadFailsTheDriverAndLeavesNoObjectBehind)
{
    DriverWorld w;
    car_test::Profile refused = car_test::drivable_profile();
    refused.set("properties", "chassis_mass", 0);
    w.add_profile("tank", refused);
    for (const char* car : {"tank", "missing"}) {
        try {
            w.driver("joe", car);
            ADD_FAILURE() << car << " loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(car), std::string::npos) << error.what();
        }
        EXPECT_TRUE(w.objects().created.empty()) << car;
        EXPECT_TRUE(w.radar().entries.empty()) << car;
    }
    auto driver = w.driver();
    EXPECT_FALSE(w.objects().created.empty()) << "a driver made afterwards has its car";
}

TEST(DriverBase, TrackRingAppendsFarPointsAndPointsOffTheLastLine)
{
    DriverWorld w;
    auto driver = w.driver();
    put(*driver, {0, 500, 0});
    driver->reset_track();
    const struct {
        float x, z;
        int index;  // track_index after the update
    } steps[] = {
        {2000, 0, 0},      // 2000 away, on no line: nothing
        {3001, 0, 1},      // beyond 3000: appended
        {5000, 0, 1},      // 1999 along the line
        {6002, 0, 2},      // beyond 3000 again
        {6602, 250, 2},    // 650 away: too near
        {6652, 300, 3},    // 707 away and 300 off the line
        {6652 + 500, 360, 3},  // 503 away: too near
    };
    float t = 1.0f;
    for (const auto& s : steps) {
        w.at(t += 0.5f);
        put(*driver, {s.x, 500, s.z});
        driver->update();
        EXPECT_EQ(driver->track_index, s.index) << s.x << ", " << s.z;
        const auto& newest = driver->track_ring[static_cast<std::size_t>(driver->track_index)];
        if (s.index > 0 && newest.time == t) {
            EXPECT_EQ(newest.x, s.x);
            EXPECT_EQ(newest.z, s.z);
        }
    }
    EXPECT_EQ(driver->track_point(-1), &driver->track_ring[63]);
    EXPECT_EQ(driver->track_point(65), &driver->track_ring[1]);

    // 20 s later every point is the car's position.
    w.at(t + 20.0f);
    driver->update();
    for (const auto& point : driver->track_ring) {
        EXPECT_EQ(point.x, 6652.0f + 500.0f);
        EXPECT_EQ(point.time, t + 20.0f);
    }
}

TEST(DriverBase, ACarOnItsRoofIsTurnedBackOnlyWhenSlowAndAfterTwoSeconds)
{
    DriverWorld w;
    auto driver = w.driver();
    Car& car = *driver->car();
    qrn::Matrix roof;
    roof.m[1][1] = -1.0f;
    roof.m[2][2] = -1.0f;
    const struct {
        float t, speed;
        bool flipped;
    } passes[] = {
        {1.0f, 250.0f, false},  // not yet 2 s
        {2.5f, 250.0f, false},  // 2 s, but too fast; the wait starts again
        {3.0f, 150.0f, false},
        {4.4f, 150.0f, false},
        {4.6f, 150.0f, true},
        {5.0f, 150.0f, false},
        {6.7f, 150.0f, true},  // again 2 s later
    };
    for (const auto& p : passes) {
        car.set_orientation(roof);
        car.set_angular_velocity({});
        car.world_velocity = {p.speed, 0.0f, 0.0f};
        ASSERT_LT(car.transform().m[2][1], 0.2f);
        w.at(p.t);
        driver->update();
        const bool turned = car.get_angular_velocity().x != 0.0 || car.get_angular_velocity().z != 0.0 ||
                            car.get_angular_velocity().y != 0.0;
        EXPECT_EQ(turned, p.flipped) << "t " << p.t;
    }
}

TEST(DriverBase, ACarTooHighOrInAGibBoxSendsADeathInEveryPass)
{
    DriverWorld w;
    auto driver = w.driver();
    const struct {
        float height;
        std::vector<std::string> boxes;
        std::size_t deaths;  // after three passes
    } cases[] = {
        {20000.5f, {}, 3}, {19999.0f, {}, 0}, {-5000.5f, {}, 3}, {100.0f, {"pit"}, 1}, {100.0f, {"field"}, 0},
    };
    w.objects().areabox_flags["pit"] = true;
    for (const auto& c : cases) {
        w.sent().sent.clear();
        w.objects().areaboxes_here = c.boxes;
        for (int pass = 0; pass < 3; ++pass) {
            put(*driver, {0, c.height, 0});
            driver->update();
        }
        EXPECT_EQ(w.sent().sent.size(), c.deaths) << c.height;
        for (const auto& message : w.sent().sent) {
            const auto* death = dynamic_cast<const DeathMessage*>(message.get());
            ASSERT_NE(death, nullptr);
            EXPECT_EQ(death->victim, driver->handle());
            EXPECT_EQ(death->killer, -1);
            EXPECT_EQ(death->hit_kind, 2);
        }
        w.objects().areaboxes_here.clear();
        driver->update();
    }
}

TEST(DriverBase, AreaBoxesCallTheMapScriptAndTheHostOnEnteringAndLeaving)
{
    DriverWorld w;
    context_test::ScriptLog log;
    test_world::state(w.world.playfield()).map_script = context_test::load_script(R"(
        import Log;
        enter_area(driver, area) { Log.add("enter", driver, area); }
        leave_area(driver, area) { Log.add("leave", driver, area); }
    )",
                                                                                  {&log});
    Server server;
    auto driver = w.driver();
    const std::vector<std::vector<std::string>> passes = {{"a", "b"}, {"b", "a"}, {"b"}, {}};
    for (const auto& boxes : passes) {
        w.objects().areaboxes_here = boxes;
        driver->update();
    }
    EXPECT_EQ(log.entries, (std::vector<std::string>{"enter joe a", "enter joe b", "leave joe a", "leave joe b"}));
    EXPECT_EQ(fake(server).log.names(), (std::vector<std::string>{"callEnter", "callEnter", "callLeave", "callLeave"}));
    EXPECT_EQ(fake(server).log.calls()[0].args, (std::vector<std::string>{"7", "a"}));
    EXPECT_TRUE(driver->current_areas.empty());

    // A script without the functions is not called; a driver dying in a box leaves it on the host.
    test_world::state(w.world.playfield()).map_script = context_test::load_script("f() { }", {});
    w.objects().areaboxes_here = {"c"};
    driver->update();
    driver->die();
    EXPECT_EQ(fake(server).log.named("callLeave").back().args, (std::vector<std::string>{"7", "c"}));
}

TEST(DriverBase, SelectNextTargetCyclesThroughTheEnemiesAhead)
{
    DriverWorld w;
    auto driver = w.driver();
    driver->set_clan(w.clan("Hitech Clan"));
    AimTarget friendly(&w.world, w.clan("Hitech Clan"));
    AimTarget first(&w.world, w.clan("Bikers Clan"));
    AimTarget second(&w.world, w.clan("Military Clan"));
    w.objects().cone_targets = {friendly.handle(), first.handle(), second.handle()};
    const struct {
        ObjectHandle current, chosen;
    } cases[] = {{-1, first.handle()}, {first.handle(), second.handle()}, {second.handle(), first.handle()}};
    for (const auto& c : cases) {
        driver->target_handle = c.current;
        driver->select_next_target();
        EXPECT_EQ(driver->target(), c.chosen) << "from " << c.current;
    }
    w.objects().cone_targets = {friendly.handle()};
    driver->select_next_target();
    EXPECT_EQ(driver->target(), -1);
}

TEST(DriverBase, DieExplodesTheCarOnceAndDropsTheCarriedPickups)
{
    DriverWorld w;
    auto driver = w.driver();
    put(*driver, {1000, 500, 2000});
    driver->carried_pickups = {4, 2};
    driver->die();
    driver->die();
    const auto spawns = fake_arms::state(w.pickups).log.named("spawn_pickup");
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].args[0], "4");
    EXPECT_EQ(spawns[1].args[0], "2");
    EXPECT_EQ(fake_effects::state(w.effects).log.count("spawn_effect"), 1u) << "the car_gib effect, once";
}

TEST(DriverBase, AHitShowsTheHealthBarWhichHidesTenSecondsLater)
{
    DriverWorld w;
    auto driver = w.driver();
    auto& bar = fake_interface::state(*driver->radar_health_bar());
    w.at(5.0f);
    driver->show_hit();
    driver->show_hit();
    EXPECT_TRUE(driver->health_bar_shown);
    EXPECT_EQ(bar.log.count("fade_in"), 1u);
    w.at(15.0f);
    driver->update();
    EXPECT_TRUE(driver->health_bar_shown);
    w.at(15.1f);
    driver->update();
    EXPECT_FALSE(driver->health_bar_shown);
    EXPECT_EQ(bar.log.count("fade_out"), 1u);

    // Dying: the bar follows the health, and every radar object fades out once.
    driver->set_health(25.0f);
    driver->update_radar();
    driver->update_radar();
    EXPECT_EQ(bar.health, 0.25f);
    EXPECT_EQ(fake_interface::state(*driver->radar_blip()).log.count("fade_out"), 1u);
    EXPECT_EQ(bar.log.count("fade_out"), 2u);
}

TEST(DriverClassIds, EachDriverAnswersItsOwnIdAndItsBases)
{
    const std::uint32_t ids[] = {class_id::Damageble, class_id::Target, class_id::CarController, class_id::TeamMember,
                                 class_id::InteractiveController, class_id::NetworkController, class_id::AimTarget,
                                 class_id::AIController};
    DriverWorld w;
    auto base = w.driver();
    AimTarget aim(&w.world, nullptr);
    const struct {
        const Target* object;
        std::vector<std::uint32_t> answers;
    } cases[] = {
        {base.get(), {class_id::Damageble, class_id::Target, class_id::CarController}},
        {&aim, {class_id::Damageble, class_id::Target, class_id::AimTarget}},
    };
    for (const auto& c : cases)
        for (std::uint32_t id : ids) {
            const bool expected = std::find(c.answers.begin(), c.answers.end(), id) != c.answers.end();
            EXPECT_EQ(c.object->is_a(id), expected) << std::hex << id;
        }
}

}  // namespace
