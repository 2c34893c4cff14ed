// Sessions of two programs over 127.0.0.1, each in its own folder with its own
// registry: files the host serves to a client that lacks them, with the two
// players' first cars apart and upright and the client back in the lobby when
// the host dies; a join the host refuses for a wrong password; and the team
// variant of sandpit's rules, with a chat line each way, a third one half
// typed, and the host quitting.
// Every run also fails on a message box it did not expect, on a crash and on a
// hang.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::number;
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kTwoProgramsPort = 5600;

const std::vector<std::string> kHostOptions = {"-host", "-servername", "ci host", "-name", "hostp", "-mapcycle",
                                               "sandpit", "-allowed_cars", "rover", "-allowed_weapons", "pulsegun",
                                               "-mode", "Free For All"};

// The sessions that the client must join alone carry a password of this
// program's own, so no other program that looks for a session on this machine
// can join them.
const std::vector<std::string> kOwnPassword = {"-password", "sandgrain"};

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

using Watch = std::function<void(const e2e::LogLine&)>;

// Host and client side by side.
struct Session {
    GameRun host;
    GameRun client;
    RunResult host_result;
    RunResult client_result;
    // When the client started and the host's program ended, on one clock.
    Clock::time_point client_started, host_ended;

    explicit Session(const std::string& check) : host(check + "_host", "host"), client(check + "_client", "join")
    {
        host.seed({"game"});
        client.seed({"game"});
    }

    // Each side plays the input playback `<side>.inp` of its folder when there is one.
    static std::map<std::string, std::string> playback(const GameRun& side, const std::string& name)
    {
        if (!fs::exists(side.file(name + ".inp"))) return {};
        return {{"CORVANE_INPUT_PLAYBACK", side.file(name + ".inp").string()}};
    }

    // The client starts once the host's log says its session is up. The
    // watches, when given, see each side's lines as they come.
    void run(const std::vector<std::string>& host_options, const std::vector<std::string>& client_options,
             std::chrono::seconds limit, const Watch& host_watch = {}, const Watch& client_watch = {})
    {
        const e2e::SessionPortLock port(kTwoProgramsPort);
        ASSERT_TRUE(port.held()) << port.why();
        e2e::LineSignal hosting_line(e2e::kHostingMarkers);
        auto hosting = std::async(std::launch::async, [&] {
            RunResult result = host.run(host_options, playback(host, "host"), limit, [&](const e2e::LogLine& line) {
                hosting_line.see(line);
                if (host_watch) host_watch(line);
            });
            host_ended = Clock::now();
            hosting_line.end();
            return result;
        });
        if (!hosting_line.wait(limit)) {
            host_result = hosting.get();
            FAIL() << "the host never said its session was up\n" << host_result.transcript();
        }
        client_started = Clock::now();
        client_result = client.run(client_options, playback(client, "client"), limit, client_watch);
        host_result = hosting.get();
    }

    // Seconds from the host's end to the client's next multiplayer menu, or -1
    // when the client never came back to it.
    double seconds_to_lobby() const
    {
        const double host_end = std::chrono::duration<double>(host_ended - client_started).count();
        for (const e2e::LogLine& line : client_result.log)
            if (line.seconds > host_end && line.text == "Menu: multiplayer") return line.seconds - host_end;
        return -1.0;
    }
};

// What a client whose session ended under it shows: the display said so, and
// the lobby it came back to says it again and shows none of the session's
// players and none of its chat lines.
void expect_back_in_the_lobby(const Session& session, double within)
{
    const auto hud = read_profile(session.client, "probe_hud");
    EXPECT_GE(number(*hud, "session", "ended_at"), 0.0) << "the display never saw the session end";
    const auto lobby = read_profile(session.client, "probe_menu");
    EXPECT_EQ(lobby->get_integer("menu", "multiplayer_visits"), 2);
    EXPECT_EQ(lobby->get_string("lobby", "status_text"), "The session has ended");
    EXPECT_EQ(lobby->get_integer("lobby", "players"), 0);
    EXPECT_EQ(lobby->get_integer("lobby", "messages"), 0);
    const double back = session.seconds_to_lobby();
    EXPECT_GE(back, 0.0) << session.client_result.transcript();
    EXPECT_LE(back, within);
    std::printf("the client was back in the multiplayer menu %.1f s after the host ended\n", back);
}

// How a side's driver of the other player's car last saw it: a note in the
// side's log, the car's place on the ground and the vertical part of its up axis.
struct CarNote {
    double at = -1.0;  // seconds into the side's run; -1 when there is none
    double x = 0.0, z = 0.0, up = 0.0;
};

// Reads a side's log line by line, as it comes or afterwards, for the first
// note it holds at least `after` seconds after its field held two cars (the
// second car made).
class CarNoteReader {
public:
    explicit CarNoteReader(double after) : after_(after) {}

    // True once the note has come, with this line or before it.
    bool see(const e2e::LogLine& line)
    {
        if (note_.at >= 0.0) return true;
        if (line.text.rfind("Loading car ", 0) == 0 && ++cars_ == 2) two_cars_ = line.seconds;
        CarNote note;
        unsigned applied = 0, player = 0;
        if (two_cars_ >= 0.0 && line.seconds >= two_cars_ + after_ &&
            std::sscanf(line.text.c_str(),
                        "NetworkController: %u car states applied to player %u, its car at (%lf, %lf) with up %lf",
                        &applied, &player, &note.x, &note.z, &note.up) == 5) {
            note.at = line.seconds - two_cars_;
            note_ = note;
        }
        return note_.at >= 0.0;
    }
    // The note, or none (`at` -1).
    const CarNote& note() const { return note_; }

private:
    double after_;
    int cars_ = 0;
    double two_cars_ = -1.0;
    CarNote note_;
};

CarNote note_after_two_cars(const RunResult& side, double after)
{
    CarNoteReader reader(after);
    for (const e2e::LogLine& line : side.log)
        if (reader.see(line)) break;
    return reader.note();
}

TEST(MultiplayerSession, AClientGetsTheMissingFilesTheFirstCarsStandApartAndUprightAndTheHostsDeathSendsItToTheLobby)
{
    Session session("mp_served_files");
    fs::remove(session.client.file("data/profiles/rover.xml"));
    fs::remove(session.client.file("data/weapons/game_projectiles.xml"));
    // Neither program ends by its play time: the host is killed once each side
    // has seen the other player's car standing a while, and the client leaves
    // the lobby it comes back to soon after it is there.
    set_autopilot(session.host, "play_time", 0.0f);
    set_autopilot(session.client, "play_time", 0.0f);
    set_autopilot(session.client, "refusal_linger", 3.0f);
    std::mutex noted;
    CarNoteReader host_notes(3.0), client_notes(3.0);
    bool host_noted = false, client_noted = false;
    const auto note = [&](CarNoteReader& reader, bool& side_noted, const e2e::LogLine& line) {
        const std::lock_guard lock(noted);
        if (side_noted || !(side_noted = reader.see(line))) return;
        if (host_noted && client_noted) session.host.send_signal(SIGKILL);
    };
    ASSERT_NO_FATAL_FAILURE(session.run(
        with(kHostOptions, kOwnPassword), with({"-ip", "127.0.0.1", "-name", "clientp"}, kOwnPassword), 90s,
        [&](const e2e::LogLine& line) { note(host_notes, host_noted, line); },
        [&](const e2e::LogLine& line) { note(client_notes, client_noted, line); }));
    expect_clean_exit(session.client_result, 1, "client");
    EXPECT_EQ(session.host_result.signal, SIGKILL) << session.host_result.transcript();
    // Noticed within the transport's 10 s without a word from the host, then
    // a few seconds of the display's message.
    expect_back_in_the_lobby(session, 25.0);
    const auto client = read_profile(session.client, "probe_hud");
    EXPECT_EQ(client->get_integer("session", "is_server"), 0);
    EXPECT_EQ(client->get_integer("world", "cars_seen"), 2);
    // The host's player list took the client in.
    EXPECT_EQ(read_profile(session.host, "probe_hud")->get_integer("session", "players_seen"), 2);
    // The files were really missing on the client's side of the run.
    EXPECT_FALSE(fs::exists(session.client.file("data/profiles/rover.xml")));

    // Both players spawned from the six places of the free-for-all rules, the
    // client's car while the host's stood in the field: nobody drives, so the
    // client's last record has both first cars where they were put.
    ASSERT_EQ(client->get_integer("world", "cars"), 2);
    const double apart = std::hypot(client->get_float("cars", "car0_x") - client->get_float("cars", "car1_x"),
                                    client->get_float("cars", "car0_z") - client->get_float("cars", "car1_z"));
    EXPECT_GE(apart, 1000.0) << "the first cars stood " << apart << " apart";
    // 3 s after its field held both cars, each side sees the other player's
    // car standing on its wheels.
    for (const auto& [name, side] : {std::pair{"host", &session.host_result}, {"client", &session.client_result}}) {
        const CarNote note = note_after_two_cars(*side, 3.0);
        ASSERT_GE(note.at, 0.0) << name << " noted no car state 3 s after its field held two cars\n"
                                << side->transcript();
        EXPECT_GT(note.up, 0.7) << name << " saw the other car at " << note.x << ", " << note.z << " with up "
                                << note.up << ", " << note.at << " s after its field held two cars";
        std::printf(
            "%s saw the other car at %.0f, %.0f with up %.2f, %.1f s after its field held two cars; "
            "the first cars stood %.0f apart\n",
            name, note.x, note.z, note.up, note.at, apart);
    }
}

TEST(MultiplayerSession, AWrongPasswordIsRefusedOnceAndTheClientNeverJoins)
{
    Session session("mp_password_refused");
    set_autopilot(session.host, "play_time", 12.0f);
    set_autopilot(session.client, "play_time", 6.0f);
    ASSERT_NO_FATAL_FAILURE(session.run(with(kHostOptions, {"-password", "secret"}),
                                        {"-ip", "127.0.0.1", "-name", "clientp", "-password", "guess"}, 60s));
    expect_clean_exit(session.client_result, 1, "client");
    expect_clean_exit(session.host_result, 1, "host");
    const auto lobby = read_profile(session.client, "probe_menu");
    // The connection states in the order the lobby saw them: refused once, then idle.
    std::istringstream trail(lobby->get_string("lobby", "status_trail"));
    std::vector<int> states;
    for (int state; trail >> state;) states.push_back(state);
    ASSERT_EQ(std::count(states.begin(), states.end(), 4), 1) << lobby->get_string("lobby", "status_trail");
    const auto refused = std::find(states.begin(), states.end(), 4);
    ASSERT_NE(refused + 1, states.end()) << lobby->get_string("lobby", "status_trail");
    EXPECT_EQ(*(refused + 1), 0);
    EXPECT_EQ(states.back(), 0);
    EXPECT_FALSE(fs::exists(session.client.file("data/profiles/probe_hud.xml"))) << "the client reached a game";
    EXPECT_EQ(read_profile(session.host, "probe_hud")->get_integer("session", "players_seen"), 1);
}

// The input of the team game's players, each step waiting on a line of the
// program's own log: the client says "hello" once its map is up and, when
// the line has come back to it, starts another ("bye") that it never sends;
// the host answers "howdy" when the client's line has reached it and quits by
// its chord a second and a half after its own line has come back, some three
// seconds after the client's first line came back to it: the client has long
// typed its second line by then. "t" opens the line, Return (28)
// sends it, left Alt (56) and F4 (62) quit.
constexpr char kClientSaysHelloAndStartsAnotherLine[] =
    "wait PlayfieldDescription Done..\n"
    "1.0 char t\n1.5 char h\n1.6 char e\n1.7 char l\n1.8 char l\n1.9 char o\n2.2 key_down 28\n2.3 key_up 28\n"
    "wait ConnectionManager::on_client_text_message - CLIENTP: HELLO\n"
    "0.1 char t\n0.4 char b\n0.5 char y\n0.6 char e\n";
constexpr char kHostAnswersAndQuits[] =
    "wait ConnectionManager::on_client_text_message - CLIENTP: HELLO\n"
    "0.5 char t\n1.0 char h\n1.1 char o\n1.2 char w\n1.3 char d\n1.4 char y\n1.7 key_down 28\n1.8 key_up 28\n"
    "wait ConnectionManager::on_client_text_message - HOSTP: HOWDY\n"
    "1.5 key_down 56\n1.6 key_down 62\n1.7 key_up 62\n1.8 key_up 56\n";

TEST(MultiplayerSession, TheTeamRulesPutEachPlayerInHisTeamChatReachesBothAndTheHostsQuitClosesAHalfTypedLineAndSendsTheClientToTheLobby)
{
    Session session("mp_team_script");
    std::string rules = e2e::read_file(fs::path(CORVANE_FIXTURES_DIR) / "mp_team/mp_script_team.qsf");
    for (std::size_t at = 0; (at = rules.find('\n', at)) != std::string::npos; at += 2) rules.insert(at, "\r");
    session.host.write("data/maps/sandpit/mp_script.qsf", rules);
    set_autopilot(session.host, "team", 0);
    set_autopilot(session.client, "team", 1);
    // Neither program ends by its play time: the host quits when the chat
    // has gone round, and the client leaves the lobby it comes back to soon
    // after it is there.
    set_autopilot(session.host, "play_time", 0.0f);
    set_autopilot(session.client, "play_time", 0.0f);
    set_autopilot(session.client, "refusal_linger", 3.0f);
    session.client.write("client.inp", kClientSaysHelloAndStartsAnotherLine);
    session.host.write("host.inp", kHostAnswersAndQuits);
    ASSERT_NO_FATAL_FAILURE(session.run(with(kHostOptions, kOwnPassword),
                                        with({"-ip", "127.0.0.1", "-name", "clientp"}, kOwnPassword), 90s));
    expect_clean_exit(session.client_result, 1, "client");
    expect_clean_exit(session.host_result, 0, "host");
    expect_back_in_the_lobby(session, 10.0);
    // The client's second line was still being typed when the session ended
    // under it: the display closed it with nothing sent.
    for (const auto& [side, unsent] : {std::pair{&session.host, ""}, {&session.client, "bye"}}) {
        const auto hud = read_profile(*side, "probe_hud");
        // Each line went to the host and came back from it to both players, as
        // the relay gives it, in the order they were typed.
        EXPECT_EQ(hud->get_string("chat", "trail"), "CLIENTP: HELLO|HOSTP: HOWDY") << side->folder();
        EXPECT_EQ(hud->get_integer("chat", "sent"), 1) << side->folder();
        EXPECT_EQ(hud->get_string("chat", "unsent"), unsent) << side->folder();
        EXPECT_EQ(hud->get_string("console", "line"), "") << side->folder();
        EXPECT_EQ(hud->get_integer("session", "team_play"), 1) << side->folder();
        EXPECT_EQ(hud->get_integer("session", "max_teams"), 2) << side->folder();
        EXPECT_EQ(hud->get_integer("session", "players_seen"), 2) << side->folder();
    }
    // Each player is in the team his autopilot asked for; the client has both cars.
    EXPECT_EQ(read_profile(session.host, "probe_hud")->get_integer("session", "team"), 0);
    const auto client = read_profile(session.client, "probe_hud");
    EXPECT_EQ(client->get_integer("session", "team"), 1);
    EXPECT_EQ(client->get_integer("world", "cars_seen"), 2);
    // Each car stands where its team's spawn node is (the level's y is the
    // world's z reversed); nobody drives in this run.
    const struct {
        const char* driver;
        double x, z;
    } spawns[] = {{"hostp", 12500.0, -18500.0}, {"clientp", 21500.0, -11500.0}};
    // The client's last record, made after the host had gone, still has both cars.
    {
        const auto hud = read_profile(session.client, "probe_hud");
        ASSERT_EQ(hud->get_integer("world", "cars"), 2);
        for (int car = 0; car < 2; ++car) {
            const std::string key = "car" + std::to_string(car);
            const std::string driver = hud->get_string("cars", key + "_name");
            const double x = hud->get_float("cars", key + "_x"), z = hud->get_float("cars", key + "_z");
            const auto spawn = std::find_if(std::begin(spawns), std::end(spawns),
                                            [&](const auto& known) { return driver == known.driver; });
            ASSERT_NE(spawn, std::end(spawns)) << driver;
            EXPECT_LT(std::hypot(x - spawn->x, z - spawn->z), 500.0)
                << driver << " at " << x << ", " << z;
        }
    }
}

}  // namespace
