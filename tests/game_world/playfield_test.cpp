#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/Clan.h"
#include "tests/fakes/GameWorld/FakeTeam.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/game_world/world_support.h"

namespace {

using game_world_test::WorldFixture;

using PlayFieldTest = WorldFixture;

TEST_F(PlayFieldTest, TeamsAndClansAreFiledByIndexAndId)
{
    const std::pair<int, const char*> teams[] = {{0, "Team freaks"},        {1, "Team hitech"},
                                                 {2, "Team bikers"},        {3, "Team military"},
                                                 {4, "Team Black Raiders"}, {5, "Team Interactive"}};
    for (const auto& [index, name] : teams) {
        ASSERT_NE(playfield().team(index), nullptr) << index;
        EXPECT_EQ(playfield().team(index)->name(), name);
    }
    EXPECT_EQ(playfield().team(6), nullptr);
    EXPECT_EQ(playfield().team(-1), nullptr);

    const std::pair<int, const char*> clans[] = {
        {1, "Freaks Clan"}, {2, "Hitech Clan"}, {3, "Bikers Clan"}, {4, "Military Clan"}, {5, "Black Raiders Clan"}};
    for (const auto& [id, name] : clans) {
        ASSERT_NE(playfield().clan_by_id(id), nullptr) << id;
        EXPECT_EQ(playfield().clan_by_id(id)->name(), name);
        EXPECT_EQ(playfield().clan_by_name(name), playfield().clan_by_id(id));
    }
    EXPECT_EQ(playfield().clan_by_id(0), nullptr);
    EXPECT_EQ(playfield().clan_by_id(6), nullptr);
}

TEST_F(PlayFieldTest, TeamsReadTheirFormationsFilesInStorageOrder)
{
    fake_team::log().clear();
    world.reset();
    world = std::make_unique<GameWorld>();
    std::vector<std::string> files;
    for (const Call& call : fake_team::log().named("Team::Team"))
        files.push_back(call.args[0] + ":" + call.args.back());
    EXPECT_EQ(files, (std::vector<std::string>{"Team hitech:north_formations.txt", "Team bikers:west_formations.txt",
                                               "Team freaks:south_formations.txt", "Team military:east_formations.txt",
                                               "Team Black Raiders:east_formations.txt",
                                               "Team Interactive:east_formations.txt"}));
}

TEST_F(PlayFieldTest, FindsDriversByNameWithoutCaseAndById)
{
    auto* first = add_driver(100.0f, 7u, "red_1");
    auto* second = add_driver(100.0f, 9u, "Red_1");
    first->health = 0.0f;
    first->dead = true;
    EXPECT_EQ(playfield().find_car_by_name("RED_1"), first);  // dead ones too, the first added
    EXPECT_EQ(playfield().find_car_by_name("red_2"), nullptr);
    EXPECT_EQ(playfield().find_car_by_name("red_1 "), nullptr);
    EXPECT_EQ(playfield().find_car_by_id(9), second);
    EXPECT_EQ(playfield().find_car_by_id(8), nullptr);
}

TEST_F(PlayFieldTest, SetAlliesAlliesOnlyTheListedClans)
{
    Clan* hitech = playfield().clan_by_id(2);
    Clan* bikers = playfield().clan_by_id(3);
    Clan* freaks = playfield().clan_by_id(1);
    playfield().set_allies({"Hitech", "bikers", "pirates"});
    EXPECT_TRUE(hitech->is_friend(bikers));
    EXPECT_TRUE(bikers->is_friend(hitech));
    EXPECT_TRUE(hitech->is_enemy(freaks));
    for (int id : {1, 4, 5}) EXPECT_TRUE(playfield().clan_by_id(id)->allies().empty()) << id;

    playfield().set_allies({"MILITARY"});
    EXPECT_TRUE(playfield().clan_by_id(4)->allies().empty());

    playfield().set_allies({"freaks", "black_raiders"});
    playfield().clear_allies();
    for (int id = 1; id <= 5; ++id) EXPECT_TRUE(playfield().clan_by_id(id)->allies().empty()) << id;
}

TEST_F(PlayFieldTest, AlliesAreOneSidedAndANullClanIsAnEnemy)
{
    Clan a("A", 1), b("B", 2), c("C", 3);
    a.set_allies({&a, &b, &c});
    EXPECT_TRUE(a.is_friend(&b));
    EXPECT_TRUE(a.is_friend(&c));
    EXPECT_TRUE(b.is_enemy(&a));
    EXPECT_TRUE(c.is_enemy(&a));
    EXPECT_TRUE(a.is_enemy(nullptr));
}

struct OrderCase {
    const char* handle;
    const char* word;
    const char* argument;
    // "team kind argument group", or "" when nothing is ordered.
    const char* expected;
};

TEST_F(PlayFieldTest, OrderGroupMapsWordsAndArguments)
{
    const OrderCase cases[] = {
        {"1b", "ATTACK", "", "Team hitech 4 -1 1"},
        {"0a", "wait", "ignored", "Team freaks 2 -1 0"},
        {"5z", "empty", "", "Team Interactive 1 -1 25"},
        {"3c", "guard", "", "Team military 3 -1 2"},
        {"4d", "protect_tl", "", "Team Black Raiders 8 -1 3"},
        {"2a", "protect", "", "Team bikers 6 -1 0"},
        {"2a", "patrol_wp", "c", "Team bikers 9 2 0"},
        {"2a", "protect_wp", "a", "Team bikers 10 0 0"},
        {"2a", "Follow_WP", "z", "Team bikers 11 25 0"},
        {"2a", "patrol_wp", "cd", "Team bikers 9 -1 0"},
        {"2a", "patrol_wp", "", "Team bikers 9 -1 0"},
        {"2a", "attack", "3b", "Team bikers 4 -1 0"},  // that group has no leader
        {"6a", "attack", "", ""},
        {"1", "attack", "", ""},
        {"1A", "attack", "", ""},
        {"1b", "dance", "", ""},
    };
    for (const OrderCase& c : cases) {
        fake_team::log().clear();
        playfield().order_group(c.handle, c.word, c.argument, true);
        const auto orders = fake_team::log().named("Team::order");
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(orders.empty()) << c.handle << " " << c.word;
            continue;
        }
        ASSERT_EQ(orders.size(), 1u) << c.handle << " " << c.word << " " << c.argument;
        const auto& a = orders[0].args;
        EXPECT_EQ(a[0] + " " + a[1] + " " + a[2] + " " + a[3], c.expected) << c.word << " " << c.argument;
        EXPECT_EQ(a[4], "true");
    }
}

TEST_F(PlayFieldTest, OrderGroupRejectsBadArguments)
{
    const std::pair<const char*, const char*> cases[] = {
        {"attack", "x"}, {"protect", "9a"}, {"patrol_wp", "C"}, {"follow_wp", "1"}};
    for (const auto& [word, argument] : cases) {
        fake_team::log().clear();
        const std::string expected =
            std::string(word).ends_with("_wp") ? "Bad argument to waypoint-order" : "Bad handle as argument";
        try {
            playfield().order_group("1b", word, argument, false);
            ADD_FAILURE() << word << " " << argument << " did not throw";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
        EXPECT_EQ(fake_team::log().count("Team::order"), 0u) << word;
    }
}

TEST_F(PlayFieldTest, ProtectNamesTheLeaderOfTheArgumentGroup)
{
    // Handles come from the map's object manager.
    field().object_manager = std::make_unique<ObjectManager>(nullptr);
    auto* leader = add_driver();
    ASSERT_NE(leader->handle(), kNoObject);
    playfield().team(2)->join(leader, 2);  // group c of "Team bikers"
    fake_team::log().clear();
    playfield().order_group("1a", "protect", "2c", false);
    const auto orders = fake_team::log().named("Team::order");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].args[2], std::to_string(leader->handle()));
}

// Looks around the play field while it is deleted.
class ProbeDriver : public FakeDriver {
public:
    struct Seen {
        int kill_all_calls = -1;
        bool team_listed = false;
        bool object_manager = false;
        std::size_t cars_left = 99;
    };
    ProbeDriver(GameWorld* world, Seen& seen) : FakeDriver(world), seen_(seen) {}
    ~ProbeDriver() override
    {
        PlayFieldDescription& playfield = GameWorld::instance()->playfield();
        seen_.kill_all_calls = fake_arms::state(*playfield.projectile_manager()).kill_all_calls;
        seen_.team_listed = playfield.team(1) != nullptr && playfield.team(1)->group_leader(0) == this;
        seen_.object_manager = playfield.object_manager() != nullptr;
        seen_.cars_left = playfield.cars().size();
    }

private:
    Seen& seen_;
};

TEST_F(PlayFieldTest, DestructionKillsProjectilesFirstAndDriversWhileTeamsAndHandlesExist)
{
    field().object_manager = std::make_unique<ObjectManager>(nullptr);
    add_driver();
    ProbeDriver::Seen seen;
    auto* probe = add_driver<ProbeDriver>(seen);
    playfield().team(1)->join(probe, 0);
    world.reset();
    EXPECT_EQ(seen.kill_all_calls, 1);
    EXPECT_TRUE(seen.team_listed);
    EXPECT_TRUE(seen.object_manager);
    EXPECT_EQ(seen.cars_left, 0u);  // the driver left the list before it was deleted
}

TEST_F(PlayFieldTest, AWorldWhoseMapNeverLoadedIsDestroyedCleanly)
{
    EXPECT_EQ(playfield().landscape(), nullptr);
    EXPECT_EQ(playfield().object_manager(), nullptr);
    EXPECT_EQ(playfield().hud(), nullptr);
    EXPECT_NE(playfield().effect_manager(), nullptr);
    EXPECT_NE(playfield().pickup_manager(), nullptr);
    EXPECT_NE(playfield().game_camera(), nullptr);
    EXPECT_NO_THROW(world.reset());
}

TEST_F(PlayFieldTest, GroupHandles)
{
    const std::pair<const char*, bool> cases[] = {{"0a", true}, {"5z", true}, {"5z7", true}, {"6a", false},
                                                  {"1", false}, {"", false},  {"1A", false}, {"/a", false}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_group_handle(text), expected) << text;
}

}  // namespace
