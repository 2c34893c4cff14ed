#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/FixedCannon.h"
#include "Source/InGame/Object/weapons/Tower.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/weapons/FakeProjectiles.h"
#include "tests/guns/gun_field.h"
#include "tests/world_objects/case_names.h"

namespace {

using gun_test::node;
using gun_test::vector_of;

constexpr float kPi = std::numbers::pi_v<float>;

struct TurnCase {
    const char* what;
    float start;
    float desired;
    float speed;
    float min_angle;
    float max_angle;
    std::vector<float> path;  // the angle after each step
};

class TowerTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TowerTurn, AngleStepsTowardTheDesiredWithinItsLimits)
{
    const TurnCase& c = GetParam();
    const bool full_circle = c.max_angle >= kPi - 0.001f && c.min_angle <= -(kPi - 0.001f);
    float angle = c.start;
    std::vector<float> path;
    for (std::size_t i = 0; i < c.path.size(); ++i) {
        angle = turn_toward(angle, c.desired, c.speed, c.min_angle, c.max_angle, full_circle);
        path.push_back(angle);
    }
    ASSERT_EQ(path.size(), c.path.size());
    for (std::size_t i = 0; i < path.size(); ++i) EXPECT_NEAR(path[i], c.path[i], 1e-4f) << "step " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TowerTurn,
    ::testing::Values(TurnCase{"ten steps land on the desired",
                               0.0f,
                               1.0f,
                               0.1f,
                               -2.0f,
                               2.0f,
                               {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f}},
                      TurnCase{
                          "full circle takes the short way", 3.0f, -3.0f, 0.1f, -kPi, kPi, {3.1f, 3.2f - 2.0f * kPi}},
                      TurnCase{"limited base turns the long way", 3.0f, -3.0f, 0.1f, -3.1f, 3.1f, {2.9f, 2.8f, 2.7f}},
                      TurnCase{"limit stops the turn", 0.8f, 1.5f, 0.1f, -1.0f, 1.0f, {0.9f, 1.0f, 1.0f}}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return world_test::case_name(info.param.what); });

// A tower on the rack with one muzzle at muzzle, its pivot at gunpos and wide limits.
struct TowerRig {
    gun_test::GunField f;
    weapon_test::StandingTarget target{&f.field.world};
    Tower tower{&f.field.world, -1, &f.rack, nullptr};

    TowerRig(const qrn::Vector3& muzzle, const qrn::Vector3& gunpos, float speed)
    {
        GunProperties p;
        p.base_speed = p.gun_speed = speed;
        p.base_minangle = p.gun_minangle = -1.5f;
        p.base_maxangle = p.gun_maxangle = 1.5f;
        tower.set_properties(p);
        FirePosition fire;
        fire.position = muzzle;
        tower.add_fire_position(fire);
        tower.next_fire_position();
        tower.set_gunpos(gunpos);
    }
};

TEST(TowerAim, TargetStraightAheadAndLevelKeepsTheTurretAtRest)
{
    TowerRig rig({100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 150.0f}, 0.1f);
    rig.target.where = {2000.0f, 0.0f, 150.0f};
    rig.tower.set_target(rig.target.handle());
    rig.tower.update();
    EXPECT_FLOAT_EQ(rig.tower.yaw(), 0.0f);
    EXPECT_FLOAT_EQ(rig.tower.pitch(), 0.0f);
}

TEST(TowerAim, PitchAimsFromTheMuzzleNotThePivot)
{
    TowerRig rig({200.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f);
    rig.target.where = {1000.0f, 0.0f, -150.0f};
    rig.tower.set_target(rig.target.handle());
    rig.tower.update();
    EXPECT_FLOAT_EQ(rig.tower.pitch(), std::atan(150.0f / 800.0f));
    EXPECT_FLOAT_EQ(rig.tower.yaw(), 0.0f);
}

TEST(TowerAim, TargetOnTheSecondAxisTurnsTheBaseTowardIt)
{
    TowerRig rig({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f);
    rig.target.where = {0.0f, 1000.0f, 0.0f};
    rig.tower.set_target(rig.target.handle());
    std::vector<float> yaws;
    for (int i = 0; i < 4; ++i) {
        rig.tower.update();
        yaws.push_back(rig.tower.yaw());
    }
    // Toward +pi/2, held at the 1.5 limit.
    EXPECT_EQ(yaws, (std::vector<float>{0.5f, 1.0f, 1.5f, 1.5f}));
}

TEST(TowerAim, WithoutATargetTheTurretDriftsBackToRest)
{
    TowerRig rig({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.1f);
    rig.tower.set_pose(0.5f, -0.2f);
    rig.tower.update();
    EXPECT_FLOAT_EQ(rig.tower.yaw(), 0.45f);
    EXPECT_FLOAT_EQ(rig.tower.pitch(), -0.18f);
    rig.tower.update();
    EXPECT_FLOAT_EQ(rig.tower.yaw(), 0.405f);
}

TEST(TowerAim, ShotsLeaveAlongTheTurnedBarrel)
{
    TowerRig rig({100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 150.0f}, 0.1f);
    rig.tower.set_pose(kPi / 2.0f, 0.0f);
    const qrn::Vector3 d = rig.tower.fire_direction();
    const qrn::Vector3 p = rig.tower.fire_position();
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 100.0f, 1e-3f);
    EXPECT_NEAR(p.z, 150.0f, 1e-3f);
}

struct RateCase {
    const char* what;
    qrn::Vector3 point;  // from the muzzle, which points along the first axis
    float radius;
    float rating;
    bool hill = false;  // a hill rises between 1200 and 1300 along the first axis
};

class TowerRating : public ::testing::TestWithParam<RateCase> {};

TEST_P(TowerRating, RateTargetIsTheShareOfTheConeTheTargetCovers)
{
    const RateCase& c = GetParam();
    TowerRig rig({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.1f);
    GunProperties p;
    p.range = 2000.0f;
    p.near = 500.0f;
    p.cone_tan = 0.1f;
    rig.tower.set_properties(p);
    // The muzzle stands 100 above the ground.
    rig.f.rack.set_position({0.0f, 100.0f, 0.0f});
    rig.f.rack.update_transforms();
    if (c.hill)
        rig.f.field.terrain().height = [](float x, float) { return x > 1200.0f && x < 1300.0f ? 500.0f : 0.0f; };
    const qrn::Vector3 point = c.point + qrn::Vector3{0.0f, 100.0f, 0.0f};
    EXPECT_NEAR(rig.tower.rate_target(point, {50.0f, 0.0f, 0.0f}, c.radius), c.rating, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TowerRating,
    ::testing::Values(RateCase{"straight ahead wider than the cone", {1000.0f, 0.0f, 0.0f}, 150.0f, 1.0f},
                      RateCase{"straight ahead half the cone", {1000.0f, 0.0f, 0.0f}, 50.0f, 0.5f},
                      RateCase{"beside the cone edge", {1000.0f, 0.0f, 80.0f}, 50.0f, 0.35f},
                      RateCase{"wholly outside the cone", {1000.0f, 0.0f, 300.0f}, 50.0f, -0.75f},
                      RateCase{"beyond range and radius", {2100.0f, 0.0f, 0.0f}, 50.0f, 0.0f},
                      RateCase{"range reached through the radius", {2040.0f, 0.0f, 0.0f}, 50.0f, 100.0f / 408.0f},
                      RateCase{"nearer than near and radius", {520.0f, 0.0f, 0.0f}, 50.0f, 0.0f},
                      RateCase{"behind the barrel", {-1000.0f, 0.0f, 0.0f}, 150.0f, 0.0f},
                      RateCase{"in the open", {1500.0f, 0.0f, 0.0f}, 200.0f, 1.0f, false},
                      RateCase{"behind a hill", {1500.0f, 0.0f, 0.0f}, 200.0f, 0.0f, true}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return world_test::case_name(info.param.what); });

enum class Kind { Tower, Cannon };

struct RefusalCase {
    const char* what;
    Kind kind;
    bool goes_off;                   // what the producer answers
    const char* extra;               // further property lines
    std::vector<std::string> cases;  // case types ejected
    std::vector<float> pushes;       // recoil along the barrel's first axis
};

class RefusedShot : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedShot, OnlyATowerEjectsItsAlternateCaseAndRecoilWhenTheProducerRefuses)
{
    const RefusalCase& c = GetParam();
    gun_test::GunField f;
    f.field.context.jacket = true;
    // Case models are empty stand-ins; the log keeps their type names.
    auto load = f.field.objects().factories[class_id::LODObject3D];
    f.field.objects().factories[class_id::LODObject3D] = [&f, load]() -> qrn::Object3D* {
        if (f.field.objects().log.calls().back().args.at(0) == "graphics\\weapons\\ammo") return new LODObject3D;
        return load();
    };
    f.weapon("turret", std::string("projectile_type: shell\njacket_type: brass\nrecoil: 5\n") + c.extra,
             node("a", "rootbox_firepos_a", "30 0 0"));
    f.model("turret", "gunbase", node("p", "rootbox_gunpos", "0 0 0"));
    f.index();
    gun_test::PlayerDriver driver(&f.field.world);
    const ObjectHandle owner = static_cast<Target&>(driver).handle();
    std::unique_ptr<MountedGun> gun;
    if (c.kind == Kind::Tower)
        gun = std::make_unique<Tower>(&f.field.world, owner, &f.rack, nullptr);
    else
        gun = std::make_unique<FixedCannon>(&f.field.world, owner, &f.rack, nullptr);
    gun->load("turret", false);
    auto& issued = fake_arms::state(f.field.projectiles).issued;
    ASSERT_EQ(issued.size(), 1u);
    issued[0]->result = c.goes_off;
    f.set_time(1.0f);
    EXPECT_EQ(gun->fire(), c.goes_off);
    EXPECT_EQ(issued[0]->shots.size(), 1u);
    std::vector<std::string> cases;
    for (const Call& call : f.field.objects().log.named("create_object"))
        if (call.args.at(0) == "graphics\\weapons\\ammo") cases.push_back(call.args.at(1));
    EXPECT_EQ(cases, c.cases);
    std::vector<float> pushes;
    for (const Call& call : fake_car::state(*driver.car()).log.named("apply_impulse")) {
        const qrn::Vector3 impulse = vector_of(call.args.at(1));
        EXPECT_NEAR(impulse.y, 0.0f, 1e-5f);
        EXPECT_NEAR(impulse.z, 0.0f, 1e-5f);
        pushes.push_back(impulse.x);
    }
    EXPECT_EQ(pushes, c.pushes);
}

INSTANTIATE_TEST_SUITE_P(
    Shots, RefusedShot,
    ::testing::Values(
        RefusalCase{
            "tower shot goes off", Kind::Tower, true, "alt_jacket_type: dud\nalt_recoil: 2\n", {"brass"}, {-5.0f}},
        RefusalCase{"tower refused with alternates",
                    Kind::Tower,
                    false,
                    "alt_jacket_type: dud\nalt_recoil: 2\n",
                    {"dud"},
                    {-2.0f}},
        RefusalCase{
            "tower refused with alternate case only", Kind::Tower, false, "alt_jacket_type: dud\n", {"dud"}, {}},
        RefusalCase{"tower refused without alternates", Kind::Tower, false, "", {}, {}},
        RefusalCase{
            "cannon refused ignores alternates", Kind::Cannon, false, "alt_jacket_type: dud\nalt_recoil: 2\n", {}, {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return world_test::case_name(info.param.what); });

}  // namespace
