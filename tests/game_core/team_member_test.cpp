#include <gtest/gtest.h>

#include <memory>

#include "Source/GameWorld/Team.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeTeam.h"
#include "tests/game_core/game_support.h"

namespace {

class TeamMemberTest : public ::testing::Test {
protected:
    void SetUp() override { fake_team::log().clear(); }
    LoadedMap map;
    Team team{"Team freaks", 0};
};

TEST_F(TeamMemberTest, StartsWithoutTeamOrGroupAndAnswersMinusOneForItsOrderWord)
{
    const FakeDriver driver(&map.world);
    EXPECT_EQ(driver.team(), nullptr);
    EXPECT_EQ(driver.group(), nullptr);
    EXPECT_EQ(driver.order_word(), -1);
}

TEST_F(TeamMemberTest, DestroyingADriverThatNeverJoinedTouchesNoTeam)
{
    {
        const FakeDriver driver(&map.world);
    }
    EXPECT_EQ(fake_team::log().count("Team::leave"), 0u);
}

TEST_F(TeamMemberTest, DestroyingADriverLeavesItsTeamSoTheNextMemberLeads)
{
    auto leader = std::make_unique<FakeDriver>(&map.world, 100.0f, 0, "leader");
    FakeAIDriver follower(&map.world);
    team.join(leader.get(), 2);
    team.join(&follower, 2);
    EXPECT_EQ(leader->team(), &team);
    EXPECT_EQ(leader->group(), &team.group(2));
    EXPECT_EQ(team.group_leader(2), leader.get());

    TeamMember* const gone = leader.get();
    leader.reset();
    const auto leaves = fake_team::log().named("Team::leave");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].args, (std::vector<std::string>{"Team freaks", call_arg::text(gone)}));
    EXPECT_EQ(team.group_leader(2), &follower);
}

TEST_F(TeamMemberTest, TheBaseFormationOperationsDoNothingAndOrderReachesTheDriver)
{
    FakeDriver driver(&map.world);
    TeamMember& member = driver;
    member.set_formation_offset(1, 2, 3);
    member.snap_to_formation();
    member.order(4, 7, true);
    EXPECT_EQ(driver.orders.calls(), (std::vector<Call>{{"order", {"4", "7", "true"}}}));
}

}  // namespace
