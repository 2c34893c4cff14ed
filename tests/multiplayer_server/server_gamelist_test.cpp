// The game-list replies built from the server's state, the server's calls
// into the reporting kit (fake back end), and a hosted server read over UDP on
// 127.0.0.1 by a query client, a stand-in list service and qstat (real back
// end).

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>

#include "Source/Multiplayer/GameSpy.h"
#include "platform/gamelist/fake/fake_backend.h"
#include "platform/win32/debug_output.h"
#include "tests/gamelist/udp_client.h"
#include "tests/multiplayer_server/server_support.h"

namespace {

using servertest::MapFolder;
using servertest::Session;
using testing::HasSubstr;

enum Section { kBasic, kInfo, kRules, kPlayers };

// A server on the fake reporting back end.
class GameListReplies : public Session {
public:
    // The cases' set-ups reach the session through these.
    using Session::join;
    using Session::leave;
    using Session::s;
    using Session::server;
    using Session::system;

protected:
    GameListReplies() { makeServer(); }
    ~GameListReplies() override { server.reset(); }

public:
    // What callback `which` writes into a buffer of `length` bytes, up to its NUL.
    std::string reply(int which, int length = 4096) const
    {
        const std::string buffer = list.run_callback(which, length);
        return buffer.substr(0, buffer.find('\0'));
    }
    // A player with the given figures (team -1: none).
    void player(std::uint32_t id, const std::string& name, std::int32_t score, std::int32_t deaths,
                std::int32_t kills, std::int32_t team)
    {
        join(id);
        Server::PlayerRecord& record = Session::player(id);
        record.name = name;
        record.score = score;
        record.deaths = deaths;
        record.kills = kills;
        record.team = team;
    }
    void team(const std::string& name, std::int32_t score, std::int32_t kills, std::int32_t deaths,
              std::int32_t players)
    {
        Server::TeamRecord record;
        record.name = name;
        record.score = score;
        record.kills = kills;
        record.deaths = deaths;
        record.playerCount = players;
        s()._teams.push_back(record);
    }

protected:
    gamelist::FakeBackend list;
};

TEST_F(GameListReplies, RepliesCarryTheServersStateInTheirKeysAndOrder)
{
    struct Case {
        const char* name;
        std::function<void(GameListReplies&)> setup;
        int which;
        std::string text;
    };
    const Case cases[] = {
        {"basic", [](GameListReplies&) {}, kBasic, "\\gamename\\corvane\\gamever\\1.00"},
        {"info while playing",
         [](GameListReplies& t) {
             t.s()._currentMap = "sandpit";
             t.system.maxPlayers = 8;
             t.player(3, "A", 0, 0, 0, -1);
             t.player(7, "B", 0, 0, 0, -1);
         },
         kInfo,
         "\\hostname\\Arena\\mapname\\sandpit\\gametype\\action\\numplayers\\2\\maxplayers\\8\\gamemode\\openplaying"},
        {"info between maps",
         [](GameListReplies& t) {
             t.s()._currentMap = "dunes";
             t.server->endMap(2);
         },
         kInfo, "\\hostname\\Arena\\mapname\\dunes\\gametype\\action\\numplayers\\0\\maxplayers\\0\\gamemode\\loadingnextmap"},
        {"rules of a free-for-all game without password",
         [](GameListReplies& t) {
             t.server->setTimeLimit(600.0f);
             t.server->setFragLimit(25);
         },
         kRules,
         "\\map_description\\\\timelimt\\10\\floglimit\\25\\password\\0\\gametype\\Free For All\\max_teams\\2"
         "\\allowed_weapons\\\\allowed_cars\\"},
        {"rules of a team game with password and allowed lists",
         [](GameListReplies& t) {
             t.server->setTimeLimit(59.0f);
             t.system.password = "pw";
             t.s()._gameMode = 1;
             t.s()._maxTeams = 4;
             t.s()._allowedWeaponInfo = {"front_a:mg", "side_a:rocket"};
             t.server->setAllowedCars({"buggy", "truck"});
         },
         kRules,
         "\\map_description\\\\timelimt\\0\\floglimit\\0\\password\\1\\gametype\\Team Play\\max_teams\\4"
         "\\allowed_weapons\\front_a:mg side_a:rocket \\allowed_cars\\buggy truck "},
        {"the first player's figures",
         [](GameListReplies& t) { t.player(4, "Driver", 3, 0, 4, 1); },
         kPlayers, "\\player_0\\Driver\\score_0\\3\\deaths_0\\0\\flogs_0\\4\\team_0\\1"},
        {"players of a free-for-all game in ascending id order, without team keys",
         [](GameListReplies& t) {
             t.player(9, "Late", -2, 5, 1, -1);
             t.player(2, "Early", 7, 1, 8, -1);
             t.team("Ignored", 1, 1, 1, 1);
         },
         kPlayers,
         "\\player_0\\Early\\score_0\\7\\deaths_0\\1\\flogs_0\\8\\team_0\\-1"
         "\\player_1\\Late\\score_1\\-2\\deaths_1\\5\\flogs_1\\1\\team_1\\-1"},
        {"a team game of two teams ends with team 0's keys, then team 1's",
         [](GameListReplies& t) {
             t.s()._gameMode = 1;
             t.player(1, "Red", 2, 0, 2, 0);
             t.team("Reds", 2, 2, 0, 1);
             t.team("Blues", -1, 0, 2, 0);
         },
         kPlayers,
         "\\player_0\\Red\\score_0\\2\\deaths_0\\0\\flogs_0\\2\\team_0\\0"
         "\\team_t0\\Reds\\score_t0\\2\\kills_t0\\2\\deaths_t0\\0\\players_t0\\1"
         "\\team_t1\\Blues\\score_t1\\-1\\kills_t1\\0\\deaths_t1\\2\\players_t1\\0"},
        {"no players in a free-for-all game", [](GameListReplies&) {}, kPlayers, ""},
        {"no players in a team game",
         [](GameListReplies& t) {
             t.s()._gameMode = 1;
             t.team("Solo", 0, 0, 0, 0);
         },
         kPlayers, "\\team_t0\\Solo\\score_t0\\0\\kills_t0\\0\\deaths_t0\\0\\players_t0\\0"},
        // A backslash in a name would start a key of the player's choosing.
        {"a backslash in a value",
         [](GameListReplies& t) {
             t.system.setHostName("a\\b");
             t.player(1, "x\\numplayers\\99", 0, 0, 0, -1);
         },
         kPlayers, "\\player_0\\x/numplayers/99\\score_0\\0\\deaths_0\\0\\flogs_0\\0\\team_0\\-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        system.setHostName("Arena");
        system.password.clear();
        system.maxPlayers = 0;
        makeServer();
        c.setup(*this);
        EXPECT_EQ(reply(c.which), c.text);
    }
}

TEST_F(GameListReplies, TimeLimitIsInWholeMinutesTruncatedTowardZero)
{
    struct Case {
        float seconds;
        const char* minutes;
    };
    const Case cases[] = {{600.0f, "10"},     {59.0f, "0"},          {60.0f, "1"},
                          {119.9f, "1"},      {-59.0f, "0"},         {-600.0f, "-10"},
                          {1.0e30f, "2147483520"}, {-1.0e30f, "-2147483648"}, {std::nanf(""), "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        server->setTimeLimit(c.seconds);
        EXPECT_THAT(reply(kRules), HasSubstr(std::string("\\timelimt\\") + c.minutes + "\\floglimit\\"));
    }
}

TEST_F(GameListReplies, TextLongerThanTheBufferIsCutWithANulInTheLastByte)
{
    const std::string basic = "\\gamename\\corvane\\gamever\\1.00";  // 30 characters
    struct Case {
        int length;
        std::string buffer;
    };
    const Case cases[] = {
        {10, "\\gamename" + std::string(1, '\0')},
        {30, basic.substr(0, 29) + std::string(1, '\0')},
        {31, basic + std::string(1, '\0')},
        {34, basic + std::string(4, '\0')},
        {1, std::string(1, '\0')},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(list.run_callback(kBasic, c.length), c.buffer);
    }
    // A negative length is no buffer: nothing is written.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    GameSpy::basic_callback(untouched, -1, server.get());
    GameSpy::players_callback(nullptr, 8, server.get());
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

TEST_F(GameListReplies, WithoutAServerNoCallbackWritesAnything)
{
    server.reset();
    for (int which : {kBasic, kInfo, kRules, kPlayers}) EXPECT_EQ(list.run_callback(which, 16), std::string(16, 'x'));
}

TEST_F(GameListReplies, EachReplyIsLoggedWithItsCallbacksNameWhenTheNetLogIsInstalled)
{
    const auto path = std::filesystem::temp_directory_path() / ("gamelist_log_" + std::to_string(::getpid()));
    for (int which : {kBasic, kInfo, kRules, kPlayers}) list.run_callback(which, 64);  // no log: nothing happens
    system.setLog(std::make_unique<net::netLog>(path.string()));
    player(1, "Driver", 3, 0, 4, 1);
    list.run_callback(kBasic, 64);
    list.run_callback(kInfo, 12);
    list.run_callback(kRules, 20);
    list.run_callback(kPlayers, 64);
    system.setLog(nullptr);
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(path);
    EXPECT_EQ(text.str(),
              "GameSpy::basic_callback - \\gamename\\corvane\\gamever\\1.00\r\n"
              "GameSpy::info_callback - \\hostname\\A\r\n"
              "GameSpy::rules_callback - \\map_description\\\\t\r\n"
              "GameSpy::players_callback - \\player_0\\Driver\\score_0\\3\\deaths_0\\0\\flogs_0\\4\\team_0\\1\r\n");
}

// ---------------------------------------------------------------- the server's calls

TEST_F(GameListReplies, StartsTheKitAtTheEndOfConstruction)
{
    server.reset();
    ::setenv(gamelist::kKeyVariable, "k3y", 1);
    list.clear_calls();
    makeServer();
    ::unsetenv(gamelist::kKeyVariable);
    EXPECT_EQ(list.calls(), std::vector<std::string>{"init(3046, corvane)"});
    const gamelist::InitArguments& init = *list.last_init();
    EXPECT_EQ(init.ip, "");
    EXPECT_EQ(init.base_port, 3046);
    EXPECT_EQ(init.game_name, "corvane");
    EXPECT_EQ(init.secret_key, "k3y");
    const std::array<gamelist::qr_querycallback_t, 4> order = {&GameSpy::basic_callback, &GameSpy::info_callback,
                                                               &GameSpy::rules_callback, &GameSpy::players_callback};
    EXPECT_EQ(init.callbacks, order);
    EXPECT_EQ(init.user_data, server.get());

    // A kit that cannot start changes nothing for the session.
    server.reset();
    list.set_init_result(gamelist::E_GOA_BINDERROR);
    makeServer();
    join(3);
    pass(0.1f);
    EXPECT_TRUE(s()._players.contains(3));
}

TEST_F(GameListReplies, EachChangeBringsExactlyOneStateChangedReportInTheNextPass)
{
    const MapFolder folder(std::map<std::string, std::string>{{"arena", "init() { }\n"}});
    struct Case {
        const char* name;
        std::function<void(GameListReplies&)> change;
    };
    const Case cases[] = {
        {"a player's arrival", [](GameListReplies& t) { t.join(5); }},
        {"a player's departure", [](GameListReplies& t) { t.leave(5); }},
        {"a map end", [](GameListReplies& t) { t.server->endMap(2); }},
        {"a map load", [](GameListReplies& t) { t.server->setMapCycle({"arena"}); }},
    };
    pass(0.01f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear_calls();
        pass(0.01f);
        c.change(*this);
        pass(0.01f);
        pass(0.01f);
        EXPECT_EQ(list.calls(), (std::vector<std::string>{"process", "process", "statechanged", "process"}));
    }
}

TEST_F(GameListReplies, DestructionReportsTheExitAfterTheMapEndedThenShutsDown)
{
    const MapFolder folder(std::map<std::string, std::string>{{"arena", "init() { }\n"}});
    server->setMapCycle({"arena"});
    pass(0.01f);
    std::string modeAtExit;
    list.set_call_hook([&](const std::string& call) {
        if (call == "exiting") modeAtExit = reply(kInfo);
    });
    list.clear_calls();
    server.reset();
    EXPECT_EQ(list.calls(), (std::vector<std::string>{"exiting", "shutdown"}));
    EXPECT_THAT(modeAtExit, HasSubstr("\\gamemode\\loadingnextmap"));
}

// ---------------------------------------------------------------- real back end

using gamelisttest::UdpSocket;

// Catches the debug lines while it exists.
struct DebugLines {
    DebugLines()
    {
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines += text; });
    }
    ~DebugLines() { win32::testing::set_debug_output_sink({}); }
    std::string lines;
};

std::uint16_t queryPort(const std::string& lines)
{
    const std::string lead = "gamelist: answering server queries on UDP port ";
    const std::size_t at = lines.find(lead);
    return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(lines.substr(at + lead.size())));
}

// A hosted "ci host" on map "sandpit" with two players, answering on the
// real back end; `service` (if any) stands in for the list service.
class HostedGame : public Session {
protected:
    explicit HostedGame(const char* service = nullptr) : folder(std::map<std::string, std::string>{{"sandpit", "init() { }\n"}})
    {
        if (service != nullptr) ::setenv(gamelist::kServiceVariable, service, 1);
        system.setHostName("ci host");
        system.maxPlayers = 8;
        makeServer();
        ::unsetenv(gamelist::kServiceVariable);
        port = queryPort(debug.lines);
        server->setMapCycle({"sandpit"});
        join(1);
        name(1, "Alpha");
        join(2);
        name(2, "Bravo");
    }
    ~HostedGame() override { server.reset(); }

    DebugLines debug;
    MapFolder folder;
    std::uint16_t port = 0;
};

TEST_F(HostedGame, StatusQueryGetsTheFourSectionsQueryIdAndFinal)
{
    ASSERT_NE(port, 0);
    UdpSocket client;
    client.send_to(port, "\\status\\");
    const auto answers = client.collect(1, [this] { pass(0.01f); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text,
              "\\gamename\\corvane\\gamever\\1.00"
              "\\hostname\\ci host\\mapname\\sandpit\\gametype\\action\\numplayers\\2\\maxplayers\\8"
              "\\gamemode\\openplaying"
              "\\map_description\\\\timelimt\\0\\floglimit\\0\\password\\0\\gametype\\Free For All"
              "\\max_teams\\2\\allowed_weapons\\\\allowed_cars\\"
              "\\player_0\\Alpha\\score_0\\0\\deaths_0\\0\\flogs_0\\0\\team_0\\-1"
              "\\player_1\\Bravo\\score_1\\0\\deaths_1\\0\\flogs_1\\0\\team_1\\-1"
              "\\queryid\\1.1\\final\\");
}

TEST_F(HostedGame, QstatReadsTheSessionNameMapAndPlayers)
{
    // Debian installs qstat as quakestat.
    std::string tool;
    for (const char* name : {"qstat", "quakestat"})
        if (tool.empty() && std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0) tool = name;
    if (tool.empty()) GTEST_SKIP() << "qstat is not installed";
    ASSERT_NE(port, 0);
    const std::string command = tool + " -timeout 5 -raw ';' -P -gps 127.0.0.1:" + std::to_string(port) + " 2>&1";
    // qstat waits for the answer while this thread runs the server's passes.
    auto output = std::async(std::launch::async, [&] {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
            ::pclose(pipe);
        }
        return text;
    });
    while (output.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) pass(0.005f);
    const std::string text = output.get();
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << text;
    // The server line: type, address, name, map, maximum and current players.
    EXPECT_THAT(lines[0], testing::StartsWith("GPS;127.0.0.1:" + std::to_string(port) + ";ci host;sandpit;8;2;"))
        << text;
    // Then one line per player, in qstat's own order, each starting with the name.
    std::vector<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) names.push_back(lines[i].substr(0, lines[i].find(';')));
    EXPECT_THAT(names, testing::UnorderedElementsAre("Alpha", "Bravo")) << text;
}

class ReportedGame : public HostedGame {
protected:
    ReportedGame() : HostedGame(address().c_str()) {}
    static UdpSocket& service()
    {
        static UdpSocket socket;
        return socket;
    }
    static std::string address() { return "127.0.0.1:" + std::to_string(service().port()); }
    std::vector<std::string> heartbeats(std::size_t count)
    {
        std::vector<std::string> out;
        for (const auto& d : service().collect(count, [] {})) out.push_back(d.text);
        return out;
    }
};

TEST_F(ReportedGame, ArrivalAndShutdownEachBringOneHeartbeatWithTheirState)
{
    ASSERT_NE(port, 0);
    const std::string beat = "\\heartbeat\\" + std::to_string(port) + "\\gamename\\corvane";
    pass(0.01f);  // the first heartbeat; the map load and the two arrivals: one report
    EXPECT_EQ(heartbeats(2), (std::vector<std::string>{beat, beat + "\\statechanged\\1"}));
    pass(0.01f);
    join(3);
    pass(0.01f);
    pass(0.01f);
    EXPECT_EQ(heartbeats(1), std::vector<std::string>{beat + "\\statechanged\\1"});
    server.reset();
    EXPECT_EQ(heartbeats(1), std::vector<std::string>{beat + "\\statechanged\\2"});
    EXPECT_FALSE(service().receive(std::chrono::milliseconds(50)));
}

}  // namespace
