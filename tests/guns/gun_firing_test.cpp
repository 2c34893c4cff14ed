#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/FixedCannon.h"
#include "platform/win32/crt.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/weapons/FakeProjectiles.h"
#include "tests/guns/gun_field.h"
#include "tests/world_objects/case_names.h"

namespace {

using gun_test::node;
using gun_test::vector_of;

std::vector<RecordingProducer*> producers(gun_test::GunField& f)
{
    std::vector<RecordingProducer*> out;
    for (auto& p : fake_arms::state(f.field.projectiles).issued) out.push_back(p.get());
    return out;
}

struct CycleCase {
    const char* what;
    const char* properties;
    std::vector<float> attempts;  // game times at which the gun updates and fires
    std::vector<float> shots;     // the times a shot went off
};

class FiringCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(FiringCycle, ShotsFollowRateAndBursts)
{
    const CycleCase& c = GetParam();
    gun_test::GunField f;
    f.weapon("cannon", std::string("projectile_type: shell\n") + c.properties,
             node("muzzle", "rootbox_firepos_a", "0 0 0"));
    f.index();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("cannon", false);
    RecordingProducer* producer = producers(f).at(0);
    std::vector<float> shots;
    for (float t : c.attempts) {
        f.set_time(t);
        gun.update();
        const std::size_t before = producer->shots.size();
        gun.fire();
        if (producer->shots.size() > before) shots.push_back(t);
    }
    EXPECT_EQ(shots, c.shots);
}

std::vector<float> steps(float from, float to, float step)
{
    std::vector<float> out;
    for (int i = 0; from + i * step <= to; ++i) out.push_back(from + i * step);
    return out;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, FiringCycle,
    ::testing::Values(CycleCase{"rate zero never fires", "rate_of_fire: 0\n", steps(0.5f, 5.0f, 0.5f), {}},
                      CycleCase{"rate four at most every quarter",
                                "rate_of_fire: 4\n",
                                steps(0.0625f, 1.0f, 0.0625f),
                                {0.25f, 0.5f, 0.75f, 1.0f}},
                      CycleCase{"burst of three then the delay",
                                "rate_of_fire: 10\nburst: 3\nburst_delay: 2\n",
                                steps(1.0f, 3.75f, 0.125f),
                                {1.0f, 1.125f, 1.25f, 3.25f, 3.375f, 3.5f}},
                      CycleCase{"broken burst starts afresh after the delay",
                                "rate_of_fire: 10\nburst: 3\nburst_delay: 2\n",
                                joined({1.0f, 1.125f}, steps(3.125f, 3.625f, 0.125f)),
                                {1.0f, 1.125f, 3.125f, 3.25f, 3.375f}},
                      CycleCase{"no burst key pauses after every shot",
                                "rate_of_fire: 100\nburst_delay: 1\n",
                                steps(1.0f, 3.0f, 0.125f),
                                {1.0f, 2.0f, 3.0f}}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return world_test::case_name(info.param.what); });

TEST(Muzzles, ShotsCycleThroughTheMuzzlesInLetterOrder)
{
    gun_test::GunField f;
    f.weapon("triple", "projectile_type: shell\n",
             node("a", "rootbox_firepos_a", "10 0 0") + node("b", "rootbox_firepos_b", "20 0 0") +
                 node("c", "rootbox_firepos_c", "30 0 0"));
    f.index();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("triple", false);
    ASSERT_EQ(gun.fire_positions().size(), 3u);
    std::vector<float> xs;
    for (int i = 1; i <= 4; ++i) {
        f.set_time(static_cast<float>(i));
        gun.fire();
    }
    for (const ProjectileShot& shot : producers(f).at(0)->shots) xs.push_back(shot.position.x);
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 20.0f, 30.0f, 10.0f}));
}

TEST(Muzzles, GunModelWithoutFirePositionFailsNamingTheWeapon)
{
    gun_test::GunField f;
    f.weapon("blank", "projectile_type: shell\n", node("x", "rootbox_jacketpos_a", "0 0 0"));
    f.index();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    try {
        gun.load("blank", false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("blank"), std::string::npos) << e.what();
    }
}

enum class Owner { Player, Computer, Network };

struct RecoilCase {
    const char* what;
    Owner owner;
    bool pushed;
};

class Recoil : public ::testing::TestWithParam<RecoilCase> {};

TEST_P(Recoil, OnlyThePlayersCarIsPushedBackAlongTheBarrel)
{
    const RecoilCase& c = GetParam();
    gun_test::GunField f;
    f.weapon("kicker", "projectile_type: shell\nrecoil: 5\n", node("a", "rootbox_firepos_a", "7 0 0"));
    f.index();
    std::unique_ptr<CarController> driver;
    if (c.owner == Owner::Player) driver = std::make_unique<gun_test::PlayerDriver>(&f.field.world);
    if (c.owner == Owner::Computer) driver = std::make_unique<FakeAIDriver>(&f.field.world);
    if (c.owner == Owner::Network) driver = std::make_unique<FakeDriver>(&f.field.world);
    FixedCannon gun(&f.field.world, static_cast<Target*>(driver.get())->handle(), &f.rack, nullptr);
    gun.load("kicker", false);
    f.set_time(1.0f);
    ASSERT_TRUE(gun.fire());
    const auto pushes = fake_car::state(*driver->car()).log.named("apply_impulse");
    if (!c.pushed) {
        EXPECT_TRUE(pushes.empty());
        return;
    }
    ASSERT_EQ(pushes.size(), 1u);
    // The muzzle points along the first axis: the push is backward along it, at the muzzle.
    ASSERT_EQ(pushes[0].args.size(), 2u);
    EXPECT_EQ(vector_of(pushes[0].args[0]), (qrn::Vector3{7.0f, 0.0f, 0.0f}));
    EXPECT_EQ(vector_of(pushes[0].args[1]), (qrn::Vector3{-5.0f, 0.0f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(Owners, Recoil,
                         ::testing::Values(RecoilCase{"player", Owner::Player, true},
                                           RecoilCase{"computer", Owner::Computer, false},
                                           RecoilCase{"network", Owner::Network, false}),
                         [](const ::testing::TestParamInfo<RecoilCase>& info) {
                             return world_test::case_name(info.param.what);
                         });

TEST(Flash, FiredMuzzleFlashShowsForTwoUpdates)
{
    gun_test::GunField f;
    f.weapon("flashy", "projectile_type: shell\n",
             node("a", "rootbox_firepos_a", "0 0 0") + node("flash_0", "blaze", "0 0 0"));
    f.model("flashy", "blaze", node("light", "", "0 0 0"));
    f.index();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("flashy", false);
    LODObject3D* flash = gun.fire_positions().at(0).flash;
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->is_visible());
    f.set_time(1.0f);
    ASSERT_TRUE(gun.fire());
    std::vector<bool> seen{flash->is_visible()};
    for (int i = 0; i < 3; ++i) {
        gun.update();
        seen.push_back(flash->is_visible());
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false, false}));
}

TEST(FixedCannonGeometry, ZeroSpreadThrowsCasesAlongTheTurnedJacketDirection)
{
    gun_test::GunField f;
    f.weapon("ejector", "projectile_type: shell\nx-angle: 0\ny-angle: 0\n",
             node("a", "rootbox_firepos_a", "0 0 0") + node("d", "rootbox_jacketdir_a", "0 0 0", "0 0 90"));
    f.index();
    qrn::Matrix turn;
    turn.set_rotation(0.0f, 0.0f, 1.5707964f);  // the rack turned a quarter about z
    f.rack.set_local_orientation(turn);
    f.rack.update_transforms();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("ejector", false);
    // The node's first axis is +y in the model; the rack turns +y into -x.
    for (int i = 0; i < 5; ++i) {
        const qrn::Vector3 d = gun.jacket_direction();
        EXPECT_NEAR(d.x, -1.0f, 1e-5f);
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_NEAR(d.z, 0.0f, 1e-5f);
    }
}

TEST(FixedCannonGeometry, MuzzleAlongTheModelsFirstAxisFiresAlongTheRacksFirstAxis)
{
    gun_test::GunField f;
    f.weapon("straight", "projectile_type: shell\n", node("a", "rootbox_firepos_a", "0 0 0"));
    f.index();
    qrn::Matrix turn;
    turn.set_rotation(0.3f, -0.2f, 0.7f);
    f.rack.set_local_orientation(turn);
    f.rack.set_position({5.0f, 6.0f, 7.0f});
    f.rack.update_transforms();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("straight", false);
    const qrn::Vector3 d = gun.fire_direction();
    const qrn::Vector3 axis = f.rack.world_matrix().row(0);
    EXPECT_NEAR(d.x, axis.x, 1e-5f);
    EXPECT_NEAR(d.y, axis.y, 1e-5f);
    EXPECT_NEAR(d.z, axis.z, 1e-5f);
    const qrn::Vector3 p = gun.fire_position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, 6.0f, 1e-4f);
    EXPECT_NEAR(p.z, 7.0f, 1e-4f);
}

TEST(FixedCannonGeometry, CaseSpreadTurnsWithinHalfTheXAngleAndTiltsOnlyDownToTheYAngle)
{
    gun_test::GunField f;
    f.weapon("sprayer", "projectile_type: shell\nx-angle: 40\ny-angle: 10\n",
             node("a", "rootbox_firepos_a", "0 0 0") + node("d", "rootbox_jacketdir_a", "0 0 0"));
    f.index();
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("sprayer", false);
    win32::srand(7);
    // The node points along the first axis: a case direction (cos b cos a, cos b sin a, -sin b)
    // carries the turn a and the tilt b.
    const float degree = std::numbers::pi_v<float> / 180.0f;
    float min_turn = 1.0f, max_turn = -1.0f, min_tilt = 1.0f, max_tilt = -1.0f;
    for (int i = 0; i < 2000; ++i) {
        const qrn::Vector3 d = gun.jacket_direction();
        ASSERT_NEAR(d.length(), 1.0f, 1e-5f);
        const float turn = std::atan2(d.y, d.x);
        const float tilt = -std::asin(d.z);
        min_turn = std::min(min_turn, turn);
        max_turn = std::max(max_turn, turn);
        min_tilt = std::min(min_tilt, tilt);
        max_tilt = std::max(max_tilt, tilt);
    }
    EXPECT_GE(min_turn, -20.0f * degree - 1e-5f);
    EXPECT_LT(max_turn, 20.0f * degree);
    EXPECT_GT(min_tilt, -10.0f * degree - 1e-5f);
    EXPECT_LE(max_tilt, 1e-6f);
    // The whole range is used, not a corner of it.
    EXPECT_LT(min_turn, -19.0f * degree);
    EXPECT_GT(max_turn, 19.0f * degree);
    EXPECT_LT(min_tilt, -9.5f * degree);
    EXPECT_GT(max_tilt, -0.5f * degree);
}

}  // namespace
