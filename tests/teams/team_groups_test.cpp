#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/GameWorld/FormationGeometry.h"
#include "Source/GameWorld/Team.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/game_core/game_support.h"
#include "tests/render/memory_locator.h"

namespace {

// A driver of the given radius standing at position.
std::unique_ptr<FakeAIDriver> driver_at(GameWorld* world, float radius, const qrn::Vector3& position,
                                        const std::string& name = "ai")
{
    auto driver = std::make_unique<FakeAIDriver>(world, 100.0f, name);
    fake_driver::state(*driver).radius = radius;
    fake_driver::state(*driver).position = position;
    return driver;
}

std::vector<Call> offsets(const FakeAIDriver& driver) { return driver.calls.named("set_formation_offset"); }

Call offset(float x, float y, float z)
{
    return Call{"set_formation_offset", {call_arg::text(x), call_arg::text(y), call_arg::text(z)}};
}

class TeamGroupsTest : public ::testing::Test {
protected:
    LoadedMap map;
    Team team{"Team hitech", 3};
};

TEST_F(TeamGroupsTest, JoiningRecordsTheGroupAndTheTeamAndRefusesASecondJoin)
{
    auto member = driver_at(&map.world, 1, {});
    team.join(member.get(), -1);
    EXPECT_EQ(member->group(), &team.group(0));
    EXPECT_EQ(member->team(), &team);
    EXPECT_EQ(team.group_count(), 1);
    try {
        team.join(member.get(), 0);
        FAIL() << "joined twice";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TeamGroup::join - Cant join twice!!!");
    }
    EXPECT_EQ(team.group(0).members.size(), 1u);

    team.join(member.get(), 4);
    EXPECT_EQ(member->group(), &team.group(4));
    EXPECT_TRUE(team.group(0).contains(member.get()));
    EXPECT_TRUE(team.group(4).contains(member.get()));
    EXPECT_EQ(team.group_count(), 5);
    EXPECT_EQ(team.group_index(member->group()), 4);
    const TeamGroup stranger;
    EXPECT_EQ(team.group_index(&stranger), -1);
}

TEST_F(TeamGroupsTest, GroupIndicesOutsideTheLettersAreRefused)
{
    auto member = driver_at(&map.world, 1, {});
    for (const std::int32_t index : {-2, 26, 1000}) {
        EXPECT_THROW(team.join(member.get(), index), std::out_of_range) << index;
        EXPECT_THROW(team.order(1, 0, index, true), std::out_of_range) << index;
        EXPECT_THROW(team.set_group_formation(ARROW, index, false), std::out_of_range) << index;
        EXPECT_THROW(team.group_leader(index), std::out_of_range) << index;
    }
    EXPECT_EQ(team.group_count(), 0);
    EXPECT_EQ(member->team(), nullptr);
}

TEST_F(TeamGroupsTest, FirstFreeGroupIsTheLowestEmptyOneOrGroupA)
{
    std::vector<std::unique_ptr<FakeAIDriver>> members;
    for (int i = 0; i < Team::kGroups; ++i) {
        members.push_back(driver_at(&map.world, 1, {}));
        team.join(members.back().get(), i);
        if (i == 1) {
            EXPECT_EQ(team.first_free_group(), 2);
        }
    }
    EXPECT_EQ(team.first_free_group(), 0);
}

TEST_F(TeamGroupsTest, LeadersFollowJoinOrderAndLeaving)
{
    EXPECT_EQ(team.group_leader(-1), nullptr);
    auto a = driver_at(&map.world, 1, {}, "a");
    auto c1 = driver_at(&map.world, 1, {}, "c1");
    auto c2 = driver_at(&map.world, 1, {}, "c2");
    team.join(a.get(), 0);
    team.join(c1.get(), 2);
    team.join(c2.get(), 2);
    EXPECT_EQ(team.group_leader(-1), a.get());
    EXPECT_EQ(team.group_leader(1), nullptr);
    EXPECT_EQ(team.group_leader(3), nullptr);
    team.leave(a.get());
    EXPECT_EQ(team.group_leader(-1), c1.get());

    // Destroying a driver takes it out of its group.
    c1.reset();
    EXPECT_EQ(team.group_leader(2), c2.get());
    EXPECT_EQ(team.group(2).members.size(), 1u);
}

TEST_F(TeamGroupsTest, LeaveIgnoresMembersOfOtherTeams)
{
    Team other{"Team freaks", 0};
    auto member = driver_at(&map.world, 1, {});
    team.join(member.get(), 0);
    other.leave(member.get());
    EXPECT_TRUE(team.group(0).contains(member.get()));
    team.leave(member.get());
    EXPECT_FALSE(team.group(0).contains(member.get()));
}

TEST_F(TeamGroupsTest, OrdersReachTheChosenGroupsAndHealthSums)
{
    auto a = driver_at(&map.world, 1, {});
    auto b = driver_at(&map.world, 1, {});
    team.join(a.get(), 0);
    team.join(b.get(), 1);
    b->health = 30.0f;
    team.order(5, 9, 1, false);
    team.order(7, -1, -1, true);
    EXPECT_EQ(a->calls.calls(), (std::vector<Call>{{"order", {"7", "-1", "true"}}}));
    EXPECT_EQ(b->calls.calls(), (std::vector<Call>{{"order", {"5", "9", "false"}}, {"order", {"7", "-1", "true"}}}));
    EXPECT_FLOAT_EQ(team.group(1).total_health(), 30.0f);
    EXPECT_FLOAT_EQ(team.group(2).total_health(), 0.0f);
}

TEST_F(TeamGroupsTest, QueueStandsMembersOneBehindTheOther)
{
    auto leader = driver_at(&map.world, 10, {});
    std::vector<std::unique_ptr<FakeAIDriver>> members;
    team.join(leader.get(), 0);
    for (int i = 0; i < 3; ++i) {
        members.push_back(driver_at(&map.world, 10, {-220.0f * static_cast<float>(i + 1), 0, 0}));
        team.join(members.back().get(), 0);
    }
    team.set_group_formation(QUEUE, -1, true);
    EXPECT_EQ(team.group(0).formation_type, QUEUE);
    EXPECT_EQ(leader->calls.calls(), (std::vector<Call>{{"order", {"12", "-1", "true"}}}));
    const float expected[] = {-220.0f, -440.0f, -660.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(members[static_cast<std::size_t>(i)]->calls.calls(),
                  (std::vector<Call>{{"order", {"12", "-1", "true"}}, offset(expected[i], 0, 0), {"snap_to_formation", {}}}))
            << i;
}

TEST_F(TeamGroupsTest, ArrowArmsTakeMembersInTurnAndTiesGoToJoinOrder)
{
    auto leader = driver_at(&map.world, 10, {});
    std::vector<std::unique_ptr<FakeAIDriver>> members;
    team.join(leader.get(), 0);
    for (int i = 0; i < 4; ++i) {
        members.push_back(driver_at(&map.world, 10, {5000, 0, 0}));
        team.join(members.back().get(), 0);
    }
    team.set_group_formation(ARROW, 0, false);
    const float near = -0.707f * 220.0f;
    const float far = -0.707f * 440.0f;
    EXPECT_EQ(offsets(*members[0]), (std::vector<Call>{offset(near, 0, near)}));
    EXPECT_EQ(offsets(*members[1]), (std::vector<Call>{offset(near, 0, -near)}));
    EXPECT_EQ(offsets(*members[2]), (std::vector<Call>{offset(far, 0, far)}));
    EXPECT_EQ(offsets(*members[3]), (std::vector<Call>{offset(far, 0, -far)}));
    for (const auto& member : members) EXPECT_EQ(member->calls.count("snap_to_formation"), 0u);
}

TEST_F(TeamGroupsTest, EachSlotGoesToTheNearestMemberInTheLeadersWorldFrame)
{
    auto leader = driver_at(&map.world, 0, {});
    fake_driver::state(*leader).transform.set_translation({1000, 0, 1000});
    auto first = driver_at(&map.world, 0, {1000 - 200, 0, 1000 + 200});   // at arm 1's slot
    auto second = driver_at(&map.world, 0, {1000 - 200, 0, 1000 - 200});  // at arm 0's slot
    std::vector<TeamMember*> others{first.get(), second.get()};
    place_along_arms({{-1, 0, -1}, {-1, 0, 1}}, others, leader.get(), 200.0f, false);
    EXPECT_EQ(offsets(*second), (std::vector<Call>{offset(-200, 0, -200)}));
    EXPECT_EQ(offsets(*first), (std::vector<Call>{offset(-200, 0, 200)}));
}

TEST_F(TeamGroupsTest, TheLeaderAmongTheMembersTakesNoSlot)
{
    auto leader = driver_at(&map.world, 10, {});
    auto member = driver_at(&map.world, 10, {-500, 0, 0});
    form_group({leader.get(), member.get()}, leader.get(), QUEUE, false, 200.0f);
    EXPECT_TRUE(offsets(*leader).empty());
    EXPECT_EQ(offsets(*member), (std::vector<Call>{offset(-220, 0, 0)}));
}

TEST_F(TeamGroupsTest, FormingFailsWithoutLeaderArmsOrAKnownType)
{
    auto leader = driver_at(&map.world, 10, {});
    const auto message = [&](auto action) -> std::string {
        try {
            action();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { form_group({}, nullptr, ARROW, false, 200.0f); }), "tried to form arrow with no leader");
    EXPECT_EQ(message([&] { form_group({}, leader.get(), 4, false, 200.0f); }), "Not a good Formation");
    EXPECT_EQ(message([&] { place_along_arms({}, {}, leader.get(), 200.0f, false); }), "formation internal error");
}

TEST_F(TeamGroupsTest, SetFormationAppliesTheRecordAndTheLeaderOffsets)
{
    qrn::testing::MemoryLocator locator;
    locator.files["east_formations.txt"] =
        "integer formcount = 1;\n"
        "namespace form0 = { string name = \"W\"; string alphaformtype = \"QUEUE\"; string betaformtype = \"LINE\";\n"
        "  string gammaformtype = \"CLAW\"; float betaposx = 1; float betaposy = 2; float gammaposx = 3;\n"
        "  float gammaposy = 4; }\n";
    Team filed("Team east", 0, "east_formations.txt", locator);
    auto a = driver_at(&map.world, 1, {});
    auto c = driver_at(&map.world, 1, {});
    auto d = driver_at(&map.world, 1, {});
    filed.join(a.get(), 0);
    filed.join(c.get(), 2);
    filed.join(d.get(), 3);
    filed.group(3).formation_type = CLAW;

    filed.set_formation(1, false);  // no such record
    EXPECT_TRUE(a->calls.calls().empty());

    filed.set_formation(0, false);
    EXPECT_EQ(filed.group(0).formation_type, QUEUE);
    EXPECT_EQ(filed.group(1).formation_type, ARROW);  // empty: untouched
    EXPECT_EQ(filed.group(2).formation_type, CLAW);
    EXPECT_EQ(filed.group(3).formation_type, ARROW);  // beyond the file's groups
    EXPECT_TRUE(offsets(*a).empty());
    EXPECT_EQ(offsets(*c), (std::vector<Call>{offset(3, 4, 0)}));
    EXPECT_EQ(a->calls.count("order"), 1u);
}

}  // namespace
