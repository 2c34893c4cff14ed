#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Source/ai/AIOrder.h"
#include "Source/ai/WaypointPaths.h"
#include "engine/scene/object3d.h"
#include "platform/win32/debug_output.h"
#include "tests/ai_controller/ai_match.h"

using ai_test::Match;
using ai_test::place;

namespace {

// One scan and one strategy step, as the controller's update runs them.
void step(AIController& c)
{
    c.scan_threats();
    c.strategy().update();
}

bool car_aimed_at(const AIController& c, ObjectHandle h)
{
    for (const Call& call : fake_car::state(*c.car()).log.named("set_target")) {
        if (call.args.at(0) == call_arg::text(h)) return true;
    }
    return false;
}

struct OrderCase {
    const char* name;
    // Sets the scene up and gives the orders to the subject.
    std::function<void(Match&, AIController& leader, AIController& member, FakeDriver& enemy)> act;
    bool subject_is_leader;
    std::int32_t state;
    std::int32_t current_order;
    std::size_t queued;
};

TEST(AIStrategy, OrdersAreRewrittenForTheDriversPlaceAndTakenOnlyWhenTheStateAllowsIt)
{
    const OrderCase cases[] = {
        {"attack near the group leader keeps formation",
         [](Match& m, AIController&, AIController& member, FakeDriver& enemy) {
             m.objects().radius_targets = {enemy.handle()};
             member.scan_threats();
             member.order(AIOrder::kAttack, enemy.handle(), true);
             EXPECT_TRUE(car_aimed_at(member, enemy.handle()));
         },
         false, AIStrategy::kMoveFormation, AIOrder::kMoveFormation, 0},
        {"the formation strikes once the threat is within 15000",
         [](Match& m, AIController&, AIController& member, FakeDriver& enemy) {
             m.objects().radius_targets = {enemy.handle()};
             member.scan_threats();
             member.order(AIOrder::kAttack, enemy.handle(), true);
             place(enemy, {4000.0f + 15001.0f, 0, 0});
             step(member);
             EXPECT_EQ(member.strategy().current_state(), AIStrategy::kMoveFormation);
             place(enemy, {4000.0f + 14999.0f, 0, 0});
             step(member);
             EXPECT_EQ(member.target(), enemy.handle());
         },
         false, AIStrategy::kAttack, AIOrder::kAttack, 0},
        {"the formation strikes once its health dropped by more than 3",
         [](Match& m, AIController&, AIController& member, FakeDriver& enemy) {
             m.objects().radius_targets = {enemy.handle()};
             member.scan_threats();
             member.order(AIOrder::kAttack, enemy.handle(), true);
             member.health -= 3.0f;
             step(member);
             EXPECT_EQ(member.strategy().current_state(), AIStrategy::kMoveFormation);
             member.health -= 0.5f;
             step(member);
         },
         false, AIStrategy::kAttack, AIOrder::kAttack, 0},
        {"attack far from the group leader",
         [](Match& m, AIController&, AIController& member, FakeDriver& enemy) {
             place(member, {5001.0f, 0, 0});
             m.objects().radius_targets = {enemy.handle()};
             member.order(AIOrder::kAttack, enemy.handle(), true);
         },
         false, AIStrategy::kAttack, AIOrder::kAttack, 0},
        {"attack to the group leader",
         [](Match&, AIController& leader, AIController&, FakeDriver& enemy) {
             leader.order(AIOrder::kAttack, enemy.handle(), true);
             EXPECT_EQ(leader.target(), enemy.handle());
         },
         true, AIStrategy::kAttack, AIOrder::kAttack, 0},
        {"move formation to the group leader guards",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             leader.order(AIOrder::kMoveFormation, 0, true);
             EXPECT_TRUE(leader.strategy().wait_state().guard);
         },
         true, AIStrategy::kWait, AIOrder::kGuard, 0},
        {"a queued wait behind a patrol",
         [](Match& m, AIController& leader, AIController&, FakeDriver&) {
             leader.order(AIOrder::kPatrolPath, 0, true);
             leader.order(AIOrder::kWait, 0, false);
             for (int i = 1; i <= 20; ++i) {
                 m.set_time(0.31f * static_cast<float>(i));
                 step(leader);
             }
         },
         true, AIStrategy::kPathFollow, AIOrder::kPatrolPath, 1},
        {"a queued order waits for Start",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             leader.order(AIOrder::kWait, 0, false);
             EXPECT_EQ(leader.strategy().current_state(), AIStrategy::kStart);
             step(leader);
             EXPECT_FALSE(leader.strategy().wait_state().guard);
         },
         true, AIStrategy::kWait, AIOrder::kWait, 0},
        {"an unsupported order throws and keeps the state",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             leader.order(AIOrder::kGuard, 0, true);
             try {
                 leader.order(15, 0, true);
                 ADD_FAILURE() << "no exception";
             } catch (const std::runtime_error& e) {
                 EXPECT_STREQ(e.what(), "Unsupported order (AIstrategy)");
             }
         },
         true, AIStrategy::kWait, 15, 0},
        {"a queued unsupported order throws out of the step that takes it",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             leader.order(18, 0, false);
             EXPECT_THROW(step(leader), std::runtime_error);
         },
         true, AIStrategy::kStart, 18, 0},
        {"a code outside the orders is ignored",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             std::vector<std::string> lines;
             win32::testing::set_debug_output_sink([&](std::string_view text) { lines.emplace_back(text); });
             leader.order(AIOrder::kGuard, 0, true);
             leader.order(AIOrder::kWait, 0, false);
             leader.order(40, 0, true);
             leader.order(0, 0, false);
             win32::testing::set_debug_output_sink({});
             ASSERT_EQ(lines.size(), 2u);
             EXPECT_NE(lines[0].find("40"), std::string::npos);
         },
         true, AIStrategy::kWait, AIOrder::kGuard, 1},
        {"a replacing order drops the queue and steps at once",
         [](Match&, AIController& leader, AIController&, FakeDriver&) {
             leader.order(AIOrder::kWait, 0, false);
             leader.order(AIOrder::kPatrolPath, 0, false);
             // Flee without enemies in sight gives the guard order in its first step.
             leader.order(AIOrder::kFlee, 0, true);
         },
         true, AIStrategy::kWait, AIOrder::kGuard, 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Match m;
        AIController& leader = m.add_ai({0, 0, 0});
        AIController& member = m.add_ai({4000, 0, 0});
        FakeDriver& enemy = m.add_car({40000, 0, 0});
        c.act(m, leader, member, enemy);
        const AIController& subject = c.subject_is_leader ? leader : member;
        EXPECT_EQ(subject.strategy().current_state(), c.state);
        EXPECT_EQ(subject.strategy().current_order(), c.current_order);
        EXPECT_EQ(subject.strategy().queue().size(), c.queued);
    }
}

TEST(AIStrategy, StartGivesTheFirstOrderByThreatGroupAndTeam)
{
    enum class Who { Leader, NearMember, FarMember, SecondGroup, NoTeam };
    struct Row {
        const char* name;
        bool threat;
        Who who;
        std::int32_t state;
        std::int32_t order;
    };
    const Row rows[] = {
        {"a threat is attacked", true, Who::FarMember, AIStrategy::kAttack, AIOrder::kAttack},
        {"a member takes its formation", false, Who::NearMember, AIStrategy::kMoveFormation, AIOrder::kMoveFormation},
        {"a member far from its leader takes its formation", false, Who::FarMember, AIStrategy::kMoveFormation,
         AIOrder::kMoveFormation},
        {"the leader of a second group protects the team leader", false, Who::SecondGroup, AIStrategy::kProtect,
         AIOrder::kProtect},
        {"the team leader guards", false, Who::Leader, AIStrategy::kWait, AIOrder::kGuard},
        {"a driver without a team guards", false, Who::NoTeam, AIStrategy::kWait, AIOrder::kGuard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Match m;
        AIController& first = m.add_ai({0, 0, 0}, 0);
        AIController* subject = &first;
        switch (row.who) {
        case Who::Leader: break;
        case Who::NearMember: subject = &m.add_ai({3000, 0, 0}, 0); break;
        case Who::FarMember: subject = &m.add_ai({0, 0, 9000}, 0); break;
        case Who::SecondGroup: subject = &m.add_ai({0, 0, 9000}, 1); break;
        case Who::NoTeam: subject = &m.add_ai({0, 0, 9000}, -1); break;
        }
        FakeDriver& enemy = m.add_car({20000, 0, 0});
        if (row.threat) m.objects().radius_targets = {enemy.handle()};
        step(*subject);
        EXPECT_EQ(subject->strategy().current_state(), row.state);
        EXPECT_EQ(subject->strategy().current_order(), row.order);
        if (row.threat) {
            EXPECT_EQ(subject->target(), enemy.handle());
        }
        if (row.state == AIStrategy::kProtect) {
            EXPECT_EQ(subject->strategy().protect_state().protectee, first.handle());
        }
        if (row.state == AIStrategy::kMoveFormation) {
            EXPECT_EQ(subject->steering().formation_arrival().leader, first.handle());
            ASSERT_NE(subject->debug_text("State"), nullptr);
            EXPECT_EQ(*subject->debug_text("State"), "MOVE FORMATION");
        }
    }
}

TEST(AIStrategy, ProtectEngagesAt25000FromTheProtecteeAndLetsGoOnlyBeyond35000)
{
    Match m;
    AIController& leader = m.add_ai({0, 0, 0});
    AIController& escort = m.add_ai({0, 0, 2000}, 1);
    FakeDriver& enemy = m.add_car({60000, 0, 0});
    m.objects().radius_targets = {enemy.handle()};
    escort.order(AIOrder::kProtect, leader.handle(), true);
    ASSERT_EQ(escort.strategy().current_state(), AIStrategy::kProtect);

    struct Row {
        float distance;  // of the threat from the protectee
        bool engaged;
    };
    const Row rows[] = {{30000.0f, false}, {25001.0f, false}, {25000.0f, true},  {30000.0f, true},
                        {35000.0f, true},  {35010.0f, false}, {30000.0f, false}, {24000.0f, true}};
    SteeringSet& s = escort.steering();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        place(enemy, {row.distance, 0, 0});
        step(escort);
        EXPECT_EQ(escort.strategy().current_state(), AIStrategy::kProtect);
        EXPECT_EQ(escort.strategy().protect_state().engaged, row.engaged);
        EXPECT_EQ(s.active().contains(&s.attack_position()), row.engaged);
        EXPECT_EQ(s.active().contains(&s.pursuit()), !row.engaged);
    }
    EXPECT_EQ(escort.target(), enemy.handle());
}

TEST(AIStrategy, ProtectPathEngagesAt35000FromADefinedWaypointAndLetsGoBeyond40000)
{
    // Path a has only waypoint 1; waypoint 0 stays a placeholder that is never measured.
    WaypointPaths paths;
    qrn::Object3D node;
    node.set_name("wp_a01");
    node.set_position({10000.0f, 0.0f, 0.0f});
    paths.add_waypoint(&node, nullptr, nullptr);
    ASSERT_TRUE(WaypointPaths::is_unset(paths.path(0).at(0)));
    EXPECT_FLOAT_EQ(AIStrategy::ProtectPath::distance_to_path({10000.0f, 0.0f, 3000.0f}, paths.path(0)), 3000.0f);
    EXPECT_EQ(AIStrategy::ProtectPath::distance_to_path({0, 0, 0}, paths.path(1)), std::numeric_limits<float>::max());

    struct Row {
        int letter;
        float distance;  // of the threat from waypoint a01
        bool engaged;
    };
    const Row rows[] = {{0, 36000.0f, false}, {0, 35000.0f, true},  {0, 40000.0f, true},
                        {0, 40010.0f, false}, {1, 100.0f, false}};
    Match m;
    m.objects().waypoint_paths = &paths;
    AIController& guard = m.add_ai({10000, 0, 0}, -1);
    FakeDriver& enemy = m.add_car({90000, 0, 0});
    m.objects().radius_targets = {enemy.handle()};
    int letter = -1;
    SteeringSet& s = guard.steering();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        if (row.letter != letter) {
            guard.order(AIOrder::kProtectPath, row.letter, true);
            letter = row.letter;
        }
        place(enemy, {10000.0f, 0, row.distance});
        step(guard);
        EXPECT_EQ(guard.strategy().current_state(), AIStrategy::kProtectPath);
        EXPECT_EQ(guard.strategy().protect_path_state().engaged, row.engaged);
        EXPECT_EQ(s.active().contains(&s.path_following()), !row.engaged);
    }
}

TEST(AIStrategy, FullThrottleWithoutHeadwayResetsTheNavigationOnceThenAfterTwoMoreWindows)
{
    Match m;
    AIController& c = m.add_ai({0, 0, 0}, -1);
    SteeringSet& s = c.steering();
    struct Row {
        float time;
        float x;         // where the car is
        float throttle;  // last commanded
        bool reset;      // the navigation was reset in this step
        std::int32_t counter;
    };
    const Row rows[] = {
        {1.0f, 0.0f, 1.0f, false, 0},      {4.0f, 300.0f, 1.0f, false, 0},    // 300 units are no headway
        {4.5f, 300.0f, 1.0f, true, 1},     {8.5f, 300.0f, 1.0f, false, 1},    // the next window starts at 4.5
        {8.75f, 250.0f, 1.0f, false, 2},   {12.5f, 250.0f, 1.0f, false, 2},   //
        {13.0f, 250.0f, 1.0f, false, 0},   {13.25f, 250.0f, 1.0f, true, 1},   // the third window ends a cycle
        {14.0f, 600.0f, 1.0f, false, 0},                                       // moving starts afresh
        {18.5f, 600.0f, 0.9f, false, 0},   {22.5f, 600.0f, 0.95f, false, 0},  // 0.9 is no full throttle
        {22.75f, 600.0f, 0.95f, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        const qrn::Vector3 here{row.x, 0.0f, 0.0f};
        s.navigate(nullptr, &here);  // a clear way: the search flag goes down
        ASSERT_FALSE(s.force_search());
        m.set_time(row.time);
        place(c, here);
        s.execute().throttle = row.throttle;
        c.strategy().check_stuck();
        EXPECT_EQ(s.force_search(), row.reset);
        EXPECT_EQ(c.strategy().stuck_counter(), row.counter);
    }
}

TEST(AIStrategy, GuardAndPatrolOutsideAnyGroupCallNobody)
{
    Match m;
    AIController& loner = m.add_ai({0, 0, 0}, -1);
    FakeDriver& enemy = m.add_car({90000, 0, 0});
    step(loner);
    ASSERT_EQ(loner.strategy().current_state(), AIStrategy::kWait);
    loner.set_attacker(enemy.handle());
    step(loner);
    EXPECT_EQ(loner.attacker(), kNoObject);
    EXPECT_EQ(loner.strategy().current_state(), AIStrategy::kWait);

    loner.order(AIOrder::kPatrolPath, 0, true);
    m.objects().radius_targets = {enemy.handle()};
    place(enemy, {1000, 0, 0});
    step(loner);
    EXPECT_EQ(loner.strategy().current_state(), AIStrategy::kPathFollow);
}

TEST(AIStrategy, APatrolCallsItsGroupOnAThreatWithin40000OfItsCarAndAPathFollowerDoesNot)
{
    struct Row {
        const char* name;
        std::int32_t order;
        float enemy_x;  // the gap between the cars is enemy_x less both radii of 200
        bool strikes;
    };
    const Row rows[] = {
        {"a patrol with the threat 39900 away", AIOrder::kPatrolPath, 40300.0f, true},
        {"a patrol with the threat 40100 away", AIOrder::kPatrolPath, 40500.0f, false},
        {"a path follower with the threat 39900 away", AIOrder::kFollowPath, 40300.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Match m;
        AIController& leader = m.add_ai({0, 0, 0});
        AIController& member = m.add_ai({-9000, 0, 0});
        FakeDriver& enemy = m.add_car({row.enemy_x, 0, 0});
        member.order(AIOrder::kWait, 0, true);
        leader.order(row.order, 0, true);
        ASSERT_EQ(leader.strategy().current_state(), AIStrategy::kPathFollow);
        m.objects().radius_targets = {enemy.handle()};
        step(leader);
        ASSERT_EQ(leader.threat(), enemy.handle());
        if (row.strikes) {
            for (const AIController* c : {&leader, &member}) {
                EXPECT_EQ(c->strategy().current_state(), AIStrategy::kAttack);
                EXPECT_EQ(c->target(), enemy.handle());
            }
        } else {
            EXPECT_EQ(leader.strategy().current_state(), AIStrategy::kPathFollow);
            EXPECT_EQ(member.strategy().current_state(), AIStrategy::kWait);
        }
    }
}

TEST(AIStrategy, GuardCallsTheWholeGroupOnTheAttackerAndForgetsIt)
{
    Match m;
    AIController& leader = m.add_ai({0, 0, 0});
    AIController& member = m.add_ai({9000, 0, 0});
    FakeDriver& enemy = m.add_car({90000, 0, 0});
    leader.order(AIOrder::kGuard, 0, true);
    member.order(AIOrder::kGuard, 0, true);
    leader.set_attacker(enemy.handle());
    step(leader);
    EXPECT_EQ(leader.attacker(), kNoObject);
    for (const AIController* c : {&leader, &member}) {
        EXPECT_EQ(c->strategy().current_state(), AIStrategy::kAttack);
        EXPECT_EQ(c->target(), enemy.handle());
    }
}

TEST(AIStrategy, AnAttackWithoutTargetEndsAtTheNextStepOnceNoTargetWasReported)
{
    Match m;
    AIController& c = m.add_ai({0, 0, 0});
    FakeDriver& enemy = m.add_car({20000, 0, 0});
    c.order(AIOrder::kAttack, enemy.handle(), true);
    ASSERT_EQ(c.strategy().current_state(), AIStrategy::kAttack);
    step(c);
    EXPECT_EQ(c.strategy().current_state(), AIStrategy::kAttack);
    enemy.health = 0.0f;
    c.steering().attack_position().step();  // neither target nor threat lives
    ASSERT_TRUE(c.steering().attack_position().no_target());
    step(c);
    EXPECT_EQ(c.strategy().current_state(), AIStrategy::kStart);
    // A later attack ends at its next step; Start attacks again while a threat exists.
    enemy.health = 50.0f;
    m.objects().radius_targets = {enemy.handle()};
    step(c);
    EXPECT_EQ(c.strategy().current_state(), AIStrategy::kAttack);
    step(c);
    EXPECT_EQ(c.strategy().current_state(), AIStrategy::kStart);
}

}  // namespace
