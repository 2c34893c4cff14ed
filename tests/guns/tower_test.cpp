#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Source/InGame/Object/weapons/Tower.h"
#include "tests/guns/gun_field.h"
#include "tests/world_objects/case_names.h"

namespace {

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

}  // namespace
