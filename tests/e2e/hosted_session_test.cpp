// A hosted session joined over loopback: the host as the start options make
// it, a client that finds it by the lobby's search at the harness's relay (so
// its whole session crosses the relay), the host reloading the map, the
// client leaving first, and the game list read by qstat while they play.
// Every run also fails on a message box it did not expect, on a crash and on
// a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"
#include "tests/e2e/hud_picture.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/udp_relay.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunResult;
using e2e::expect_clean_exit;
using e2e::number;
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;

constexpr std::uint16_t kSessionPort = 5600;
// A password of this run's own, so that no other program on the machine that
// searches for a session can join this one, nor this client another host.
const std::string kPassword = "kestrel" + std::to_string(::getpid());
// The radar's range in a session whose rules set none: the server's, which the
// display's own range does not override.
constexpr double kSessionRadarRange = 25000.0;
// Both screenshots are taken well after the client has stopped driving in the
// second map, and the display records where the cars stand a little later.
constexpr float kSnapshotAt = 47.0f;

// What one qstat reading of the game list showed.
struct ListReading {
    std::string name, map, mode;
    int players = -1;
};

// Debian installs qstat as quakestat.
std::string qstat_program()
{
    for (const char* name : {"qstat", "quakestat"})
        if (std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0) return name;
    return {};
}

// One reading of the game list at `port` in qstat's raw form: the server line
// (type;address;name;map;maximum;players;...) and the rules line (key=value,...).
bool read_game_list(const std::string& tool, int port, ListReading& reading)
{
    const std::string command =
        tool + " -timeout 2 -retry 1 -raw ';' -R -gps 127.0.0.1:" + std::to_string(port) + " 2>&1";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        ::pclose(pipe);
    }
    std::istringstream lines(text);
    std::string server, rules;
    std::getline(lines, server);
    std::getline(lines, rules);
    std::vector<std::string> fields;
    std::istringstream parts(server);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    if (fields.size() < 6 || fields[0] != "GPS") return false;
    reading.name = fields[2];
    reading.map = fields[3];
    try {
        reading.players = std::stoi(fields[5]);
    } catch (const std::exception&) {
        return false;
    }
    const std::size_t mode = rules.find("gamemode=");
    if (mode != std::string::npos) {
        const std::size_t start = mode + 9;
        reading.mode = rules.substr(start, rules.find_first_of(";,\r\n", start) - start);
    }
    return true;
}

// Reads the game list again and again from the moment the host names its
// query port until it stops answering for good.
class GameListWatch {
public:
    // Each line of the host's output: the query port it names, and the start
    // of each map load, after which the list is read often for a while, so
    // that the pause between two maps is seen however short it is.
    void host_line(const e2e::LogLine& line)
    {
        static const std::string marker = "answering server queries on UDP port ";
        const std::size_t at = line.text.find(marker);
        if (at != std::string::npos && port_.load() == 0) port_ = std::atoi(line.text.c_str() + at + marker.size());
        if (line.text.find("Load Particle mgr...") != std::string::npos && ++maps_loading_ >= 2)
            often_until_ = std::chrono::steady_clock::now() + 20s;
    }
    void watch(const std::atomic<bool>& host_running)
    {
        const std::string tool = qstat_program();
        if (tool.empty()) return;
        while (host_running) {
            const int port = port_;
            ListReading reading;
            if (port != 0 && read_game_list(tool, port, reading)) {
                const std::lock_guard lock(mutex_);
                readings_.push_back(reading);
            }
            std::this_thread::sleep_for(std::chrono::steady_clock::now() < often_until_.load() ? 10ms : 400ms);
        }
    }
    int port() const { return port_; }
    std::vector<ListReading> readings() const
    {
        const std::lock_guard lock(mutex_);
        return readings_;
    }

private:
    std::atomic<int> port_{0};
    std::atomic<int> maps_loading_{0};
    std::atomic<std::chrono::steady_clock::time_point> often_until_{};
    mutable std::mutex mutex_;
    std::vector<ListReading> readings_;
};

// Where the display recorded car `index` at its snapshot.
std::pair<double, double> snapped(const ScriptDatabase& hud, int index)
{
    const std::string key = "snap" + std::to_string(index);
    return {number(hud, "cars", key + "_x"), number(hud, "cars", key + "_z")};
}

// A side's screenshot: the display's panel at its probe pixels and, as the
// radar leaves out the player's own car, one blip inside the disc: the other
// car's, as far from the centre as the cars stood apart, and nothing else.
void expect_screenshot(const GameRun& run, const ScriptDatabase& hud, const std::string& side)
{
    SCOPED_TRACE(side);
    e2e::Picture shot;
    try {
        shot = e2e::read_picture(run.file("dump/shot0000.tga"));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        return;
    }
    for (const e2e::Spot& spot : e2e::panel_probes())
        EXPECT_TRUE(shot.near(spot.x, spot.y, e2e::kPanelColour, 3))
            << "the panel at " << spot.x << ", " << spot.y << " shows " << e2e::text(shot.at(spot.x, spot.y));

    ASSERT_TRUE(hud.has_value("cars", "snap1_x")) << "the display saw one car at its snapshot";
    const auto [ax, az] = snapped(hud, 0);
    const auto [bx, bz] = snapped(hud, 1);
    const double apart = std::hypot(ax - bx, az - bz);
    const auto disc = e2e::radar_disc(shot, number(hud, "radar", "anchor_x"), number(hud, "radar", "anchor_y"));
    // Every two spawn places of the map lie near enough for the other car to
    // show well inside the disc, where its blip has not faded towards the rim.
    const double expected = apart / kSessionRadarRange * disc.radius;
    EXPECT_LE(expected, 0.85 * disc.radius) << "the cars stood " << apart << " apart";
    // One blob of blip colour: its centre as far from the disc's as the cars
    // stood apart (within a blip's width, as a car may still roll a little
    // between the snapshot and the screenshot), and no pixel of it farther
    // from that centre than the corners of a square blip (drawn to the car's
    // size, a little larger than the display's default) reach.
    const std::vector<e2e::Spot> blips = e2e::blip_places(shot, disc);
    ASSERT_FALSE(blips.empty()) << "no blip in the radar disc, where the other car (" << apart << " away) shows";
    e2e::Spot centre;
    for (const e2e::Spot& place : blips) {
        centre.x += place.x / static_cast<double>(blips.size());
        centre.y += place.y / static_cast<double>(blips.size());
    }
    EXPECT_NEAR(std::hypot(centre.x - disc.x, centre.y - disc.y), expected, disc.blip)
        << "the blip's distance from the radar's centre, where the other car (" << apart << " away) shows";
    double spread = 0.0;
    for (const e2e::Spot& place : blips) spread = std::max(spread, std::hypot(place.x - centre.x, place.y - centre.y));
    EXPECT_LE(spread, 2.5 * disc.blip) << "blip colour far from the other car's blip: a second blip";
}

TEST(HostedSession, AClientFindsTheHostThroughTheRelayPlaysBothMapsAndLeavesFirst)
{
    ASSERT_FALSE(qstat_program().empty()) << "qstat is not installed (scripts/install-deps installs it)";
    e2e::UdpRelay relay(kSessionPort);

    GameRun host("mp_hosted_host", "host");
    GameRun client("mp_hosted_client", "join");
    // Full screen: only a full-screen device takes screenshots.
    host.seed({"game", "1.000000", "fullscreen"});
    client.seed({"game", "1.000000", "fullscreen"});
    // The host reloads the map 20 s into its run; the client searches the
    // network from the lobby and joins the first server listed.
    set_autopilot(host, "load_map_at", 20.0f);
    // The host plays on well after the client's 55 s, whichever program
    // reached its game sooner, so that it sees the client leave.
    set_autopilot(host, "play_time", 80.0f);
    set_autopilot(client, "mode", std::string("search"));
    // The host asks to spawn once the client's car is in the field, so each
    // side's request comes when the other player is there to be seen.
    set_autopilot(host, "spawn_after_cars", std::int32_t(1));
    set_autopilot(host, "snapshot_at", kSnapshotAt);
    set_autopilot(client, "snapshot_at", kSnapshotAt);
    // The client holds W for 15 s, so it drives in whichever map it is when
    // the key goes down, and stands still again long before both screenshots.
    // The screenshot key is held a second, so that a slow pass still sees it
    // go down and up in two passes.
    client.write("drive.inp", "10.0 key_down 17\n25.0 key_up 17\n45.0 key_down 183\n46.0 key_up 183\n");
    host.write("shot.inp", "45.0 key_down 183\n46.0 key_up 183\n");

    const e2e::SessionPortLock port(kSessionPort);
    ASSERT_TRUE(port.held()) << port.why();
    e2e::LineSignal hosting_line(e2e::kHostingMarkers);
    GameListWatch list;
    std::atomic<bool> host_running{true};
    std::thread watcher([&] { list.watch(host_running); });
    RunResult host_result, client_result;
    auto hosting = std::async(std::launch::async, [&] {
        RunResult result =
            host.run({"-host", "-servername", "ci host", "-name", "hostp", "-password", kPassword, "-mapcycle",
                      "sandpit", "-allowed_cars", "rover", "-allowed_weapons", "pulsegun", "-mode", "Free For All"},
                     {{"CORVANE_INPUT_PLAYBACK", host.file("shot.inp").string()}}, 200s,
                     [&](const e2e::LogLine& line) {
                         list.host_line(line);
                         hosting_line.see(line);
                     });
        host_running = false;
        hosting_line.end();
        return result;
    });
    // The client searches once the host's session is up.
    if (!hosting_line.wait(200s)) {
        host_result = hosting.get();
        watcher.join();
        FAIL() << "the host never said its session was up\n" << host_result.transcript();
    }
    client_result = client.run({"-name", "clientp", "-password", kPassword},
                               {{"CORVANE_INPUT_PLAYBACK", client.file("drive.inp").string()},
                                {"CORVANE_ENUM_TARGET", "127.0.0.1:" + std::to_string(relay.port())}},
                               200s);
    host_result = hosting.get();
    watcher.join();
    // Both transcripts stay beside the runs for a failure's reader.
    host.write("../transcript.txt", host_result.transcript());
    client.write("../transcript.txt", client_result.transcript());

    expect_clean_exit(client_result, 1, "client");
    expect_clean_exit(host_result, 1, "host");
    // Both registries hold settings that fit the display: neither program stops in the settings dialog.
    for (const RunResult* side : {&client_result, &host_result})
        EXPECT_EQ(side->find("Settings dialog shown at start"), nullptr) << side->transcript();

    const auto host_hud = read_profile(host, "probe_hud");
    const auto client_hud = read_profile(client, "probe_hud");
    for (const auto* side : {host_hud.get(), client_hud.get()}) {
        EXPECT_EQ(side->get_integer("session", "multiplayer_active"), 1);
        EXPECT_EQ(side->get_integer("session", "players_seen"), 2);
        EXPECT_EQ(side->get_integer("world", "cars_seen"), 2);
        EXPECT_EQ(side->get_integer("hud", "done"), 1);
    }
    // On each side the player list and the field hold both players within
    // 15 s (game time) after that side's display asked to spawn.
    for (const auto& [name, side] : {std::pair{"host", host_hud.get()}, {"client", client_hud.get()}}) {
        const double spawn = number(*side, "session", "spawn_at");
        const double players = number(*side, "session", "players_two_at");
        const double cars = number(*side, "session", "cars_two_at");
        EXPECT_GE(spawn, 0.0) << name << ": the display never asked to spawn";
        EXPECT_GE(players, 0.0) << name << ": the player list never held two";
        EXPECT_GE(cars, spawn) << name << ": the field never held two cars after the spawn request";
        EXPECT_LE(players - spawn, 15.0) << name;
        EXPECT_LE(cars - spawn, 15.0) << name;
    }
    EXPECT_EQ(host_hud->get_integer("session", "is_server"), 1);
    EXPECT_EQ(client_hud->get_integer("session", "is_server"), 0);
    EXPECT_GT(number(*client_hud, "car", "max_speed"), 0.0);
    // The host's reload ended the client's first map (reason 2) and started
    // sandpit again, with the display made anew.
    EXPECT_EQ(client_hud->get_integer("map_complete", "reason"), 2);
    EXPECT_EQ(client_hud->get_string("map_complete", "map"), "sandpit");
    EXPECT_EQ(client_hud->get_integer("hud", "init_count"), 2);
    // The client left first, and the host's rules told its display.
    EXPECT_NE(host_hud->get_string("events", "trail").find("playerDisconnect clientp"), std::string::npos)
        << host_hud->get_string("events", "trail");

    // The client's session went through the relay: its search, its join and
    // a minute of car states each way.
    std::size_t to_host = 0, to_client = 0;
    for (const auto& datagram : relay.recorded()) (datagram.toHost ? to_host : to_client) += 1;
    EXPECT_GT(to_host, 100u);
    EXPECT_GT(to_client, 100u);

    // The game list while both played, and between the two maps.
    ASSERT_NE(list.port(), 0) << host_result.transcript();
    bool both_playing = false, between_maps = false;
    std::ostringstream seen;
    for (const ListReading& reading : list.readings()) {
        seen << reading.name << ";" << reading.map << ";" << reading.players << ";" << reading.mode << "\n";
        if (reading.name == "ci host" && reading.map == "sandpit" && reading.players == 2) both_playing = true;
        if (reading.mode == "loadingnextmap") between_maps = true;
    }
    EXPECT_TRUE(both_playing) << seen.str();
    EXPECT_TRUE(between_maps) << seen.str();

    expect_screenshot(host, *host_hud, "host");
    expect_screenshot(client, *client_hud, "client");
}

}  // namespace
