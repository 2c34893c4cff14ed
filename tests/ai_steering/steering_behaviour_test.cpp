#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/ai/SteeringSet.h"
#include "tests/ai_steering/steering_harness.h"
#include "tests/fakes/weapons/FakeArms.h"

namespace {

using steering_test::Driver;
using steering_test::kDegree;
using steering_test::Scene;

// The steering driver stands here facing +x; its side axis is -z.
const qrn::Vector3 kHere{8000.0f, 0.0f, -8000.0f};

// Another car at `at`, seen by the driver (known) unless told otherwise.
FakeAIDriver& other_car(Scene& scene, Driver& d, const qrn::Vector3& at, float heading = 0.0f, bool known = true)
{
    FakeAIDriver& car = scene.add_target_car(at, heading);
    if (known) d.owner->known.push_back(car.handle());
    return car;
}

// A point at distance and angle (degrees) from the driver's forward axis toward its side axis.
qrn::Vector3 ahead(float distance, float degrees)
{
    return kHere + qrn::Vector3{std::cos(degrees * kDegree), 0.0f, -std::sin(degrees * kDegree)} * distance;
}

struct BehaviourCase {
    const char* name;
    std::function<void(Scene&, Driver&)> setup;  // places the scene, sets parameters, activates behaviours
    qrn::Vector3 force;                          // the summed force after one step
};

const BehaviourCase kBehaviourCases[] = {
    {"Separation: a hostile car 400 away within hostile_radius 1000 pushes 600 away",
     [](Scene& s, Driver& d) {
         other_car(s, d, kHere + qrn::Vector3{400, 0, 0});
         d.steering->active().add(&d.steering->separation());
     },
     {-600, 0, 0}},
    {"Separation: at 800 the push of 200 is dropped",
     [](Scene& s, Driver& d) {
         other_car(s, d, kHere + qrn::Vector3{800, 0, 0});
         d.steering->active().add(&d.steering->separation());
     },
     {0, 0, 0}},
    {"Separation: a friend uses friend_radius, and the driver itself is skipped",
     [](Scene& s, Driver& d) {
         Clan* clan = s.world().playfield().clan_by_name("Freaks Clan");
         FakeAIDriver& mate = other_car(s, d, kHere + qrn::Vector3{0, 0, 1000});
         mate.set_clan(clan);
         d.driver->set_clan(clan);
         d.owner->known.push_back(d.driver->handle());
         d.steering->active().add(&d.steering->separation());
     },
     {0, 0, -500}},
    {"Alignment: a live car 6000 away lends its velocity",
     [](Scene& s, Driver& d) {
         FakeAIDriver& mate = other_car(s, d, kHere + qrn::Vector3{6000, 0, 0});
         steering_test::place(mate, kHere + qrn::Vector3{6000, 0, 0}, 0.0f, qrn::Vector3{1000, 0, 500});
         d.steering->alignment().target = mate.handle();
         d.steering->active().add(&d.steering->alignment());
     },
     {1000, 0, 500}},
    {"Alignment: a car 7000 away adds nothing",
     [](Scene& s, Driver& d) {
         FakeAIDriver& mate = other_car(s, d, kHere + qrn::Vector3{7000, 0, 0});
         steering_test::place(mate, kHere + qrn::Vector3{7000, 0, 0}, 0.0f, qrn::Vector3{1000, 0, 500});
         d.steering->alignment().target = mate.handle();
         d.steering->active().add(&d.steering->alignment());
     },
     {0, 0, 0}},
    {"AttackPosition: a far target 10 degrees off the forward axis: straight ahead",
     [](Scene& s, Driver& d) {
         d.owner->profile_.combat_radius = 0.1f;
         d.driver->set_target(other_car(s, d, ahead(20000, 10)).handle());
         d.steering->active().add(&d.steering->attack_position());
     },
     {8000, 0, 0}},
    {"AttackPosition: a far target 15 degrees off: turn with 0.2 F + S",
     [](Scene& s, Driver& d) {
         d.owner->profile_.combat_radius = 0.1f;
         d.driver->set_target(other_car(s, d, ahead(20000, 15)).handle());
         d.steering->active().add(&d.steering->attack_position());
     },
     qrn::Vector3{0.2f, 0, -1} * (8000.0f / std::sqrt(1.04f))},
    {"AttackPosition: a far target 15 degrees off to the other side: 0.2 F - S",
     [](Scene& s, Driver& d) {
         d.owner->profile_.combat_radius = 0.1f;
         d.driver->set_target(other_car(s, d, ahead(20000, -15)).handle());
         d.steering->active().add(&d.steering->attack_position());
     },
     qrn::Vector3{0.2f, 0, 1} * (8000.0f / std::sqrt(1.04f))},
    {"AttackPosition: inside the combat radius, ahead and beyond half way: straight at the target",
     [](Scene& s, Driver& d) {
         d.owner->profile_.combat_radius = 0.5f;
         d.driver->set_target(other_car(s, d, ahead(4000, 0)).handle());
         d.steering->active().add(&d.steering->attack_position());
     },
     {8000, 0, 0}},
    {"Pursuit: 2000 from the target with keep_distance 3000 adds nothing",
     [](Scene& s, Driver& d) {
         d.steering->pursuit().target = other_car(s, d, kHere + qrn::Vector3{2000, 0, 0}).handle();
         d.steering->active().add(&d.steering->pursuit());
     },
     {0, 0, 0}},
    {"Pursuit: a target beyond 8000 is led by two seconds of its motion",
     [](Scene& s, Driver& d) {
         FakeAIDriver& quarry = other_car(s, d, kHere + qrn::Vector3{10000, 0, 0});
         steering_test::place(quarry, kHere + qrn::Vector3{10000, 0, 0}, 0.0f, qrn::Vector3{0, 0, 1000});
         d.steering->pursuit().target = quarry.handle();
         d.steering->pursuit().keep_distance = 0.0f;
         d.steering->active().add(&d.steering->pursuit());
     },
     // aim (10000, 0, 2000), shortened by both radii (400).
     qrn::Vector3{10000, 0, 2000} * ((std::sqrt(104000000.0f) - 400.0f) / std::sqrt(104000000.0f))},
    {"FormationArrival: a leader that turns by more than 60 degrees at once keeps the old heading",
     [](Scene& s, Driver& d) {
         FakeAIDriver& leader = other_car(s, d, {12000, 0, -8000});
         d.steering->formation_arrival().set_leader(leader.handle());
         steering_test::place(leader, {12000, 0, -8000}, 90.0f * kDegree);
         d.steering->formation_arrival().set_offset(500, 0, -1000);
         d.steering->active().add(&d.steering->formation_arrival());
     },
     // Formation point (12500, -7000) under the old heading +x; 4610 away, inside slow_radius 5000.
     qrn::Vector3{4500, 0, 1000} * (std::sqrt(4500.0f * 4500.0f + 1000.0f * 1000.0f) / 5000.0f)},
    {"FormationArrival: beyond slow_radius the force is the whole way to the formation point",
     [](Scene& s, Driver& d) {
         FakeAIDriver& leader = other_car(s, d, {16000, 0, -8000});
         d.steering->formation_arrival().set_leader(leader.handle());
         d.steering->formation_arrival().set_offset(0, 0, 0);
         d.steering->active().add(&d.steering->formation_arrival());
     },
     {8000, 0, 0}},
    {"AvoidThreat: a threat's car within avoid_radius pushes by its threat vector, less what is ignored",
     [](Scene& s, Driver& d) {
         FakeAIDriver& threat = other_car(s, d, kHere + qrn::Vector3{3000, 0, 0});
         fake_car::state(*threat.car()).threat = {0, 0, 4000};
         d.owner->threat_handle = threat.handle();
         d.owner->profile_.avoid_radius = 0.5f;
         d.owner->profile_.ignore_enemy_weapons = 0.25f;
         d.steering->active().add(&d.steering->avoid_threat());
     },
     {0, 0, 3000}},
    {"AvoidThreat: a threat beyond avoid_radius adds nothing",
     [](Scene& s, Driver& d) {
         FakeAIDriver& threat = other_car(s, d, kHere + qrn::Vector3{6000, 0, 0});
         fake_car::state(*threat.car()).threat = {0, 0, 4000};
         d.owner->threat_handle = threat.handle();
         d.owner->profile_.avoid_radius = 0.5f;
         d.steering->active().add(&d.steering->avoid_threat());
     },
     {0, 0, 0}},
    {"AvoidSteep: inside blocked ground it pushes with 5000000 toward free ground",
     [](Scene& s, Driver& d) {
         std::vector<std::pair<int, int>> cells;
         for (int row = 0; row < 10; ++row)
             for (int column = 0; column < 64; ++column) cells.emplace_back(column, row);
         s.block_cells(cells);
         steering_test::place(*d.driver, {nav_test::cell_x(30), 0, nav_test::cell_z(2)}, 0.0f);
         d.owner->profile_.respect_for_black_distance = 3.0f;
         d.steering->active().add(&d.steering->avoid_steep());
     },
     {0, 0, -5000000}},
    {"AvoidSteep: disabled it adds nothing",
     [](Scene& s, Driver& d) {
         std::vector<std::pair<int, int>> cells;
         for (int row = 0; row < 10; ++row)
             for (int column = 0; column < 64; ++column) cells.emplace_back(column, row);
         s.block_cells(cells);
         steering_test::place(*d.driver, {nav_test::cell_x(30), 0, nav_test::cell_z(2)}, 0.0f);
         d.steering->avoid_steep().disabled = true;
         d.steering->active().add(&d.steering->avoid_steep());
     },
     {0, 0, 0}},
    {"A neighbour on the very spot makes Separation add nothing, and Alignment's force of the step is kept",
     [](Scene& s, Driver& d) {
         FakeAIDriver& twin = other_car(s, d, kHere);
         steering_test::place(twin, kHere, 0.0f, qrn::Vector3{2000, 0, 0});
         d.steering->alignment().target = twin.handle();
         d.steering->active().add(&d.steering->separation());
         d.steering->active().add(&d.steering->alignment());
     },
     {2000, 0, 0}},
};

class BehaviourTest : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P(BehaviourTest, AddsTheExpectedForceInOneStep)
{
    const BehaviourCase& c = GetParam();
    Scene scene;
    Driver& d = scene.add_driver(kHere, 0.0f);
    c.setup(scene, d);
    d.steering->force().reset();
    d.steering->active().run();
    const qrn::Vector3 sum = d.steering->force().sum();
    const float tolerance = std::max(0.5f, 1e-5f * c.force.length());
    EXPECT_NEAR(sum.x, c.force.x, tolerance) << c.name;
    EXPECT_NEAR(sum.y, c.force.y, tolerance) << c.name;
    EXPECT_NEAR(sum.z, c.force.z, tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourTest, ::testing::ValuesIn(kBehaviourCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(AvoidSteep, TurnsAsideFromBlockedGroundAheadByHowCloseItIs)
{
    // Rows 0..9 blocked; the car stands in row 11, whose field value is -1
    // (1.5 cells from the blocked border), heading straight at it (ca = 1).
    struct Row {
        float rd;
        float strength;
    };
    for (const Row row : {Row{2.0f, 12500.0f}, Row{3.0f, 25000.0f * 2.0f / 3.0f}, Row{1.0f, 0.0f}}) {
        Scene scene;
        std::vector<std::pair<int, int>> cells;
        for (int r = 0; r < 10; ++r)
            for (int column = 0; column < 64; ++column) cells.emplace_back(column, r);
        scene.block_cells(cells);
        const qrn::Vector3 at{nav_test::cell_x(30), 0, nav_test::cell_z(11)};
        Driver& d = scene.add_driver(at, 0.0f);
        ASSERT_FLOAT_EQ(scene.map().distance_at(at.x, at.z), -1.0f);
        const qrn::Vector3 g = scene.map().gradient_at(at.x, at.z);
        fake_car::state(*d.driver->car()).transform.set_row(0, -g);
        d.owner->profile_.respect_for_black_distance = row.rd;
        d.steering->active().add(&d.steering->avoid_steep());
        d.steering->update();
        // Aside (+x, the side of the field's normal) and away (-z) at once.
        const qrn::Vector3 w = qrn::normalized_or_zero({1.0f, 0.0f, g.z});
        const qrn::Vector3 sum = d.steering->force().sum();
        EXPECT_NEAR(sum.x, w.x * row.strength, 0.5f) << row.rd;
        EXPECT_NEAR(sum.z, w.z * row.strength, 0.5f) << row.rd;
    }
}

TEST(AttackPosition, WithoutATargetItFallsBackToTheThreatAndOtherwiseStaysWithoutTarget)
{
    Scene scene;
    Driver& d = scene.add_driver(kHere, 0.0f);
    FakeAIDriver& threat = other_car(scene, d, ahead(20000, 0));
    d.owner->threat_handle = threat.handle();
    d.owner->profile_.combat_radius = 0.1f;
    d.driver->set_target(kNoObject);
    d.steering->active().add(&d.steering->attack_position());
    d.steering->update();
    EXPECT_EQ(fake_car::state(*d.driver->car()).log.count("set_target"), 1u);
    EXPECT_GT(d.steering->force().sum().x, 7999.0f);
    EXPECT_FALSE(d.steering->attack_position().no_target());

    threat.set_health(0.0f);
    d.steering->update();
    EXPECT_TRUE(d.steering->attack_position().no_target());
    threat.set_health(100.0f);
    d.steering->update();
    EXPECT_TRUE(d.steering->attack_position().no_target()) << "nothing clears it";
}

// A driver facing a hostile car 5000 ahead with one gun on a rack.
struct FireScene {
    Scene scene;
    Driver& d = scene.add_driver(kHere, 0.0f);
    FakeAIDriver& enemy = other_car(scene, d, ahead(5000, 0));
    WeaponRack rack{&scene.world(), nullptr};
    RecordingGun* gun;

    explicit FireScene(const std::string& type)
    {
        auto owned = std::make_unique<RecordingGun>("gun");
        gun = owned.get();
        gun->type = type;
        gun->matrix = steering_test::pose(kHere, 0.0f);
        fake_arms::state(rack).guns.push_back(std::move(owned));
        fake_car::state(*d.driver->car()).racks.push_back(&rack);
        d.steering->active().add(&d.steering->fire_at_will());
    }
    std::size_t shots() const { return gun->log.count("fire"); }
    void step_at(float time)
    {
        scene.set_time(time);
        d.steering->update();
    }
};

TEST(FireAtWill, ATowerFiresAtScoreZeroWithAgressionOneOnceTheReactionDelayHasPassed)
{
    FireScene f("tower");
    f.d.owner->profile_.agression = 1.0f;
    f.d.owner->profile_.trigger_reaction_skill = 0.0f;  // delay 1 s
    f.gun->rating = 0.0f;
    f.step_at(0.5f);
    EXPECT_EQ(f.shots(), 0u);
    f.step_at(1.5f);
    EXPECT_EQ(f.shots(), 1u);
    EXPECT_EQ(f.gun->log.count("set_target"), 1u);
    // Rated with the target's position, velocity and 3 x agression x its radius.
    const auto& calls = f.gun->log.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].name, "set_target");
    EXPECT_EQ(calls.back().name, "fire");
    EXPECT_EQ(f.gun->log.count("rate_target"), 2u);
}

TEST(FireAtWill, AFixedCannonFiresOnlyAtATargetInsideItsConeAndRange)
{
    struct Row {
        const char* name;
        float cone_x;
        float near;
        float range;
        float agression;
        std::size_t shots;
    };
    const Row rows[] = {
        {"in the cone and range", 0.5f, 0.0f, 30000.0f, 0.0f, 1},
        {"closer than near", 0.5f, 6000.0f, 30000.0f, 0.0f, 0},
        {"beyond range", 0.5f, 0.0f, 4000.0f, 0.0f, 0},
        {"the cone excludes nothing ahead even when narrow", 0.01f, 0.0f, 30000.0f, 0.0f, 1},
    };
    for (const Row& row : rows) {
        FireScene f("fixed_cannon");
        f.d.owner->profile_.agression = row.agression;
        f.d.owner->profile_.trigger_reaction_skill = 1.0f;  // no delay
        f.gun->cone_x = row.cone_x;
        f.gun->near_range = row.near;
        f.gun->far_range = row.range;
        f.step_at(0.0f);  // aim starts
        f.step_at(0.1f);
        EXPECT_EQ(f.shots(), row.shots) << row.name;
        EXPECT_EQ(f.gun->log.count("rate_target"), 0u) << row.name;
    }
}

TEST(FireAtWill, ATargetOffToTheSideOfAFixedCannonRestartsTheAim)
{
    FireScene f("fixed_cannon");
    f.d.owner->profile_.trigger_reaction_skill = 1.0f;
    steering_test::place(f.enemy, ahead(5000, 60), 0.0f);
    f.gun->cone_x = 0.5f;  // sin 60 = 0.87 lies outside
    f.step_at(3.0f);
    EXPECT_EQ(f.shots(), 0u);
    EXPECT_FLOAT_EQ(f.d.steering->fire_at_will().aim_start_time(), 3.0f);
}

TEST(FireAtWill, HandsTheCurrentTargetOrANearThreatToTheDriver)
{
    FireScene f("fixed_cannon");
    FakeAIDriver& near_threat = other_car(f.scene, f.d, kHere + qrn::Vector3{0, 0, 900}, 0.0f, false);
    f.d.owner->threat_handle = near_threat.handle();
    f.d.driver->set_target(kNoObject);
    f.step_at(1.0f);
    EXPECT_EQ(f.d.driver->target(), near_threat.handle());
    f.d.driver->set_target(f.enemy.handle());
    f.step_at(1.1f);
    EXPECT_EQ(f.d.driver->target(), f.enemy.handle());
}

// Three waypoints of path 'a' along x; the driver follows path 'a'.
struct PathScene {
    Scene scene;
    Driver& d = scene.add_driver({2000, 0, -8000}, 0.0f);
    PathScene()
    {
        scene.add_waypoint('a', 0, 2000, -8000);
        scene.add_waypoint('a', 1, 6000, -8000);
        scene.add_waypoint('a', 2, 10000, -8000);
        d.driver->set_path(0);
        d.steering->active().add(&d.steering->path_following());
    }
};

TEST(PathFollowing, AfterTheLastWaypointItWrapsToTheFirstAndReportsTheLapFinished)
{
    PathScene p;
    AISteering::PathFollowing& follow = p.d.steering->path_following();
    steering_test::place(*p.d.driver, {10000, 0, -8000}, 0.0f);
    follow.restart(true);
    EXPECT_EQ(follow.waypoint_index(), 2);
    EXPECT_TRUE(follow.loop());
    p.d.steering->update();
    EXPECT_EQ(follow.waypoint_index(), 0);
    EXPECT_TRUE(follow.path_finished());
    p.d.steering->update();
    EXPECT_NEAR(p.d.steering->force().sum().x, -8000.0f, 0.5f) << "drives to waypoint 0 again";
    follow.select_nearest();
    EXPECT_FALSE(follow.path_finished());
}

TEST(PathFollowing, TheWaypointRadiusComesFromTheProfileOrTheCarsSize)
{
    struct Row {
        float radius_setting;  // x 10000
        float car_radius;
        float distance;
        bool reached;
    };
    const Row rows[] = {{0.0f, 200.0f, 1400.0f, true},  {0.0f, 200.0f, 1600.0f, false},
                        {0.0f, 1000.0f, 1900.0f, true}, {0.0f, 1000.0f, 2100.0f, false},
                        {0.1f, 1000.0f, 900.0f, true},  {0.1f, 200.0f, 1100.0f, false}};
    for (const Row& row : rows) {
        Scene scene;
        Driver& d = scene.add_driver({6000 - row.distance, 0, -8000}, 0.0f, row.car_radius);
        scene.add_waypoint('a', 0, 6000, -8000);
        scene.add_waypoint('a', 1, 12000, -8000);
        d.owner->profile_.waypoint_radius = row.radius_setting;
        d.driver->set_path(0);
        d.steering->active().add(&d.steering->path_following());
        d.steering->update();
        EXPECT_EQ(d.steering->path_following().waypoint_index(), row.reached ? 1 : 0) << row.distance;
        const float expected = row.reached ? 0.0f : 6000.0f;  // a short way is scaled up to 6000
        EXPECT_NEAR(d.steering->force().sum().x, expected, 0.5f) << row.distance;
    }
}

TEST(PathFollowing, AWaypointTheMapNeverDefinedIsPassedOver)
{
    Scene scene;
    Driver& d = scene.add_driver({2000, 0, -8000}, 0.0f);
    scene.add_waypoint('b', 0, 2000, -8000);
    scene.add_waypoint('b', 2, 2000, -14000);  // number 1 is missing
    d.driver->set_path(1);
    d.steering->active().add(&d.steering->path_following());
    d.steering->update();  // waypoint 0 reached
    d.steering->update();
    EXPECT_EQ(d.steering->path_following().waypoint_index(), 2);
    EXPECT_NEAR(d.steering->force().sum().z, -6000.0f, 0.5f);
    EXPECT_NEAR(d.steering->force().sum().x, 0.0f, 0.5f);
}

TEST(PathFollowing, WithoutAPathTheLapIsFinishedAndNoForceAdded)
{
    Scene scene;
    Driver& d = scene.add_driver({2000, 0, -8000}, 0.0f);
    d.driver->set_path(3);
    d.steering->active().add(&d.steering->path_following());
    d.steering->update();
    EXPECT_TRUE(d.steering->path_following().path_finished());
    EXPECT_EQ(d.steering->force().sum(), qrn::Vector3{});
}

TEST(Behaviours, APositionThatIsNotFiniteAddsNothingAndDoesNotCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Scene scene;
    std::vector<std::pair<int, int>> cells{{30, 30}, {31, 30}};
    scene.block_cells(cells);
    Driver& d = scene.add_driver({nan, 0, nan}, 0.0f);
    FakeAIDriver& quarry = other_car(scene, d, {9000, 0, -9000}, 0.0f, false);
    d.steering->pursuit().target = quarry.handle();
    d.steering->separation().hostile_radius = 1e30f;
    for (AISteering::SteeringThread* t : std::initializer_list<AISteering::SteeringThread*>{
             &d.steering->separation(), &d.steering->pursuit(), &d.steering->avoid_steep()})
        d.steering->active().add(t);
    d.owner->known.push_back(quarry.handle());
    d.steering->update();
    EXPECT_EQ(d.steering->force().sum(), qrn::Vector3{});
    EXPECT_FALSE(d.steering->navigate(nullptr, &kHere)) << "outside the map the way counts as clear";
}

}  // namespace
