// A composed run of three computer drivers on real cars with their real
// steering over a flat fake terrain: a group follows a lettered path to its
// end, keeps up in formation behind a leader driving the path, and attacks an
// enemy, closing in and firing its guns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/Shell/context.h"
#include "Source/ai/AIController.h"
#include "Source/ai/AIOrder.h"
#include "Source/ai/AIStrategy.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/WaypointPaths.h"
#include "engine/scene/object3d.h"
#include "platform/win32/registry_store.h"
#include "tests/car/car_support.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/weapons/FakeArms.h"

namespace {

constexpr float kStep = 1.0f / 64.0f;

// An enemy that stands still: no clan, so every driver is hostile to it.
class Enemy : public Target {
public:
    Enemy(GameWorld* world, qrn::Vector3 at) : Target(100.0f, world), at_(at) { matrix_.set_translation(at); }
    const qrn::Vector3* position() const override { return &at_; }
    const qrn::Matrix* transform() const override { return &matrix_; }
    const qrn::Vector3* velocity() const override { return &velocity_; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 200.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }

private:
    qrn::Vector3 at_;
    qrn::Vector3 velocity_;
    qrn::Matrix matrix_;
};

class Convoy : public car_test::CarWorld {
public:
    Convoy()
    {
        add_profile("buggy", car_test::drivable_profile());
        model_nodes["chassis"].push_back("rootbox primary");
        terrain().min_x = -100000.0f;
        terrain().max_x = 100000.0f;
        terrain().min_z = -100000.0f;
        terrain().max_z = 100000.0f;
        test_world::state(world.playfield()).hud = &hud;
        objects().waypoint_paths = &paths;
        for (const char* value : {"driving_skill", "trigger_reaction_skill", "agression"})
            context.settings().setValue("convoy", value, 1.0f);
        for (int i = 0; i < 3; ++i) {
            auto driver = std::make_unique<AIController>(locator, &landscape, "buggy", "convoy", &world, 100.0f,
                                                         50000.0f);
            AIController* raw = driver.get();
            for (WeaponRack* rack : raw->car()->weapon_racks()) fake_arms::state(*rack).accepted = {"minigun"};
            raw->set_weapons({"minigun", "", "", "", "", ""});
            raw->set_clan(test_world::state(world.playfield()).clans.front().get());
            raw->place_at({1000.0f, 0.0f, -1000.0f - 2500.0f * static_cast<float>(i)});
            raw->reset_track();
            world.playfield().team(0)->join(raw, 0);
            world.playfield().add_car(std::move(driver));
            cars.push_back(raw);
        }
        // Every car sees the others (and, when there is one, the enemy).
        objects().radius_skips_centre = true;
        for (AIController* c : cars) objects().radius_targets.push_back(c->handle());
        // The cars settle on their wheels.
        for (int i = 0; i < 128; ++i) step_cars();
    }
    ~Convoy() { test_world::state(world.playfield()).hud = nullptr; }

    void add_waypoint(int index, float x, float z)
    {
        char name[8];
        std::snprintf(name, sizeof name, "wp_a%02d", index);
        qrn::Object3D node;
        node.set_name(name);
        node.set_position({x, -z, 0.0f});  // level nodes are z-up
        paths.add_waypoint(&node, nullptr, nullptr);
    }

    void step_cars()
    {
        time += kStep;
        test_world::state(world).game_time = time;
        for (AIController* c : cars) c->car()->step(kStep, 0.0f);
    }
    // One frame of 1/32 s as the game loop runs it: two fixed steps, then the drivers.
    void frame()
    {
        step_cars();
        step_cars();
        for (AIController* c : cars) {
            c->car()->post_update();
            c->update();
        }
    }

    corvane_test::TempFolder settings_folder;
    win32::RegistryStore registry{settings_folder / "registry"};
    Context context{registry};
    HUD hud{nullptr, &world};
    WaypointPaths paths;
    std::vector<AIController*> cars;  // owned by the play field
    float time = 0.0f;
};

float ground_distance(const qrn::Vector3& a, const qrn::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(AIComposed, AGroupFollowsASixPointPathToItsEndWithin60Seconds)
{
    Convoy w;
    const float points[6][2] = {{3000, -2000}, {5000, -2500}, {7000, -3500}, {9000, -4500}, {11000, -4000},
                                {13000, -3000}};
    for (int i = 0; i < 6; ++i) w.add_waypoint(i, points[i][0], points[i][1]);
    ASSERT_TRUE(w.paths.check_complete());
    const qrn::Vector3 last{points[5][0], 0.0f, points[5][1]};

    w.world.playfield().team(0)->order(AIOrder::kFollowPath, 0, 0, true);
    for (AIController* c : w.cars) ASSERT_EQ(c->strategy().current_state(), AIStrategy::kPathFollow);
    std::vector<float> nearest(w.cars.size(), 1e9f);
    while (w.time < 60.0f + 2.0f) {
        w.frame();
        for (std::size_t i = 0; i < w.cars.size(); ++i) {
            nearest[i] = std::min(nearest[i], ground_distance(w.cars[i]->car()->position(), last));
        }
        if (std::all_of(nearest.begin(), nearest.end(), [](float d) { return d < 1500.0f; })) break;
    }
    for (std::size_t i = 0; i < w.cars.size(); ++i) EXPECT_LT(nearest[i], 1500.0f) << "car " << i;
    EXPECT_LT(w.time, 62.0f);
    for (AIController* c : w.cars) EXPECT_GT(c->car()->transform().row(2).y, 0.9f);
}

TEST(AIComposed, AGroupInFormationAttacksAnEnemyClosingInAndFiring)
{
    Convoy w;
    Enemy enemy(&w.world, {30000.0f, 0.0f, -3500.0f});
    w.objects().radius_targets.push_back(enemy.handle());
    TeamGroup& group = w.world.playfield().team(0)->group(0);
    group.set_formation(ARROW, true);
    for (std::size_t i = 1; i < w.cars.size(); ++i) {
        EXPECT_EQ(w.cars[i]->strategy().current_state(), AIStrategy::kMoveFormation);
    }

    w.world.playfield().team(0)->order(AIOrder::kAttack, enemy.handle(), 0, true);
    std::vector<float> nearest(w.cars.size(), 1e9f);
    while (w.time < 60.0f + 2.0f) {
        w.frame();
        for (std::size_t i = 0; i < w.cars.size(); ++i) {
            nearest[i] = std::min(nearest[i], ground_distance(w.cars[i]->car()->position(), *enemy.position()));
        }
    }
    for (std::size_t i = 0; i < w.cars.size(); ++i) {
        SCOPED_TRACE(i);
        AIController& c = *w.cars[i];
        EXPECT_LT(nearest[i], 15000.0f);
        EXPECT_EQ(c.strategy().current_state(), AIStrategy::kAttack);
        ASSERT_FALSE(c.car()->weapon_racks().empty());
        auto* gun = static_cast<RecordingGun*>(c.car()->weapon_racks().front()->current_gun());
        ASSERT_NE(gun, nullptr);
        EXPECT_GT(gun->log.count("fire"), 0u);
    }
}

TEST(AIComposed, MembersInFormationKeepUpWithTheirStationsBehindALeaderDrivingAPath)
{
    Convoy w;
    const float points[6][2] = {{3000, -2000}, {5000, -2500}, {7000, -3500}, {9000, -4500}, {11000, -4000},
                                {13000, -3000}};
    for (int i = 0; i < 6; ++i) w.add_waypoint(i, points[i][0], points[i][1]);
    const qrn::Vector3 last{points[5][0], 0.0f, points[5][1]};
    w.world.playfield().team(0)->group(0).set_formation(ARROW, true);
    AIController& leader = *w.cars[0];
    leader.order(AIOrder::kFollowPath, 0, true);
    ASSERT_EQ(leader.strategy().current_state(), AIStrategy::kPathFollow);

    // A member's station: its offset along the leader's heading and to its side.
    const auto station = [&](const AIController& member) {
        const qrn::Matrix& m = leader.car()->transform();
        const qrn::Vector3 f = m.row(0);
        const qrn::Vector3 side{f.z, 0.0f, -f.x};
        const qrn::Vector3& offset = member.steering().formation_arrival().offset;
        return leader.car()->position() + f * offset.x + side * offset.z;
    };
    std::vector<float> worst(w.cars.size(), 0.0f);
    float driven = 0.0f;
    qrn::Vector3 previous = leader.car()->position();
    while (w.time < 62.0f && ground_distance(leader.car()->position(), last) > 1500.0f) {
        w.frame();
        driven += ground_distance(leader.car()->position(), previous);
        previous = leader.car()->position();
        // The members need a few seconds to form up behind the starting leader.
        if (w.time < 10.0f) continue;
        for (std::size_t i = 1; i < w.cars.size(); ++i)
            worst[i] = std::max(worst[i], ground_distance(w.cars[i]->car()->position(), station(*w.cars[i])));
    }
    EXPECT_LT(ground_distance(leader.car()->position(), last), 1500.0f);
    EXPECT_GT(driven, 8000.0f);
    for (std::size_t i = 1; i < w.cars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.cars[i]->strategy().current_state(), AIStrategy::kMoveFormation);
        EXPECT_GT(w.cars[i]->steering().formation_arrival().offset.length(), 500.0f);
        // They trail their stations at the leader's speed, but never fall back
        // further; a member left behind would end more than 8000 away.
        EXPECT_LT(worst[i], 3500.0f) << "farthest from the station after forming up";
    }
}

}  // namespace
