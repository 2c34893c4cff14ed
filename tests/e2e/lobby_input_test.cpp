// The lobby does what the player typed and pointed at, and leaves nothing
// behind: Host takes the typed server name and password, Back stops a search
// and a join under way and takes the lobby's lists along, and the Host or Join
// click is no fire in the map it opens. The sessions'
// passwords begin with a dash, which a -password option must still take.
// Each player works by his own input (a playback of mouse moves, clicks and
// typed characters); the checks wait on the programs' own log lines. This
// program's checks hold the session port (a ctest resource lock).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/session_port.h"
#include "tests/e2e/udp_relay.h"

namespace {
namespace lobby_input {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the lobby's pointer (at depth 1, nine tenths as far from the middle as
// a point of the picks' plane it covers) must be to pick, in its units.
struct Point {
    double x, y;
};
constexpr Point kIpField{-1.158, 2.049}, kPasswordField{-1.158, 1.426}, kHostNameField{-1.158, 0.802},
                kHost{-3.78, 2.07}, kJoin{-3.78, 1.44},
    kFind{-3.78, 0.81}, kBack{-3.78, -3.15}, kFirstServer{1.56, 0.70};
// The main menu's "Multiplayer" pick.
constexpr Point kMultiplayer{-3.15, 0.36};
// Where the pointer stops when pushed into the upper left corner.
constexpr Point kCorner{-5.1, 3.8};

// A playback written as the player acts: each step `after` seconds after the
// one before it, counted from the last wait.
class Playback {
public:
    Playback& wait(const std::string& line)
    {
        text_ += "wait " + line + "\n";
        at_ = 0.0;
        return *this;
    }
    // The pointer into the upper left corner, where it stops.
    Playback& push_to_corner(double after = 0.5)
    {
        for (int i = 0; i < 5; ++i) event(i == 0 ? after : 0.1, "mouse -1000 -1000");
        where_ = kCorner;
        return *this;
    }
    // A pixel of mouse motion moves the pointer 0.01 units, downwards for y.
    Playback& move_to(Point to, double after = 0.3)
    {
        const auto dx = long(std::lround((to.x - where_.x) * 100)), dy = long(std::lround((where_.y - to.y) * 100));
        event(after, "mouse " + std::to_string(dx) + " " + std::to_string(dy));
        where_ = to;
        return *this;
    }
    Playback& click(double after = 0.3)
    {
        event(after, "button_down 0");
        return event(0.1, "button_up 0");
    }
    Playback& type(const std::string& characters)
    {
        for (char c : characters) event(0.15, std::string("char ") + c);
        return *this;
    }
    // Backspace (14) pressed `times`, each press one character.
    Playback& erase(int times)
    {
        for (int i = 0; i < times; ++i) event(0.2, "key_down 14").event(0.1, "key_up 14");
        return *this;
    }
    // A screenshot (SysRq, 183) into dump/, `after` seconds on.
    Playback& screenshot(double after)
    {
        event(after, "key_down 183");
        return event(0.1, "key_up 183");
    }
    // The quit chord: left Alt (56) and F4 (62).
    Playback& quit(double after)
    {
        event(after, "key_down 56");
        event(0.1, "key_down 62");
        event(0.1, "key_up 62");
        return event(0.1, "key_up 56");
    }
    const std::string& text() const { return text_; }

private:
    Playback& event(double after, const std::string& what)
    {
        at_ += after;
        text_ += std::to_string(at_) + " " + what + "\n";
        return *this;
    }
    std::string text_;
    double at_ = 0.0;
    Point where_{0.0, 0.0};  // a new menu's pointer starts in the middle
};

// From the main menu into the lobby by the "Multiplayer" pick, `after`
// seconds in the main menu.
Playback& open_the_lobby(Playback& player, double after = 0.5)
{
    return player.wait("Menu: main").push_to_corner(after).move_to(kMultiplayer).click().wait("Menu: multiplayer");
}

// The host, run in the background with its log watched for the line that
// says its session is up.
class HostInBackground {
public:
    HostInBackground(const e2e::GameRun& host, const std::vector<std::string>& options,
                     const std::map<std::string, std::string>& environment, std::chrono::seconds limit)
        : run_(std::async(std::launch::async, [&host, this, options, environment, limit] {
              e2e::RunResult result =
                  host.run(options, environment, limit, [this](const e2e::LogLine& line) { hosting_.see(line); });
              hosting_.end();
              return result;
          }))
    {
    }
    // The game-list port the session answers on once the host says it is up;
    // 0 when the run ended first or took longer than two minutes.
    int wait_until_up() { return hosting_.wait(120s) ? e2e::game_list_port(hosting_.line()) : 0; }
    // The run's end, once it has come.
    e2e::RunResult result() { return run_.get(); }

private:
    e2e::LineSignal hosting_{e2e::kHostingMarkers};  // made before the run that feeds it
    std::future<e2e::RunResult> run_;
};

// The line a server search writes when it lists a server.
constexpr char kListed[] = "ConnectionManager: the search lists a server at ";

TEST(LobbyInput, HostTakesTheTypedNameAndPasswordAndOnlyAClientWithThatPasswordGetsIn)
{
    e2e::GameRun host("lobby_typed_host", "host");
    e2e::GameRun refused("lobby_typed_refused", "join");
    e2e::GameRun joined("lobby_typed_joined", "join");
    for (const e2e::GameRun* run : {&host, &refused, &joined}) run->seed({"game"});
    // The host's autopilot never acts: its player hosts by his own picks and
    // quits once the joined client's line reached him.
    e2e::set_autopilot(host, "menu_delay", 600.0f);
    e2e::set_autopilot(host, "play_time", 0.0f);
    // The refused client stays 10 s in the lobby after the refusal; the joined
    // one leaves the lobby soon after the host's end sent it back there.
    e2e::set_autopilot(refused, "play_time", 0.0f);
    e2e::set_autopilot(refused, "refusal_linger", 10.0f);
    e2e::set_autopilot(joined, "play_time", 0.0f);
    e2e::set_autopilot(joined, "refusal_linger", 3.0f);

    // A password of this run's own, led and ended by a dash: the joining
    // client gives it as the value of its -password option.
    const std::string password = "-kite" + std::to_string(::getpid() % 100000) + "-";
    // The player erases the server name and asks to host, which hosts
    // nothing; then types the password and the name, goes back to the
    // password's field, and hosts.
    Playback player;
    open_the_lobby(player)
        .push_to_corner()
        .move_to(kHostNameField)
        .click()
        .erase(9)
        .move_to(kHost)
        .click()
        .move_to(kPasswordField)
        .click()
        .type(password)
        .move_to(kHostNameField)
        .click()
        .type("x7")
        .move_to(kPasswordField)
        .click()
        .move_to(kHost)
        .click()
        .wait("ConnectionManager::on_client_text_message - WITHPW: HI")
        .quit(0.5);
    host.write("player.inp", player.text());
    joined.write("client.inp",
                 "wait PlayfieldDescription Done..\n"
                 "1.0 char t\n1.5 char h\n1.6 char i\n1.9 key_down 28\n2.0 key_up 28\n");

    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    HostInBackground hosting(host, {}, {{"CORVANE_INPUT_PLAYBACK", host.file("player.inp").string()}}, 180s);
    const int list_port = hosting.wait_until_up();
    if (list_port == 0) FAIL() << "the host never said its session was up\n" << hosting.result().transcript();
    // The game list announces the session under the typed name, protected.
    const std::string info = e2e::game_list_answer(list_port, "\\info\\", 30s);
    const std::string rules = e2e::game_list_answer(list_port, "\\rules\\", 30s);

    const e2e::RunResult refusal = refused.run({"-ip", "127.0.0.1", "-name", "nopw"}, {}, 90s);
    const e2e::RunResult admission = joined.run({"-ip", "127.0.0.1", "-name", "withpw", "-password", password},
                                                {{"CORVANE_INPUT_PLAYBACK", joined.file("client.inp").string()}}, 120s);
    const e2e::RunResult hosted = hosting.result();
    e2e::expect_clean_exit(hosted, 0, "host");
    e2e::expect_clean_exit(refusal, 1, "client without the password");
    e2e::expect_clean_exit(admission, 1, "client with the password");

    // One session, under the name typed after the refusal, protected.
    EXPECT_EQ(e2e::game_list_value(info, "hostname"), "x7") << info;
    EXPECT_EQ(e2e::game_list_value(rules, "password"), "1") << rules;
    EXPECT_EQ(hosted.count(e2e::kHostingMarkers.front()), 1) << hosted.transcript();
    EXPECT_EQ(e2e::read_profile(host, "probe_menu")->get_string("lobby", "status_history"),
              "|Not connected|Type a server name to host|Connected");

    // The client without the password was refused and never loaded the map.
    const auto lobby = e2e::read_profile(refused, "probe_menu");
    EXPECT_EQ(lobby->get_string("lobby", "status_text"), "Wrong password");
    EXPECT_FALSE(fs::exists(refused.file("data/profiles/probe_hud.xml"))) << "the refused client loaded the map";
    // The one with it played: the host saw both players and got his line.
    EXPECT_EQ(e2e::number(*e2e::read_profile(host, "probe_hud"), "session", "players_seen"), 2.0);
    EXPECT_EQ(hosted.count("WITHPW: HI"), 1) << hosted.transcript();
}

TEST(LobbyInput, BackStopsTheSearchLeavesNoListBehindAndEndsAJoinUnderWay)
{
    e2e::GameRun host("lobby_back_host", "host");
    e2e::GameRun client("lobby_back_client", "join");
    host.seed({"game"});
    client.seed({"game"});
    // The host hosts by its start options and runs until the check ends it.
    e2e::set_autopilot(host, "play_time", 0.0f);
    // The client's menus record their visits, lists and clicks and leave
    // everything else to the player.
    e2e::set_autopilot(client, "mode", std::string("screens"));
    // A password of this run's own; led by a dash, it must still protect the session.
    const std::string password = "-back" + std::to_string(::getpid());

    // First visit: Find servers, and Back once the host is listed; then ten
    // seconds in the main menu. Second visit: Find servers again, pick the
    // host's line and Join while the host is stopped, and Back before it
    // answers. Third visit: Join the address typed into its field, Find
    // servers, Back; then eight seconds in the main menu.
    Playback player;
    open_the_lobby(player).push_to_corner().move_to(kFind).click().wait(kListed).move_to(kBack, 0.5).click();
    open_the_lobby(player, 11.0)
        .push_to_corner()
        .move_to(kFind)
        .click()
        .wait(kListed)
        .move_to(kFirstServer, 2.0)
        .click()
        .move_to(kJoin)
        .click()
        .move_to(kBack, 1.0)
        .click();
    open_the_lobby(player)
        .push_to_corner()
        .move_to(kIpField)
        .click()
        .type("127.0.0.1")
        .move_to(kJoin)
        .click()
        .move_to(kFind, 1.0)
        .click()
        .move_to(kBack, 1.0)
        .click()
        .wait("Menu: main")
        .quit(8.0);
    client.write("player.inp", player.text());

    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    HostInBackground hosting(
        host, {"-host", "-servername", "ci back", "-name", "hostp", "-mapcycle", "sandpit", "-password", password}, {},
        240s);
    const int list_port = hosting.wait_until_up();
    if (list_port == 0) FAIL() << "the host never said its session was up\n" << hosting.result().transcript();
    const std::string rules = e2e::game_list_answer(list_port, "\\rules\\", 30s);

    // The client searches through a relay that records what it sends. As the
    // client goes: the datagrams it sent by the time each menu opens, what its
    // menus recorded, the host stopped when the second search lists it and
    // continued once the player is back in the main menu.
    e2e::UdpRelay relay(5600);
    const auto sent = [&] {
        const auto recorded = relay.recorded();
        return std::count_if(recorded.begin(), recorded.end(), [](const e2e::RelayedDatagram& d) { return d.toHost; });
    };
    int mains = 0, lobbies = 0, listings = 0;
    long sent_at_main = -1, sent_at_lobby = -1;
    std::string status_text, cancelled_join_visit;
    double servers = -1, players = -1, teams = -1, messages = -1;
    std::atomic<bool> continued = false;
    const auto watch = [&](const e2e::LogLine& line) {
        if (line.text.find(kListed) != std::string::npos && ++listings == 2) host.send_signal(SIGSTOP);
        if (line.text.find("Menu: main") != std::string::npos) {
            ++mains;
            if (mains == 2) {
                sent_at_main = sent();
                status_text = e2e::read_profile(client, "probe_menu")->get_string("lobby", "status_text");
            }
            if (mains == 4) {
                cancelled_join_visit = e2e::read_profile(client, "probe_menu")->get_string("lobby", "status_history");
                host.send_signal(SIGCONT);
                continued = true;
            }
        }
        if (line.text.find("Menu: multiplayer") != std::string::npos && ++lobbies == 2) {
            sent_at_lobby = sent();
            const auto menus = e2e::read_profile(client, "probe_menu");
            servers = e2e::number(*menus, "menu", "main_servers");
            players = e2e::number(*menus, "menu", "main_players");
            teams = e2e::number(*menus, "menu", "main_teams");
            messages = e2e::number(*menus, "menu", "main_messages");
        }
    };
    auto playing = std::async(std::launch::async, [&] {
        return client.run({"-name", "clientp", "-password", password},
                          {{"CORVANE_INPUT_PLAYBACK", client.file("player.inp").string()},
                           {"CORVANE_ENUM_TARGET", "127.0.0.1:" + std::to_string(relay.port())}},
                          180s, watch);
    });
    // Once continued, the host answers the join it had not heard: it must
    // list no one but its own player while the client stays in the main menu.
    int most_players = 0;
    while (playing.wait_for(200ms) != std::future_status::ready) {
        if (!continued) continue;
        const std::string info = e2e::game_list_answer(list_port, "\\info\\", 2s);
        if (const auto count = e2e::game_list_value(info, "numplayers"))
            most_players = std::max(most_players, std::stoi(*count));
    }
    const e2e::RunResult played = playing.get();
    host.send_signal(SIGCONT);  // whatever became of the client
    host.send_signal(SIGTERM);  // the system asks the host to end
    const e2e::RunResult hosted = hosting.result();
    e2e::expect_clean_exit(played, 0, "client");
    e2e::expect_clean_exit(hosted, 0, "host");

    EXPECT_EQ(e2e::game_list_value(rules, "password"), "1") << rules;
    // Back ends the search: nothing went out in the ten seconds of the main
    // menu, and the search of the next visit lists the host again.
    EXPECT_GT(sent_at_main, 0) << "the search never went through the relay";
    EXPECT_EQ(sent_at_lobby, sent_at_main) << "the client kept searching in the main menu";
    EXPECT_EQ(listings, 2) << played.transcript();
    EXPECT_EQ(status_text, "Searching for servers...");
    // The main menu shows none of the lobby's lists.
    EXPECT_EQ(servers, 0.0);
    EXPECT_EQ(players, 0.0);
    EXPECT_EQ(teams, 0.0);
    EXPECT_EQ(messages, 0.0);
    // Back ends the join under way, also after a search took its place: the
    // player stays in the main menu and the host never lists him. The visit
    // after a cancelled join starts with no failure, and a search in place
    // of a join says that it searches.
    EXPECT_EQ(cancelled_join_visit, "|Not connected|Connecting...|Searching for servers...");
    EXPECT_EQ(mains, 4) << played.transcript();
    EXPECT_EQ(played.find("PlayfieldDescription Done.."), nullptr) << "the client loaded the map";
    EXPECT_EQ(most_players, 1) << "the host listed the client, or never answered";
    EXPECT_EQ(e2e::read_profile(client, "probe_menu")->get_string("lobby", "status_trail").find('2'), std::string::npos)
        << "the client connected";
}

// Pixels of the lists' white text in a band of a screenshot: every channel
// at 200 or more, where the menus show only their darker backdrop.
long white_text_pixels(const e2e::Picture& shot, double left, double top, double right, double bottom)
{
    return shot.count(left, top, right, bottom, [](const e2e::Picture::Colour& c) {
        return c.r >= 200 && c.g >= 200 && c.b >= 200;
    });
}

// A session that the client must leave (the host's map is not installed
// there) leaves the line that says why in the lobby's chat list; Back takes
// the lists along, so the main menu shows none of it.
TEST(LobbyInput, BackTakesTheLobbysListsAlongWithTheLinesASessionLeftInThem)
{
    e2e::GameRun host("lobby_lists_host", "host");
    e2e::GameRun client("lobby_lists_client", "join");
    host.seed({"game"});
    client.seed({"game", "1.000000", "fullscreen"});  // screenshots are taken in full screen only
    e2e::set_autopilot(host, "play_time", 0.0f);
    e2e::set_autopilot(client, "mode", std::string("screens"));
    fs::remove_all(client.file("data/maps/sandpit"));
    // A screenshot in the lobby once the session was left, and one in the
    // main menu after Back, each with the pointer in the upper left corner.
    Playback player;
    player.wait("ConnectionManager::on_current_map - refused the map sandpit")
        .push_to_corner(1.0)
        .screenshot(1.0)
        .move_to(kBack)
        .click()
        .wait("Menu: main")
        .push_to_corner(1.0)
        .screenshot(1.0)
        .quit(0.5);
    client.write("player.inp", player.text());

    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    HostInBackground hosting(host, {"-host", "-name", "hostp", "-mapcycle", "sandpit"}, {}, 180s);
    if (hosting.wait_until_up() == 0) FAIL() << "the host never said its session was up\n" << hosting.result().transcript();
    const e2e::RunResult played = client.run({"-ip", "127.0.0.1", "-name", "clientp"},
                                             {{"CORVANE_INPUT_PLAYBACK", client.file("player.inp").string()}}, 120s);
    host.send_signal(SIGTERM);
    const e2e::RunResult hosted = hosting.result();
    e2e::expect_clean_exit(played, 0, "client");
    e2e::expect_clean_exit(hosted, 0, "host");

    ASSERT_TRUE(fs::exists(client.file("dump/shot0001.tga"))) << played.transcript();
    const e2e::Picture lobby = e2e::read_picture(client.file("dump/shot0000.tga"));
    const e2e::Picture menu = e2e::read_picture(client.file("dump/shot0001.tga"));
    // The band of the chat list's first line, right of the fields and below
    // the server list, where the lobby placed it: the line that says why the
    // session was left shows there in the lobby and nowhere in the main menu.
    EXPECT_GT(white_text_pixels(lobby, 0.55, 0.565, 0.97, 0.605), 100) << "the lobby showed no chat line";
    EXPECT_EQ(white_text_pixels(menu, 0.55, 0.565, 0.97, 0.605), 0) << "the chat list still shows in the main menu";
}

// The Host or Join click may still be held while its map is built: its
// release there asks for no car. Each player gets his car by his own first
// press and release of fire, 1.5 s after his map is up: the host, who hosts
// by the lobby's Host click, and a client, who joins by its Join click.
// Neither autopilot asks for a car; each display's probe says when its
// player's car came.
TEST(LobbyInput, AHostOrJoinClickHeldIntoTheMapGetsNoCarAndTheFirstPressOfFireThereDoes)
{
    e2e::GameRun host("lobby_click_host", "host");
    e2e::GameRun client("lobby_click_client", "join");
    for (const e2e::GameRun* run : {&host, &client}) {
        run->seed({"game"});
        e2e::set_autopilot(*run, "mode", std::string("screens"));
    }
    // In the map, each player presses and releases fire once, 1.5 s after it
    // is up, and quits once both cars have come (the host's and the client's;
    // a client loads the cars already there after its map is up).
    const auto fire_once_and_quit = [](Playback& player, double quit_after) {
        player.wait("PlayfieldDescription Done..").click(1.5).wait("Loading car").wait("Loading car").quit(quit_after);
    };
    Playback hosting_player, joining_player;
    open_the_lobby(hosting_player).push_to_corner().move_to(kHost).click();
    fire_once_and_quit(hosting_player, 1.0);
    open_the_lobby(joining_player).push_to_corner().move_to(kIpField).click().type("127.0.0.1").move_to(kJoin).click();
    fire_once_and_quit(joining_player, 0.5);
    host.write("player.inp", hosting_player.text());
    client.write("player.inp", joining_player.text());

    const e2e::SessionPortLock port(5600);
    ASSERT_TRUE(port.held()) << port.why();
    HostInBackground hosting(host, {"-name", "hostp"}, {{"CORVANE_INPUT_PLAYBACK", host.file("player.inp").string()}},
                             180s);
    if (hosting.wait_until_up() == 0)
        FAIL() << "the host never said its session was up\n" << hosting.result().transcript();
    const e2e::RunResult joined =
        client.run({"-name", "clientp"}, {{"CORVANE_INPUT_PLAYBACK", client.file("player.inp").string()}}, 120s);
    const e2e::RunResult hosted = hosting.result();
    e2e::expect_clean_exit(joined, 0, "client");
    e2e::expect_clean_exit(hosted, 0, "host");

    // On each display's clock, counted from its map's start: the press came
    // about 1.5 s in, the car it asked for within 1.5 s of it; a car the
    // click's release asked for came within half a second.
    for (const e2e::GameRun* run : {&host, &client}) {
        const bool is_host = run == &host;
        SCOPED_TRACE(is_host ? "the host" : "the client");
        const auto hud = e2e::read_profile(*run, "probe_hud");
        EXPECT_GE(e2e::number(*hud, "hint", "shown_at"), 0.0) << "the map was no session's";
        const double car_at = e2e::number(*hud, "hint", "car_at");
        std::printf("%s: car %.2f s into the map\n", is_host ? "host" : "client", car_at);
        EXPECT_GT(car_at, 1.4) << "no car came, or one came before the player pressed fire";
        EXPECT_LT(car_at, 3.6) << "the player's press brought no car, or a late one";
    }
}

// A double quote cannot stand in the program's command line: the start ends
// before anything else, naming the argument, and hosts nothing.
TEST(LobbyInput, AStartValueWithADoubleQuoteEndsTheStartAndHostsNothing)
{
    e2e::GameRun run("lobby_quoted_value", "host");
    const std::string value = "x\" -password \"zz";
    const e2e::RunResult result = run.run({"-host", "-servername", value}, {}, 60s);
    EXPECT_EQ(result.exit_code, 255) << result.transcript();
    const auto boxes = result.box_lines();
    ASSERT_EQ(boxes.size(), 1u) << result.transcript();
    EXPECT_NE(boxes[0].find("'" + value + "'"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("double quote"), std::string::npos) << boxes[0];
    EXPECT_EQ(result.count(e2e::kHostingMarkers.front()), 0) << result.transcript();
}

}  // namespace lobby_input
}  // namespace
