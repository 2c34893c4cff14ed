// Hostile peers against the real program over 127.0.0.1: a hosting program
// takes a joined peer's flood of 3,000 chat lines, answering it and a game
// list's query all along; with a real client joined through the relay after
// that, it takes a peer with a wrong password, random datagrams and half
// handshakes at its session and query ports, and a peer's whole barrage of
// malformed and forged packages, and keeps serving; nothing holds the session
// password but the client's own settings profile. A real client that joins a
// hostile host refuses what it is sent and stays in the lobby. Both run under
// the sanitizer build, whose reports fail them; every run also fails on a box
// line, a crash and a hang.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/script_database.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/session_port.h"
#include "tests/e2e/udp_relay.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunResult;
using e2e::read_profile;
using e2e::set_autopilot;
using namespace std::chrono_literals;

constexpr char kPassword[] = "Qu1ck Brown Fox";
constexpr std::uint16_t kSessionPort = 5600;

const std::vector<std::string> kHostOptions = {"-host", "-servername", "ci host", "-name", "hostp", "-mapcycle",
                                               "sandpit", "-allowed_cars", "rover", "-allowed_weapons", "pulsegun",
                                               "-mode", "Free For All", "-password", kPassword};

// Leak checking is off for the programs that open GL (Mesa leaks on unload).
const std::map<std::string, std::string> kSanitizerEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

std::map<std::string, std::string> environment(std::map<std::string, std::string> more)
{
    more.insert(kSanitizerEnvironment.begin(), kSanitizerEnvironment.end());
    return more;
}

bool has(const RunResult& result, const std::string& line)
{
    return std::any_of(result.log.begin(), result.log.end(), [&](const e2e::LogLine& l) { return l.text == line; });
}

std::size_t count_containing(const RunResult& result, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(result.log.begin(), result.log.end(), [&](const e2e::LogLine& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

void expect_no_sanitizer_report(const RunResult& result, const char* side)
{
    for (const char* report : {"AddressSanitizer", "UndefinedBehaviorSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(count_containing(result, report), 0u) << side << "\n" << result.transcript();
}

// A clean exit, and no report of either sanitizer on the way.
void expect_clean_sanitized_exit(const RunResult& result, int code, const char* side)
{
    e2e::expect_clean_exit(result, code, side);
    expect_no_sanitizer_report(result, side);
}

// Waits until `ready` holds, at most `limit`; the limit only ends a hang.
template <class Ready>
bool wait_until(Ready ready, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// ---------------------------------------------------------------- a hostile peer as the host

TEST(HostileSession, ClientsOfAHostilePeerRefuseItsPackagesStartNoGameAndStayInTheLobby)
{
    GameRun hostile("hostile_as_host_peer");
    // One client for each map name the peer sends: the first name a client
    // refuses ends its session.
    GameRun dots("hostile_as_host_dots", "join");
    GameRun longname("hostile_as_host_long", "join");
    for (GameRun* client : {&dots, &longname}) {
        client->seed({"game"});
        set_autopilot(*client, "play_time", 20.0f);
    }
    const e2e::SessionPortLock port_lock(kSessionPort);
    ASSERT_TRUE(port_lock.held()) << port_lock.why();
    auto host = std::async(std::launch::async, [&] {
        return hostile.run_program(HOSTILE_PEER_PROGRAM, {"host", std::to_string(kSessionPort), "2", "120"}, {},
                                   kSanitizerEnvironment, 150s);
    });
    ASSERT_TRUE(wait_until([&] { return fs::exists(hostile.file("hosting")) || host.wait_for(0s) == std::future_status::ready; }, 60s));
    ASSERT_TRUE(fs::exists(hostile.file("hosting"))) << host.get().transcript();
    auto first = std::async(std::launch::async, [&] {
        return dots.run({"-ip", "127.0.0.1", "-name", "dots"}, kSanitizerEnvironment, 120s);
    });
    const RunResult second = longname.run({"-ip", "127.0.0.1", "-name", "longname"}, kSanitizerEnvironment, 120s);
    const RunResult host_result = host.get();
    const RunResult first_result = first.get();

    EXPECT_FALSE(host_result.timed_out) << host_result.transcript();
    EXPECT_EQ(host_result.exit_code, 0) << host_result.transcript();
    expect_no_sanitizer_report(host_result, "hostile host");
    EXPECT_EQ(count_containing(host_result, "joined \"dots\""), 1u) << host_result.transcript();
    EXPECT_EQ(count_containing(host_result, "joined \"longname\""), 1u) << host_result.transcript();
    EXPECT_EQ(count_containing(host_result, "refused "), 0u) << host_result.transcript();
    EXPECT_TRUE(has(host_result, "closed")) << host_result.transcript();

    const struct {
        const GameRun* run;
        const RunResult* result;
        std::string refusal;
    } clients[] = {
        {&dots, &first_result, "ConnectionManager::on_current_map - refused a map name that cannot be a folder."},
        {&longname, &second,
         "ConnectionManager::on_current_map - refused the map " + std::string(200, 'm') + ": it is not installed."},
    };
    for (const auto& client : clients) {
        const std::string side = client.run->folder().string();
        const RunResult& result = *client.result;
        // Ended by its autopilot in the lobby, without a game.
        expect_clean_sanitized_exit(result, 1, side.c_str());
        EXPECT_EQ(result.find("PlayfieldDescription"), nullptr) << side << "\n" << result.transcript();
        EXPECT_FALSE(fs::exists(client.run->file("data/profiles/probe_hud.xml"))) << side << ": a game started";
        // Each refused package is in the log: the map, the scores of teams
        // outside 0 to 5 and the changeable objects' commands without a game.
        EXPECT_EQ(count_containing(result, client.refusal), 1u) << side << "\n" << result.transcript();
        EXPECT_EQ(count_containing(result, "ConnectionManager::on_current_map - refused"), 1u)
            << side << "\n" << result.transcript();
        EXPECT_GE(count_containing(result, "ConnectionManager::on_team_score - refused the score of team"), 5u)
            << side << "\n" << result.transcript();
        EXPECT_GE(count_containing(result, "ConnectionManager::on_changeable_info - cant receive this"), 7u)
            << side << "\n" << result.transcript();
        // Radar settings without a game: the three ranges, and the cut-short
        // packages whose range stayed 0.
        EXPECT_GE(count_containing(result, "ConnectionManager::on_radar - refused the radar range "), 3u)
            << side << "\n" << result.transcript();
        // The names of a megabyte were cut to what a session keeps.
        for (const char* handler : {"on_player_info", "on_change_player_name"}) {
            EXPECT_EQ(count_containing(result, std::string("ConnectionManager::") + handler +
                                                   " - cut a player name of 1048576 bytes to 32."),
                      1u)
                << side << "\n" << result.transcript();
        }
        const auto lobby = read_profile(*client.run, "probe_menu");
        EXPECT_EQ(lobby->get_string("menu", "last_menu"), "multiplayer") << side;
        // Connected once, then idle for good.
        const std::string trail = lobby->get_string("lobby", "status_trail");
        EXPECT_NE(trail.find('2'), std::string::npos) << side << ": " << trail;
        ASSERT_FALSE(trail.empty()) << side;
        EXPECT_EQ(trail.back(), '0') << side << ": " << trail;
        EXPECT_EQ(lobby->get_integer("lobby", "status"), 0) << side;
        EXPECT_EQ(lobby->get_integer("lobby", "multiplayer_active"), 0) << side;
        // Its own line and the line of the handle the scores named, nothing more.
        EXPECT_GE(lobby->get_integer("lobby", "players"), 1) << side;
        EXPECT_LE(lobby->get_integer("lobby", "players"), 2) << side;
    }
}

// ---------------------------------------------------------------- hostile peers at the host

bool holds_password(const std::string& bytes)
{
    for (const std::string& form : e2e::secret_forms(kPassword))
        if (bytes.find(form) != std::string::npos) return true;
    return false;
}

void expect_no_password_in(const RunResult& result, const char* side)
{
    for (const e2e::LogLine& line : result.log) EXPECT_FALSE(holds_password(line.text)) << side << ": " << line.text;
}

// A value of a probe while its program may be writing it; -1 while it cannot be read.
std::int32_t probe_value(const GameRun& run, const std::string& block, const std::string& name)
{
    ScriptDatabase store(run.file("data/profiles/").string());
    store.set_profile("probe_hud");
    return fs::exists(run.file("data/profiles/probe_hud.xml")) && store.load(false) ? store.get_integer(block, name)
                                                                                     : -1;
}

struct CarPlaces {
    float x[2] = {0, 0};
    float z[2] = {0, 0};
    bool operator==(const CarPlaces&) const = default;
};

CarPlaces car_places(const ScriptDatabase& probe)
{
    CarPlaces places;
    for (int car = 0; car < 2; ++car) {
        places.x[car] = probe.get_float("cars", "car" + std::to_string(car) + "_x");
        places.z[car] = probe.get_float("cars", "car" + std::to_string(car) + "_z");
    }
    return places;
}

// Random datagrams, transport connects abandoned after their first datagram
// and one completed transport connection that stays silent, at a port.
void send_garbage(std::uint16_t port, unsigned seed)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(seed);
    for (int i = 0; i < 400; ++i) {
        std::vector<std::uint8_t> bytes(1 + random() % 1400);
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        if (i % 2 && bytes.size() > 4) {
            bytes[0] = 0x0F;
            bytes[1] = 0xFF;
            bytes[4] = 0x82;
        }
        // Truncated: a status query's first bytes.
        if (i % 5 == 0) bytes.assign({0xFE, 0xFD, 0x00});
        sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    close(s);
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    for (int i = 0; i < 4; ++i) {
        ENetHost* peer = enet_host_create(nullptr, 1, 1, 0, 0);
        enet_host_connect(peer, &address, 1, 0);
        enet_host_flush(peer);
        enet_host_destroy(peer);
    }
    ENetHost* silent = enet_host_create(nullptr, 1, 1, 0, 0);
    enet_host_connect(silent, &address, 1, 0);
    ENetEvent event;
    enet_host_service(silent, &event, 2000);
    enet_host_destroy(silent);
    enet_deinitialize();
}

TEST(HostileSession, AHostWithARealClientKeepsServingThroughHostilePeersAndKeepsItsPasswordSecret)
{
    GameRun host("hostile_at_host_host", "host");
    GameRun client("hostile_at_host_client", "join");
    GameRun peer("hostile_at_host_peer");
    host.seed({"game"});
    client.seed({"game"});
    // The host plays on well after the client: a client that loads slowly (a
    // sanitizer build) must still end its run inside the session, and play on
    // after the flood long enough to show the broadcast still arriving.
    set_autopilot(host, "play_time", 110.0f);
    set_autopilot(client, "play_time", 60.0f);
    // The client finds the host by the lobby's search at the relay, so its
    // whole session crosses the relay too.
    set_autopilot(client, "mode", std::string("search"));
    // The host's car drives in circles from the start to the end, so the
    // client's picture of it moves only while the broadcast reaches it.
    host.write("circle.inp", "2.0 key_down 17\n2.0 key_down 30\n");
    // The client and the hostile peers go through the relay, so what they
    // exchange with the host is recorded.
    e2e::UdpRelay relay(kSessionPort);
    const e2e::SessionPortLock port_lock(kSessionPort);
    ASSERT_TRUE(port_lock.held()) << port_lock.why();
    // The most car states the client has applied, as its driver of the host's
    // car notes them in its log.
    std::atomic<std::int64_t> states_applied{0};
    const auto watch_client = [&](const e2e::LogLine& line) {
        static const std::string note = "NetworkController: ";
        if (line.text.rfind(note, 0) != 0 || line.text.find(" car states applied") == std::string::npos) return;
        const std::int64_t count = std::atoll(line.text.c_str() + note.size());
        for (std::int64_t seen = states_applied; count > seen && !states_applied.compare_exchange_weak(seen, count);) {
        }
    };

    e2e::LineSignal hosting_line(e2e::kHostingMarkers);
    auto hosting = std::async(std::launch::async, [&] {
        RunResult result =
            host.run(kHostOptions, environment({{"CORVANE_INPUT_PLAYBACK", host.file("circle.inp").string()}}), 200s,
                     [&](const e2e::LogLine& line) { hosting_line.see(line); });
        hosting_line.end();
        return result;
    });
    // The client searches once the host's session is up; the garbage goes to
    // the game-list port the host names.
    if (!hosting_line.wait(200s)) FAIL() << "the host never said its session was up\n" << hosting.get().transcript();
    const int query_port = e2e::game_list_port(hosting_line.line());
    ASSERT_NE(query_port, 0) << hosting_line.line();
    // Before the client comes, a joined peer floods the chat through the
    // relay; the host answers it before, during and after the flood (each
    // answer within 30 s), then a game list's query.
    const RunResult flood =
        peer.run_program(HOSTILE_PEER_PROGRAM, {"chat", "127.0.0.1", std::to_string(relay.port()), kPassword, "3000", "30"},
                         {}, kSanitizerEnvironment, 150s);
    const std::string listed = e2e::game_list_answer(query_port, "\\status\\", 30s);
    const std::size_t flood_datagrams = relay.recorded().size();
    auto joining = std::async(std::launch::async, [&] {
        return client.run({"-name", "clientp", "-password", kPassword},
                          environment({{"CORVANE_ENUM_TARGET", "127.0.0.1:" + std::to_string(relay.port())}}), 200s,
                          watch_client);
    });
    // The hostile peers come once the client plays with both cars.
    const bool playing = wait_until(
        [&] {
            return probe_value(client, "world", "cars_seen") >= 2 ||
                   joining.wait_for(0s) == std::future_status::ready;
        },
        120s);
    RunResult wrong, barrage;
    std::int32_t host_frames_before = 0, client_frames_before = 0, host_frames_after = 0, client_frames_after = 0;
    std::int32_t host_players_after = 0;
    std::int64_t states_after = 0;
    std::vector<e2e::RelayedDatagram> client_datagrams;
    CarPlaces places_after;
    if (playing && joining.wait_for(0s) != std::future_status::ready) {
        host_frames_before = read_profile(host, "probe_hud")->get_integer("hud", "frames");
        client_frames_before = read_profile(client, "probe_hud")->get_integer("hud", "frames");
        // Since the flood only the client used the relay.
        const auto recorded = relay.recorded();
        client_datagrams.assign(recorded.begin() + static_cast<std::ptrdiff_t>(flood_datagrams), recorded.end());
        const std::string port = std::to_string(relay.port());
        wrong = peer.run_program(HOSTILE_PEER_PROGRAM, {"join", "127.0.0.1", port, "wrong", "1"}, {},
                                 kSanitizerEnvironment, 60s);
        send_garbage(kSessionPort, 80);
        send_garbage(static_cast<std::uint16_t>(query_port), 81);
        barrage = peer.run_program(HOSTILE_PEER_PROGRAM, {"join", "127.0.0.1", port, kPassword, "90"}, {},
                                   kSanitizerEnvironment, 150s);
        // A probe is written once a second: these are from after the flood.
        const auto host_after = read_profile(host, "probe_hud");
        const auto client_after = read_profile(client, "probe_hud");
        host_frames_after = host_after->get_integer("hud", "frames");
        host_players_after = host_after->get_integer("session", "players");
        client_frames_after = client_after->get_integer("hud", "frames");
        places_after = car_places(*client_after);
        states_after = states_applied;
    }
    const RunResult client_result = joining.get();
    const RunResult host_result = hosting.get();
    ASSERT_TRUE(playing) << "the client never played\n" << client_result.transcript() << host_result.transcript();

    // Both end on their autopilots' time.
    expect_clean_sanitized_exit(client_result, 1, "client");
    expect_clean_sanitized_exit(host_result, 1, "host");
    const auto host_probe = read_profile(host, "probe_hud");
    const auto client_probe = read_profile(client, "probe_hud");
    EXPECT_EQ(host_probe->get_integer("hud", "done"), 1);
    EXPECT_EQ(client_probe->get_integer("hud", "done"), 1);
    // Both kept running during the flood and after it.
    EXPECT_GT(host_frames_after, host_frames_before);
    EXPECT_GT(client_frames_after, client_frames_before);
    EXPECT_GT(host_probe->get_integer("hud", "frames"), host_frames_after);
    EXPECT_GT(client_probe->get_integer("hud", "frames"), client_frames_after);
    // The client stayed a player and went on receiving the broadcast: the
    // host's circling car moved on in its picture after the flood.
    EXPECT_GE(host_players_after, 2);
    EXPECT_EQ(client_probe->get_integer("session", "multiplayer_active"), 1);
    EXPECT_EQ(client_probe->get_integer("session", "players"), 2);
    EXPECT_EQ(client_probe->get_integer("world", "cars"), 2);
    EXPECT_FALSE(car_places(*client_probe) == places_after);
    EXPECT_GT(states_applied.load(), states_after)
        << "no car state reached the client after the flood (" << states_after << " before its end)\n"
        << client_result.transcript();
    // No NaN or infinity reached the client's cars.
    const std::string client_record = e2e::read_file(client.file("data/profiles/probe_hud.xml"));
    for (const char* bad : {"nan", "NaN", "inf"}) EXPECT_EQ(client_record.find(bad), std::string::npos) << bad;
    const CarPlaces places = car_places(*client_probe);
    for (int car = 0; car < 2; ++car) {
        EXPECT_TRUE(std::isfinite(places.x[car]) && std::isfinite(places.z[car])) << car;
    }
    EXPECT_TRUE(std::isfinite(client_probe->get_float("car", "max_speed")));

    // The client found the host at the relay and played through it: its
    // search, its join and its car states each way.
    std::set<std::uint16_t> client_ports;
    for (const auto& datagram : client_datagrams)
        if (datagram.toHost) client_ports.insert(datagram.clientPort);
    std::size_t to_host = 0, to_client = 0;
    for (const auto& datagram : relay.recorded())
        if (client_ports.count(datagram.clientPort) != 0) (datagram.toHost ? to_host : to_client) += 1;
    EXPECT_GT(to_host, 100u);
    EXPECT_GT(to_client, 100u);

    // The chat flood: the host answered the flooding player before, during
    // and after it, relayed every line, kept it in the session, and answered
    // the game list's query after it; the client joined after that.
    ASSERT_EQ(flood.signal, 0) << flood.transcript();
    EXPECT_EQ(flood.exit_code, 0) << flood.transcript();
    expect_no_sanitizer_report(flood, "flooding peer");
    EXPECT_TRUE(has(flood, "connect 0x00000000")) << flood.transcript();
    EXPECT_TRUE(has(flood, "sent chat 3000")) << flood.transcript();
    for (const char* after : {"0", "1000", "3000"})
        EXPECT_EQ(count_containing(flood, "answered after " + std::string(after) + " lines in "), 1u)
            << flood.transcript();
    const e2e::LogLine* relayed = flood.find("chat relayed ");
    ASSERT_NE(relayed, nullptr) << flood.transcript();
    EXPECT_GE(std::atoi(relayed->text.c_str() + 13), 3000) << relayed->text;
    EXPECT_EQ(count_containing(flood, "ended "), 0u) << flood.transcript();
    EXPECT_NE(listed.find("\\hostname\\ci host\\"), std::string::npos) << "game list answer: " << listed;

    // The wrong password is refused and never becomes a player.
    EXPECT_EQ(wrong.exit_code, 3) << wrong.transcript();
    EXPECT_TRUE(has(wrong, "connect 0x80158410")) << wrong.transcript();
    // The barrage: the host kept serving, and only the peer itself was added.
    ASSERT_EQ(barrage.signal, 0) << barrage.transcript();
    EXPECT_EQ(barrage.exit_code, 0) << barrage.transcript();
    expect_no_sanitizer_report(barrage, "peer");
    expect_no_sanitizer_report(wrong, "peer");
    EXPECT_TRUE(has(barrage, "connect 0x00000000")) << barrage.transcript();
    EXPECT_TRUE(has(barrage, "probe YouAre")) << barrage.transcript();
    EXPECT_EQ(count_containing(barrage, "player \"hostp\""), count_containing(barrage, "player \"clientp\""))
        << barrage.transcript();
    EXPECT_GE(count_containing(barrage, "player \"clientp\""), 1u) << barrage.transcript();
    // Every file request was answered, and none found: the names leave the
    // data folder or name the session's settings.
    for (const char* name : {"..\\..\\x", "data/../x", "c:\\x", "data\\..\\..\\x",
                             "data\\profiles\\multiplayer_settings.xml", "data\\ci_link\\passwd"}) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(has(barrage, "file \"" + lower + "\" found 0")) << name << "\n" << barrage.transcript();
    }
    EXPECT_EQ(count_containing(barrage, "\" found 1"), 0u) << barrage.transcript();

    // The password is nowhere but in the client's settings profile, which
    // only its user can read.
    for (const auto& datagram : relay.recorded())
        ASSERT_FALSE(holds_password(std::string(datagram.bytes.begin(), datagram.bytes.end())))
            << "a datagram holds the password";
    expect_no_password_in(host_result, "host");
    expect_no_password_in(client_result, "client");
    expect_no_password_in(wrong, "peer");
    expect_no_password_in(barrage, "peer");
    expect_no_password_in(flood, "peer");
    const fs::path settings = client.file("data/profiles/multiplayer_settings.xml");
    ASSERT_TRUE(fs::exists(settings));
    EXPECT_TRUE(holds_password(e2e::read_file(settings)));
    EXPECT_EQ(fs::status(settings).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    for (const fs::path& root : {client.folder(), client.registry_folder()}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path() == settings) continue;
            EXPECT_FALSE(holds_password(e2e::read_file(entry.path()))) << entry.path();
        }
    }
}

}  // namespace
