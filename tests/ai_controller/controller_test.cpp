#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/ai/AIOrder.h"
#include "tests/ai_controller/ai_match.h"
#include "tests/fakes/Interface/FakeRadar.h"

using ai_test::Match;
using ai_test::place;

namespace {

// A target that answers the player's aiming point's class id.
class AimPoint : public Target {
public:
    AimPoint(GameWorld* world, qrn::Vector3 at) : Target(100.0f, world), at_(at) {}
    bool is_a(std::uint32_t id) const override { return id == class_id::AimTarget || Target::is_a(id); }
    const qrn::Vector3* position() const override { return &at_; }
    const qrn::Matrix* transform() const override { return &matrix_; }
    const qrn::Vector3* velocity() const override { return &velocity_; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 10.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }

private:
    qrn::Vector3 at_;
    qrn::Vector3 velocity_;
    qrn::Matrix matrix_;
};

TEST(AIController, TheScanKnowsWhatItSeesAndTakesTheNearestHostileAsThreat)
{
    struct Seen {
        qrn::Vector3 at;
        bool hostile;
        bool hidden = false;  // behind a hill
        bool aim_point = false;
    };
    struct Row {
        const char* name;
        std::vector<Seen> targets;
        std::vector<int> known;  // indices into targets
        int threat;              // index, -1 none
        int enemies;
        int friends;  // the driver itself included
    };
    const Row rows[] = {
        {"nothing in sight", {}, {}, -1, 0, 1},
        {"a hostile behind a hill is neither counted nor known",
         {{{3000, 0, 0}, true, true}, {{8000, 0, 0}, true}},
         {1},
         1,
         1,
         1},
        {"the nearest hostile, friends counted apart",
         {{{0, 0, 2000}, false}, {{9000, 0, 0}, true}, {{6000, 0, 0}, true}, {{12000, 0, 0}, true}},
         {0, 1, 2, 3},
         2,
         3,
         2},
        {"of two at the same distance the first", {{{5000, 0, 0}, true}, {{0, 0, 5000}, true}}, {0, 1}, 0, 2, 1},
        {"the player's aiming point is skipped", {{{1000, 0, 0}, true, false, true}, {{7000, 0, 0}, true}}, {1}, 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Match m;
        AIController& c = m.add_ai({0, 0, 0}, -1, 50000.0f, 80.0f);
        std::vector<ObjectHandle> handles;
        std::vector<std::unique_ptr<AimPoint>> aims;
        for (const Seen& seen : row.targets) {
            ObjectHandle h = kNoObject;
            if (seen.aim_point) {
                aims.push_back(std::make_unique<AimPoint>(&m.world, seen.at));
                h = aims.back()->handle();
            } else {
                h = m.add_car(seen.at, seen.hostile ? 1 : 0, 40.0f).handle();
            }
            handles.push_back(h);
            if (seen.hidden) m.objects().out_of_sight.push_back(h);
        }
        m.objects().radius_targets = handles;
        c.scan_threats();
        std::vector<ObjectHandle> known;
        for (int i : row.known) known.push_back(handles[static_cast<std::size_t>(i)]);
        EXPECT_EQ(c.known_targets(), known);
        EXPECT_EQ(c.threat(), row.threat < 0 ? 0 : handles[static_cast<std::size_t>(row.threat)]);
        EXPECT_EQ(c.enemy_count(), row.enemies);
        EXPECT_EQ(c.friend_count(), row.friends);
        EXPECT_FLOAT_EQ(c.enemy_health(), 40.0f * static_cast<float>(row.enemies));
        EXPECT_FLOAT_EQ(c.friend_health(), 80.0f + 40.0f * static_cast<float>(row.friends - 1));
        for (const ObjectHandle h : handles) EXPECT_EQ(c.knows_target(*m.world.playfield().object_manager()->object_from_handle(h)),
                                                       std::find(known.begin(), known.end(), h) != known.end());
        const std::vector<Call> asked = m.objects().log.named("find_targets_in_radius");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].args.at(3), "50000");
        EXPECT_EQ(asked[0].args.at(4), "100");
    }
}

TEST(AIController, ATargetBeyond40000IsReplacedOnlyMoreThanOneSecondAfterTheLastChoice)
{
    struct Row {
        const char* name;
        float distance;  // of the current target; 0: none
        float time;
        bool reselects;
    };
    const Row rows[] = {
        {"just inside 40000 is kept", 39990.0f, 5.0f, false},
        {"just beyond 40000 is replaced", 40010.0f, 5.0f, true},
        {"beyond 40000 within the second is kept", 40010.0f, 0.9f, false},
        {"no target is replaced", 0.0f, 1.5f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Match m;
        AIController& c = m.add_ai({0, 0, 0}, -1);
        if (row.distance > 0.0f) c.set_target(m.add_car({row.distance, 0, 0}).handle());
        m.set_time(row.time);
        c.update();
        EXPECT_EQ(fake_driver::state(c).log.count("select_next_target"), row.reselects ? 1u : 0u);
        EXPECT_FLOAT_EQ(c.next_target_time(), row.reselects ? row.time : 0.0f);
    }
}

TEST(AIController, StrategyAndSteeringStepsRunAtTheFirstUpdateAfterTheirIntervalsAtAnyFrameRate)
{
    struct Row {
        float frame;
        int strategy_every;
        int steering_every;
    };
    const Row rows[] = {{1.0f / 32.0f, 10, 2}, {0.07f, 5, 1}, {0.013f, 24, 4}, {0.5f, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        Match m;
        AIController& c = m.add_ai({0, 0, 0}, -1);
        for (int i = 1; i <= 60; ++i) {
            const float t = static_cast<float>(i) * row.frame;
            m.set_time(t);
            const float strategy_before = c.last_strategy_time();
            const float steering_before = c.last_steering_time();
            c.update();
            EXPECT_EQ(c.last_strategy_time() != strategy_before, i % row.strategy_every == 0) << i;
            EXPECT_EQ(c.last_steering_time() != steering_before, i % row.steering_every == 0) << i;
        }
        // A driver without any group has come to guard on its first strategy step.
        EXPECT_EQ(c.strategy().current_state(), AIStrategy::kWait);
    }
}

TEST(AIController, TheEngineSoundFollowsTheOrderAndTheRadarEntryIsRed)
{
    Match m;
    HUD hud(nullptr, &m.world);
    test_world::state(m.world.playfield()).hud = &hud;
    AIController& c = m.add_ai({0, 0, 0}, -1);
    const std::vector<Call> colours = fake_interface::state(*hud.radar()).log.named("set_entry_color");
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].args, (std::vector<std::string>{call_arg::text(static_cast<const void*>(
                                                              static_cast<CarController*>(&c))),
                                                          "1", "0", "0", "1"}));

    auto sounds = [&] { return fake_car::state(*c.car()).log.named("set_engine_sound"); };
    m.set_time(0.01f);
    c.update();
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds().back().args.at(0), "2");
    c.order(AIOrder::kEmpty, 0, true);
    c.update();
    EXPECT_EQ(sounds().back().args.at(0), "3");
    c.order(AIOrder::kWait, 0, true);
    c.update();
    EXPECT_EQ(sounds().back().args.at(0), "2");
    test_world::state(m.world.playfield()).hud = nullptr;
}

TEST(AIController, SnapToFormationPlacesTheCarOnItsStationBehindALivingLeader)
{
    struct Row {
        const char* name;
        bool leader_known;
        float leader_health;
        bool moves;
    };
    const Row rows[] = {{"a living leader", true, 100.0f, true},
                        {"a dead leader", true, 0.0f, false},
                        {"no leader", false, 100.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Match m;
        fake_landscape::terrain(m.landscape).height = [](float x, float z) { return 300.0f + 0.01f * x + 0.02f * z; };
        AIController& leader = m.add_ai({0, 50, 0});
        AIController& member = m.add_ai({5000, 0, 5000});
        leader.health = row.leader_health;
        member.set_formation_offset(-2000.0f, 0.0f, 1000.0f);
        if (row.leader_known) member.steering().formation_arrival().leader = leader.handle();
        member.snap_to_formation();
        const Car::State& car = fake_car::state(*member.car());
        if (!row.moves) {
            EXPECT_EQ(car.log.count("set_position"), 0u);
            continue;
        }
        EXPECT_FLOAT_EQ(car.position.x, -2000.0f);
        EXPECT_FLOAT_EQ(car.position.z, -1000.0f);
        EXPECT_FLOAT_EQ(car.position.y, 300.0f - 20.0f - 20.0f + 200.0f);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(car.transform.row(r), leader.transform()->row(r)) << r;
        }
    }
}

TEST(AIController, AnswersItsOwnClassIdAndItsBases)
{
    Match m;
    const AIController& c = m.add_ai({0, 0, 0}, -1);
    for (std::uint32_t id : {class_id::AIController, class_id::TeamMember, class_id::CarController, class_id::Target,
                             class_id::Damageble}) {
        EXPECT_TRUE(c.is_a(id)) << id;
    }
    EXPECT_FALSE(c.is_a(class_id::InteractiveController));
    EXPECT_EQ(c.kind, CarController::kAI);
    EXPECT_EQ(c.threat(), 0);
    EXPECT_EQ(c.attacker(), kNoObject);
    EXPECT_EQ(c.strategy().current_order(), 0);
    EXPECT_EQ(c.strategy().current_state(), AIStrategy::kStart);
}

}  // namespace
