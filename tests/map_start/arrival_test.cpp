#include <memory>
#include <string>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/Interface/FakeRadar.h"
#include "tests/map_start/map_start_support.h"

namespace {

using map_start_test::MapFixture;

// A session with the local player 7 and a play field whose HUD exists.
class Arrival : public MapFixture {
protected:
    Arrival()
    {
        fake(connection).state = ConnectionManager::kConnected;
        fake(connection).local_player_handle = 7;
        make_world();
        field().hud = std::make_unique<HUD>(nullptr, world.get());
    }
    AddCarController package(std::uint32_t player, std::int32_t team = -1, const std::string& car = "buggy")
    {
        AddCarController p;
        p.playerHandle = player;
        p.car = car;
        p.driverName = "Ann";
        p.weapons[0] = "minigun";
        p.weapons[5] = "mines";
        p.x = 1500.0f;
        p.z = -2500.0f;
        p.team = team;
        return p;
    }
    void profile(const std::string& car, const std::string& blocks)
    {
        folder.write("data/profiles/" + car + "-setting.xml",
                     "<?xml version=\"1.0\" ?>\n<ScriptDataBase name=\"" + car + "-setting\">\n" + blocks +
                         "</ScriptDataBase>\n");
    }
    std::string arrival_error(AddCarController p)
    {
        try {
            playfield().on_add_car(p);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(Arrival, TheLocalPlayersCarIsInteractiveFollowedAndShown)
{
    AddCarController mine = package(7);
    AddCarController theirs = package(9);
    playfield().on_add_car(mine);
    playfield().on_add_car(theirs);

    ASSERT_EQ(playfield().cars().size(), 2u);
    CarController* local = playfield().cars()[0];
    CarController* remote = playfield().cars()[1];
    EXPECT_TRUE(local->is_a(class_id::InteractiveController));
    EXPECT_TRUE(remote->is_a(class_id::NetworkController));
    EXPECT_FALSE(remote->is_a(class_id::InteractiveController));
    EXPECT_EQ(playfield().find_car_by_id(7), local);
    EXPECT_EQ(playfield().find_car_by_id(9), remote);
    EXPECT_EQ(fake(*field().game_camera).car, local);
    EXPECT_EQ(fake(*field().game_camera).mode, GameCamera::kFollow);
    EXPECT_EQ(fake_interface::state(*field().hud).player, local);
    EXPECT_EQ(local->name(), "Ann");
    EXPECT_EQ(fake_car::state(*local->car()).log.names().back(), "place_upright");
    // The radar shows each car in its team's colour (none: the colour of players without a team).
    const ConnectionManager::Color colour = connection.getTeamColor(-1);
    const Radar::Color shown = fake_interface::state(*field().hud->radar()).entries.at(remote).color;
    EXPECT_EQ(shown.r, colour.r);
    EXPECT_EQ(shown.g, colour.g);
    EXPECT_EQ(shown.b, colour.b);
}

TEST_F(Arrival, ArmourComesFromTheSettingProfileElseIsAHundred)
{
    profile("armoured", "<block name=\"multiplayer\"><float name=\"armour\" value=\"80\"/></block>\n");
    profile("bare", "<block name=\"multiplayer\"><float name=\"speed\" value=\"3\"/></block>\n");
    playfield().on_add_car(*std::make_unique<AddCarController>(package(9, -1, "armoured")));
    playfield().on_add_car(*std::make_unique<AddCarController>(package(10, -1, "bare")));
    playfield().on_add_car(*std::make_unique<AddCarController>(package(11, -1, "unprofiled")));

    ASSERT_EQ(playfield().cars().size(), 3u);
    EXPECT_FLOAT_EQ(playfield().cars()[0]->health, 80.0f);
    EXPECT_FLOAT_EQ(playfield().cars()[1]->health, 100.0f);
    EXPECT_FLOAT_EQ(playfield().cars()[2]->health, 100.0f);
}

struct TeamCase {
    const char* name;
    bool teams;
    std::int32_t team;
    std::int32_t team_index;  // where the car joins (group a)
    const char* clan;         // its clan's name, or "" for none
};

const TeamCase kTeamCases[] = {
    {"free_for_all_joins_the_freaks", false, 3, 0, ""},
    {"teams_military", true, 3, 3, "Military Clan"},
    {"teams_freaks", true, 0, 0, "Freaks Clan"},
    {"teams_interactive_has_no_clan", true, 5, 5, ""},
};

class ArrivalTeams : public Arrival, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(ArrivalTeams, JoinGroupAOfTheirTeamWithItsClan)
{
    const TeamCase& c = GetParam();
    fake(connection).team_play = c.teams;
    AddCarController p = package(9, c.team);
    playfield().on_add_car(p);

    ASSERT_EQ(playfield().cars().size(), 1u);
    auto* driver = dynamic_cast<TeamMember*>(playfield().cars()[0]);
    const TeamGroup& group = playfield().team(c.team_index)->group(0);
    ASSERT_EQ(group.members.size(), 1u);
    EXPECT_EQ(group.members[0], driver);
    if (c.clan[0] == '\0') EXPECT_EQ(driver->clan(), nullptr);
    else EXPECT_EQ(driver->clan(), playfield().clan_by_name(c.clan));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrivalTeams, ::testing::ValuesIn(kTeamCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::int32_t team;
    const char* car;
    const char* error;
    float x = 0.0f;  // the position the host sends
};

const RefusedCase kRefused[] = {
    {"team_seven", 7, "buggy", "Error in on_add_car - Invalid team!"},
    {"team_minus_one", -1, "buggy", "Error in on_add_car - Invalid team!"},
    {"car_type_leading_out", 1, "..\\buggy", "Error in on_add_car - Invalid car type!"},
    {"car_type_with_a_separator", 1, "cars/buggy", "Error in on_add_car - Invalid car type!"},
    {"position_not_a_number", 1, "buggy", "Error in on_add_car - Invalid position!",
     std::numeric_limits<float>::quiet_NaN()},
    {"position_infinite", 1, "buggy", "Error in on_add_car - Invalid position!", std::numeric_limits<float>::infinity()},
};

class ArrivalRefused : public Arrival, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ArrivalRefused, FailsBeforeAnyDriverIsBuilt)
{
    const RefusedCase& c = GetParam();
    fake(connection).team_play = true;
    AddCarController refused = package(7, c.team, c.car);
    refused.x = c.x;
    refused.z = c.x;
    EXPECT_EQ(arrival_error(refused), c.error);
    EXPECT_TRUE(playfield().cars().empty());
    EXPECT_EQ(fake(*field().game_camera).car, nullptr);
    EXPECT_EQ(fake_interface::state(*field().hud).player, nullptr);
    EXPECT_TRUE(fake_interface::state(*field().hud->radar()).entries.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrivalRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Arrival, APlayerNameLosesControlBytesAndIsCutTo32Bytes)
{
    AddCarController p = package(9);
    p.driverName = "a\x01" "b\n" + std::string(40, 'x');
    playfield().on_add_car(p);
    ASSERT_EQ(playfield().cars().size(), 1u);
    EXPECT_EQ(playfield().cars()[0]->name(), "ab" + std::string(30, 'x'));
}

}  // namespace
