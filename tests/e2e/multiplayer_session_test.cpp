// Sessions of two programs over 127.0.0.1, each in its own folder with its own
// registry: files the host serves to a client that lacks them, with the two
// players' first cars apart and upright, a join the host refuses for a wrong
// password, and the team variant of sandpit's rules. Every run also fails on a
// message box it did not expect, on a crash and on a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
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
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;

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

// Host and client side by side: the client starts `delay` after the host.
struct Session {
    GameRun host;
    GameRun client;
    RunResult host_result;
    RunResult client_result;

    explicit Session(const std::string& check) : host(check + "_host", "host"), client(check + "_client", "join")
    {
        host.seed({"game"});
        client.seed({"game"});
    }

    // The client starts once the host's log says its session is up.
    void run(const std::vector<std::string>& host_options, const std::vector<std::string>& client_options,
             std::chrono::seconds limit)
    {
        const e2e::SessionPortLock port(kTwoProgramsPort);
        ASSERT_TRUE(port.held()) << port.why();
        e2e::LineSignal hosting_line(e2e::kHostingMarkers);
        auto hosting = std::async(std::launch::async, [&] {
            RunResult result = host.run(host_options, {}, limit, [&](const e2e::LogLine& line) { hosting_line.see(line); });
            hosting_line.end();
            return result;
        });
        if (!hosting_line.wait(limit)) {
            host_result = hosting.get();
            FAIL() << "the host never said its session was up\n" << host_result.transcript();
        }
        client_result = client.run(client_options, {}, limit);
        host_result = hosting.get();
    }
};

// How a side's driver of the other player's car last saw it: a note in the
// side's log, the car's place on the ground and the vertical part of its up axis.
struct CarNote {
    double at = -1.0;  // seconds into the side's run; -1 when there is none
    double x = 0.0, z = 0.0, up = 0.0;
};

// The first note a side's log holds at least `after` seconds after its field
// held two cars (the second car made), or none.
CarNote note_after_two_cars(const RunResult& side, double after)
{
    double two_cars = -1.0;
    int cars = 0;
    for (const e2e::LogLine& line : side.log) {
        if (line.text.rfind("Loading car ", 0) == 0 && ++cars == 2) two_cars = line.seconds;
        CarNote note;
        unsigned applied = 0, player = 0;
        if (two_cars >= 0.0 && line.seconds >= two_cars + after &&
            std::sscanf(line.text.c_str(),
                        "NetworkController: %u car states applied to player %u, its car at (%lf, %lf) with up %lf",
                        &applied, &player, &note.x, &note.z, &note.up) == 5) {
            note.at = line.seconds - two_cars;
            return note;
        }
    }
    return {};
}

TEST(MultiplayerSession, AClientGetsTheMissingFilesFromTheHostAndTheFirstCarsStandApartAndUpright)
{
    Session session("mp_served_files");
    fs::remove(session.client.file("data/profiles/rover.xml"));
    fs::remove(session.client.file("data/weapons/game_projectiles.xml"));
    // The host plays on well after the client, who joins and loads later.
    set_autopilot(session.host, "play_time", 30.0f);
    set_autopilot(session.client, "play_time", 14.0f);
    ASSERT_NO_FATAL_FAILURE(session.run(with(kHostOptions, kOwnPassword),
                                        with({"-ip", "127.0.0.1", "-name", "clientp"}, kOwnPassword), 90s));
    expect_clean_exit(session.client_result, 1, "client");
    expect_clean_exit(session.host_result, 1, "host");
    const auto client = read_profile(session.client, "probe_hud");
    EXPECT_EQ(client->get_integer("session", "multiplayer_active"), 1);
    EXPECT_EQ(client->get_integer("session", "is_server"), 0);
    EXPECT_EQ(client->get_integer("world", "cars_seen"), 2);
    EXPECT_EQ(client->get_integer("hud", "done"), 1);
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

TEST(MultiplayerSession, TheTeamRulesMakeATeamGameWithEachPlayerInTheTeamHeAskedFor)
{
    Session session("mp_team_script");
    std::string rules = e2e::read_file(fs::path(CORVANE_FIXTURES_DIR) / "mp_team/mp_script_team.qsf");
    for (std::size_t at = 0; (at = rules.find('\n', at)) != std::string::npos; at += 2) rules.insert(at, "\r");
    session.host.write("data/maps/sandpit/mp_script.qsf", rules);
    set_autopilot(session.host, "team", 0);
    set_autopilot(session.client, "team", 1);
    set_autopilot(session.host, "play_time", 16.0f);
    set_autopilot(session.client, "play_time", 12.0f);
    ASSERT_NO_FATAL_FAILURE(session.run(with(kHostOptions, kOwnPassword),
                                        with({"-ip", "127.0.0.1", "-name", "clientp"}, kOwnPassword), 90s));
    expect_clean_exit(session.client_result, 1, "client");
    expect_clean_exit(session.host_result, 1, "host");
    for (const GameRun* side : {&session.host, &session.client}) {
        const auto hud = read_profile(*side, "probe_hud");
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
    // The client leaves first, so its last record still has both cars.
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
