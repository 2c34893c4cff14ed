// The lobby: server records and "ServerList", the ip box, chat lines, player
// and team lines, the current map and the changeable map objects.
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/MapNames.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/MapRecords.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/text_console.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/text/text.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/multiplayer_connection/connection_support.h"

namespace {

using conntest::answer;
using conntest::Connection;
using conntest::lines;
using conntest::MapFolder;
using Rows = std::vector<std::vector<std::string>>;

PlayerScorePackage score(int32_t handle, int32_t points, int32_t kills, int32_t deaths, int32_t team = -1)
{
    PlayerScorePackage package;
    package.playerHandle = handle;
    package.score = points;
    package.kills = kills;
    package.deaths = deaths;
    package.team = team;
    return package;
}

PlayerInfoPackage info(uint32_t handle, const std::string& name)
{
    PlayerInfoPackage package;
    package.playerHandle = handle;
    package.playerName = name;
    return package;
}

TextMessage chat(const std::string& text)
{
    TextMessage line;
    line.text = text;
    return line;
}

using Lobby = Connection;

TEST_F(Lobby, ServerRecordsFollowTheAnswersOfTheSearch)
{
    connection->findServers(0);
    const uint32_t firstSearch = s()._enumHandle;
    EXPECT_EQ(fake.state.enumCount, dplay8::INFINITE);
    deliverEvent(answer("10.0.0.7", "5600", "Arena", 30, 1));
    deliverEvent(answer("10.0.0.8", "5600", "Dunes", 40));
    // A host already listed updates its name and ping in place.
    deliverEvent(answer("10.0.0.7", "5600", "Arena II", 12, 0));
    EXPECT_EQ(lines(*s()._serverList), (Rows{{"Arena II", "12", "YES"}, {"Dunes", "40", "NO"}}));
    // Another port is another server.
    deliverEvent(answer("10.0.0.7", "5601", "Arena", 9));
    EXPECT_EQ(s()._serverList->lineCount(), 3);
    EXPECT_EQ(s()._serverRecords[0].size(), 3u);

    // The list being searched: nothing happens.
    fake.state.cancels.clear();
    connection->findServers(0);
    EXPECT_TRUE(fake.state.cancels.empty());
    EXPECT_EQ(s()._serverList->lineCount(), 3);
    EXPECT_EQ(s()._enumHandle, firstSearch);

    // The other list: the search restarts and that list starts empty.
    s()._serverRecords[1].push_back(std::make_unique<ConnectionManager::State::ServerRecord>());
    connection->findServers(1);
    ASSERT_EQ(fake.state.cancels.size(), 1u);
    EXPECT_EQ(fake.state.cancels[0].first, firstSearch);
    EXPECT_NE(s()._enumHandle, firstSearch);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    EXPECT_TRUE(s()._serverRecords[1].empty());
    EXPECT_EQ(s()._serverRecords[0].size(), 3u);
    deliverEvent(answer("10.0.0.9", "5600", "Canyon"));
    EXPECT_EQ(s()._serverRecords[1].size(), 1u);
    EXPECT_EQ(s()._serverList->lineCount(), 4);
}

TEST_F(Lobby, HostsOfListZeroExpireTenSecondsAfterTheirLastAnswerAndListOneNever)
{
    connection->findServers(1);
    deliverEvent(answer("10.0.0.1", "5600", "Kept"));
    connection->findServers(0);
    deliverEvent(answer("10.0.0.2", "5600", "Stale"));
    deliverEvent(answer("10.0.0.3", "5600", "Fresh"));
    pass(6.0f);
    deliverEvent(answer("10.0.0.3", "5600", "Fresh"));
    pass(3.75f);
    EXPECT_EQ(s()._serverList->lineCount(), 3);
    pass(0.25f);  // "Stale" answered 10 s ago
    EXPECT_EQ(lines(*s()._serverList), (Rows{{"Kept", "20", "NO"}, {"Fresh", "20", "NO"}}));
    pass(6.0f);
    EXPECT_EQ(lines(*s()._serverList), (Rows{{"Kept", "20", "NO"}}));
    pass(500.0f);
    EXPECT_EQ(s()._serverRecords[1].size(), 1u);
    EXPECT_EQ(s()._serverList->lineCount(), 1);
}

TEST_F(Lobby, ChangingTheListAddsItsLinesInCapitalsAndEndsTheSearch)
{
    connection->findServers(1);
    deliverEvent(answer("10.0.0.1", "5600", "Big arena", 5, 1));
    connection->findServers(0);
    deliverEvent(answer("10.0.0.2", "5600", "small den"));
    connection->changeList(1);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(s()._currentServerList, 1u);
    // The lines shown before stay; list 1's follow in capitals.
    EXPECT_EQ(lines(*s()._serverList),
              (Rows{{"Big arena", "5", "YES"}, {"small den", "20", "NO"}, {"BIG ARENA", "5", "YES"}}));
}

TEST_F(Lobby, TheIpBoxShowsTheSelectedServersAddressAsPlainText)
{
    TextConsole ipBox;
    ipBox.set_line_text(0, "typed");
    connection->_ipBox = &ipBox;
    connection->findServers(0);
    deliverEvent(answer("100%s", "5600", "Odd"));
    pass(0.1f);
    EXPECT_EQ(ipBox.line(0).text, "typed");  // nothing selected
    s()._serverList->setSelected(0, true);
    pass(0.1f);
    ASSERT_EQ(ipBox.line_count(), 1u);
    EXPECT_EQ(ipBox.line(0).text, "100%s");
    connection->_ipBox = nullptr;
}

TEST_F(Lobby, PlayerLinesFollowInfoScoresRenamesAndRemovals)
{
    joinSession();
    deliver(score(7, 3, 4, 1));
    EXPECT_EQ(lines(*s()._playerList), (Rows{{"Cornholio", "3", "4", "1"}}));
    deliver(info(7, "Viper"));
    deliver(info(9, "Hawk"));
    EXPECT_EQ(lines(*s()._playerList), (Rows{{"Viper", "3", "4", "1"}, {"Hawk", "0", "0", "0"}}));
    // Sorted by score.
    deliver(score(9, 8, 8, 0));
    EXPECT_EQ(lines(*s()._playerList), (Rows{{"Hawk", "8", "8", "0"}, {"Viper", "3", "4", "1"}}));

    YouAre you;
    you.playerHandle = 7;
    deliver(you);
    EXPECT_EQ(connection->localPlayerHandle(), 7u);
    deliver(score(7, 11, 12, 2));
    EXPECT_EQ(s()._playerScore, 11);
    EXPECT_EQ(s()._playerKills, 12);
    EXPECT_EQ(s()._playerDeaths, 2);
    ChangePlayerName renamed;
    renamed.playerHandle = 7;
    renamed.playerName = "Cobra";
    deliver(renamed);
    EXPECT_EQ(s()._playerName, "Cobra");
    renamed.playerHandle = 12;
    renamed.playerName = "Newcomer";
    deliver(renamed);
    EXPECT_EQ(s()._playerName, "Cobra");
    EXPECT_EQ(lines(*s()._playerList),
              (Rows{{"Cobra", "11", "12", "2"}, {"Hawk", "8", "8", "0"}, {"Newcomer", "0", "0", "0"}}));
    RemovePlayerPackage gone;
    gone.playerHandle = 9;
    deliver(gone);
    gone.playerHandle = 99;
    deliver(gone);
    EXPECT_EQ(lines(*s()._playerList), (Rows{{"Cobra", "11", "12", "2"}, {"Newcomer", "0", "0", "0"}}));
}

TEST_F(Lobby, ScoreLinesTakeTheirTeamsColourOnlyInATeamGame)
{
    joinSession();
    const std::array<float, 4> own = s()._playerList->lineColor();
    struct Case {
        std::string name;
        uint8_t teamPlay;
        int32_t team;
        std::array<float, 4> color;
    };
    const Case cases[] = {
        {"free for all", 0, 2, own},
        {"team 2 is blue", 1, 2, {0, 0, 1, 1}},
        {"team 5 is cyan", 1, 5, {0, 1, 1, 1}},
        {"no team is red", 1, -1, {1, 0, 0, 1}},
        {"out of range leaves the colour", 1, 6, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s()._teamPlay = c.teamPlay;
        deliver(score(4, 1, 1, 1, c.team));
        EXPECT_EQ(s()._playerList->line(s()._playerList->findLine(4)).color, c.color);
    }
}

TEST_F(Lobby, TeamLinesAreNamedFromTheMapAndSortedByScore)
{
    MapFolder maps({"dunes"});
    joinSession();
    CurrentMapPackage map;
    map.mapName = "dunes";
    map.teamPlay = 1;
    map.teamCount = 2;
    map.setTeamName(0, "Reds");
    map.setTeamName(1, "Greens");
    deliver(map);
    TeamScorePackage team;
    team.team = 0;
    team.score = 4;
    team.kills = 5;
    team.deaths = 6;
    deliver(team);
    team.team = 1;
    team.score = 9;
    deliver(team);
    for (int32_t bad : {-1, 6}) {
        team.team = bad;
        deliver(team);
    }
    EXPECT_EQ(lines(*s()._teamList), (Rows{{"Greens", "9", "5", "6"}, {"Reds", "4", "5", "6"}}));
    EXPECT_EQ(s()._teamList->line(0).color, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(s()._teamList->line(1).color, (std::array<float, 4>{1, 0, 0, 1}));
}

TEST_F(Lobby, ChatLinesExpireAfterTheirTimeAndTheNewestStaysInView)
{
    joinSession();
    for (int i = 0; i < 10; ++i) {
        deliver(chat("line " + std::to_string(i)));
        clock.seconds += 5.0f;
    }
    ASSERT_EQ(s()._messageList->lineCount(), 10);
    EXPECT_EQ(s()._messageList->line(0).texts[0], "LINE 0");
    EXPECT_FALSE(s()._messageList->canScrollDown());
    EXPECT_TRUE(s()._messageList->canScrollUp());
    // Lines 0 to 3 arrived more than 30 s ago; line 4 exactly 30 s ago.
    clock.seconds = 150.0f;
    connection->expireMessages(30.0f);
    ASSERT_EQ(s()._messageList->lineCount(), 6);
    EXPECT_EQ(s()._messageList->line(0).texts[0], "LINE 4");
    EXPECT_EQ(s()._messageList->line(5).texts[0], "LINE 9");
    EXPECT_FALSE(s()._messageList->canScrollDown());
    EXPECT_EQ(std::bit_cast<float>(s()._messageList->line(5).id), 145.0f);
    // Nothing old enough: nothing changes.
    connection->expireMessages(30.0f);
    EXPECT_EQ(s()._messageList->lineCount(), 6);
}

TEST_F(Lobby, TheCurrentMapKeepsSixTeamNamesResetsTheRoundAndStartsTheGame)
{
    MapFolder maps({"dunes"});
    joinSession();
    s()._playerScore = 5;
    s()._playerKills = 6;
    s()._playerDeaths = 7;
    s()._changeables[3] = "gate";
    s()._archiveCache["data\\x.txt"] = std::make_unique<ArchivePackage>();
    s()._playerList->addLine({"Stays", "0", "0", "0"}, 4, 0);
    CurrentMapPackage map;
    map.mapName = "dunes";
    map.teamPlay = 1;
    map.teamCount = 6;
    for (int i = 0; i < 6; ++i) map.setTeamName(i, "team" + std::to_string(i));
    deliver(map);
    EXPECT_EQ(s()._teamPlay, 1);
    EXPECT_EQ(s()._maxTeams, 6);
    EXPECT_EQ(s()._teamNames, (std::array<std::string, 6>{"team0", "team1", "team2", "team3", "team4", "team5"}));
    EXPECT_EQ(s()._playerScore + s()._playerKills + s()._playerDeaths, 0);
    EXPECT_TRUE(s()._changeables.empty());
    EXPECT_TRUE(s()._archiveCache.empty());
    EXPECT_EQ(s()._playerList->lineCount(), 1);
    EXPECT_EQ(test_application::state(application).log.named("request_game"),
              (std::vector<Call>{{"request_game", {"dunes"}}}));
    EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
}

TEST_F(Lobby, ATeamCountOutsideZeroToSixIsRefusedWithADebugLineAndTheGameStillStarts)
{
    MapFolder maps({"dunes"});
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });
    joinSession();
    for (std::int32_t count : {7, -1, 8, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(count);
        debug.clear();
        s()._maxTeams = 3;
        CurrentMapPackage map;
        map.mapName = "dunes";
        map.teamPlay = 1;
        map.teamCount = count;
        deliver(map);
        EXPECT_EQ(s()._maxTeams, 0);
        EXPECT_NE(debug.find("ConnectionManager::on_current_map - refused the team count " + std::to_string(count) +
                             ": it is not 0 to 6."),
                  std::string::npos)
            << debug;
        EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
    }
    win32::testing::set_debug_output_sink({});
}

TEST_F(Lobby, AMapThatCannotBeLoadedHereLeavesTheSessionWithALobbyLine)
{
    MapFolder maps({"dunes"});
    struct Case {
        std::string map;
        std::string line;
    };
    const Case cases[] = {
        {"canyon", "LEFT THE SESSION: THE MAP CANYON IS NOT INSTALLED"},
        {"..\\..\\etc", "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
        {"dunes/../dunes", "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
        {"c:dunes", "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
        {"dun\x01" "es", "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
        {std::string(256, 'd'), "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
        {"", "LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        joinSession();
        s()._messageList->clear();
        CurrentMapPackage map;
        map.mapName = c.map;
        deliver(map);
        EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
        EXPECT_EQ(lines(*s()._messageList), (Rows{{c.line}}));
    }
    EXPECT_TRUE(test_application::state(application).log.named("request_game").empty());
    EXPECT_TRUE(is_plain_data_name("dunes"));
    EXPECT_TRUE(is_plain_data_name(std::string(255, 'd')));
}

// A drawable map model.
class Model : public qrn::RenderableObject3D {
public:
    void render(qrn::RenderDevice&) override {}
};

// A lobby whose debug output is kept, with a game world to enter.
class Logged : public Lobby {
protected:
    Logged() { win32::testing::set_debug_output_sink([this](std::string_view text) { debug += text; }); }
    ~Logged() override
    {
        win32::testing::set_debug_output_sink({});
        connection->_gameWorld = nullptr;
    }
    std::size_t logged(const std::string& text) const
    {
        std::size_t count = 0;
        for (std::size_t at = debug.find(text); at != std::string::npos; at = debug.find(text, at + 1)) ++count;
        return count;
    }

    // The world's map models (Changeables), made before the world and gone after it.
    Model model;
    Model node;
    GameWorld world;
    std::string debug;
};

TEST_F(Logged, PlayerNamesLongerThanTheSessionKeepsAreCutWithALogLine)
{
    joinSession();
    YouAre you;
    you.playerHandle = 7;
    deliver(you);
    deliver(info(9, "Hawk"));
    struct Case {
        std::string what;
        bool rename;      // a ChangePlayerName, else a PlayerInfoPackage
        uint32_t handle;  // 7 the local player, 9 listed, others new
        std::size_t length;
        std::string handler;
    };
    const Case cases[] = {
        {"a new line at the limit", false, 20, kMaxPlayerNameLength, ""},
        {"a new line one over", false, 21, kMaxPlayerNameLength + 1, "on_player_info"},
        {"a listed line of a megabyte", false, 9, 1024 * 1024, "on_player_info"},
        {"a rename of a megabyte", true, 9, 1024 * 1024, "on_change_player_name"},
        {"a rename of a new player", true, 22, 4096, "on_change_player_name"},
        {"the local player renamed at the limit", true, 7, kMaxPlayerNameLength, ""},
        {"the local player renamed one over", true, 7, kMaxPlayerNameLength + 1, "on_change_player_name"},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        const std::string name(c.length, ++letter);
        if (c.rename) {
            ChangePlayerName renamed;
            renamed.playerHandle = c.handle;
            renamed.playerName = name;
            deliver(renamed);
        } else {
            deliver(info(c.handle, name));
        }
        const std::string kept = name.substr(0, kMaxPlayerNameLength);
        const std::int32_t line = s()._playerList->findLine(c.handle);
        ASSERT_GE(line, 0);
        EXPECT_EQ(s()._playerList->line(line).texts[0], kept);
        if (c.handle == 7) EXPECT_EQ(s()._playerName, kept);
        if (c.handler.empty()) {
            EXPECT_TRUE(debug.empty()) << debug;
        } else {
            EXPECT_EQ(logged("ConnectionManager::" + c.handler + " - cut a player name of " + std::to_string(c.length) +
                             " bytes to 32."),
                      1u)
                << debug;
        }
    }
    // One line per handle, none added by the cut names.
    EXPECT_EQ(s()._playerList->lineCount(), 5);
}

TEST_F(Logged, RadarSettingsOutsideAGameAreRefusedWithALogLineAndLeftToTheRadarInOne)
{
    joinSession();
    for (float range : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, 6000.0f}) {
        RadarPackage radar;
        radar.enabled = 1;
        radar.range = range;
        deliver(radar);
    }
    EXPECT_EQ(logged("ConnectionManager::on_radar - refused the radar range "), 4u) << debug;
    EXPECT_EQ(logged("ConnectionManager::on_radar - refused the radar range 6000.000000 outside a game."), 1u) << debug;
    EXPECT_EQ(connection->state(), ConnectionManager::kConnected);

    connection->_gameWorld = &world;
    debug.clear();
    RadarPackage radar;
    radar.range = 6000.0f;
    deliver(radar);
    EXPECT_TRUE(debug.empty()) << debug;
}

class Changeables : public Logged {
protected:
    Changeables()
    {
        auto objects = std::make_unique<ObjectManager>(nullptr);
        ::fake(*objects).animated_objects.push_back({"gate", AnimatedObject{&model, &node, {}, 4.0f, false}});
        test_world::install_object_manager(world.playfield(), std::move(objects));
    }
    AnimatedObject& gate() { return ::fake(*world.playfield().object_manager()).animated_objects[0].second; }
    void command(uint8_t code, uint32_t handle, const std::string& name = {})
    {
        ChangeableInfoPackage package;
        package.command = code;
        package.changeableHandle = handle;
        package.changeableName = name;
        deliver(package);
    }

};

TEST_F(Changeables, AnnouncedObjectsFollowTheServersCommands)
{
    joinSession();
    connection->_gameWorld = &world;
    command(2, 40);  // never announced: nothing
    EXPECT_FALSE(gate().active);
    EXPECT_TRUE(debug.empty());
    command(5, 40, "gate");
    EXPECT_EQ(s()._changeables.at(40), "gate");

    struct Case {
        std::string name;
        uint8_t code;
        bool visible;
        bool stopAtEnd;
        bool moves;  // the ramp restarts: at value, going at rate
        float value;
        float rate;
    };
    const Case cases[] = {
        {"open", 2, true, true, true, 0.0f, 1.0f},
        {"close", 3, true, true, true, 4.0f, -1.0f},
        {"loop", 4, true, false, true, 0.0f, 1.0f},
        {"hide", 1, false, false, false, 0.0f, 0.0f},
        {"show", 0, true, false, false, 0.0f, 0.0f},
        {"unknown command", 9, true, false, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.seconds += 1.0f;
        const qrn::TimeRamp before = gate().ramp;
        command(c.code, 40);
        EXPECT_EQ(model.is_visible(), c.visible);
        EXPECT_EQ(node.is_visible(), c.visible);
        EXPECT_EQ(gate().active, c.stopAtEnd);
        if (c.moves) {
            EXPECT_EQ(gate().ramp.time(), c.value);
            EXPECT_EQ(gate().ramp.rate, c.rate);
        } else {
            EXPECT_EQ(gate().ramp.time(), before.time());
            EXPECT_EQ(gate().ramp.rate, before.rate);
        }
    }
    EXPECT_TRUE(debug.empty());
}

TEST_F(Changeables, FaultsOfTheServerAreLoggedAndTheSessionGoesOn)
{
    joinSession();
    command(5, 41, "gate");  // no world yet
    EXPECT_NE(debug.find("ConnectionManager::on_changeable_info - cant receive this whitout a valid _gameWorld "
                         "pointer."),
              std::string::npos);
    EXPECT_TRUE(s()._changeables.empty());
    connection->_gameWorld = &world;
    debug.clear();
    command(5, 42, "tower");
    command(2, 42);
    EXPECT_NE(debug.find("ConnectionManager::on_changeable_info - invalid Animatable Object."), std::string::npos);
    deliver(chat("still here"));
    EXPECT_EQ(s()._messageList->lineCount(), 1);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
}

}  // namespace
