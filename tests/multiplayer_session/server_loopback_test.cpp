// A hosted session through a map start on the real transport over 127.0.0.1:
// the hosting connection manager with its server, and two bare clients that
// identify, name themselves, configure a car, become ready, spawn through the
// map's script and drive; the host ends the map and the session runs on into
// the next map of the cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netClient.h"
#include "Source/net/netSystem.h"
#include "engine/scene/application_clock.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/net/enet_support.h"

namespace {

namespace fs = std::filesystem;

// Every map grants every spawn request.
constexpr const char* kGrantingScript = "import Server;\nrequestSpawn(h, car) { Server.spawnPlayer(h); }\n";

// A client program reduced to its packages: what it sends and what it learns.
struct Guest {
    explicit Guest(std::string name, const qrn::ClockReading& clock) : name(std::move(name)), clock(clock)
    {
        EXPECT_EQ(client.create(), dplay8::DPN_OK);
        client.addHandler(YouAre::kTypeId, 0, this, &Guest::onYouAre);
        client.addHandler(CurrentMapPackage::kTypeId, 0, this, &Guest::onMap);
        client.addHandler(PlayerInfoPackage::kTypeId, 0, this, &Guest::onPlayer);
        client.addHandler(PlayerScorePackage::kTypeId, 0, this, &Guest::onScore);
        client.addHandler(MapCompletePackage::kTypeId, 0, this, &Guest::onComplete);
        client.addHandler(AddCarController::kTypeId, 0, this, &Guest::onCar);
    }
    void onYouAre(net::netPackage* p) { handle = static_cast<YouAre&>(*p).playerHandle; }
    void onMap(net::netPackage* p) { maps.push_back(static_cast<CurrentMapPackage&>(*p).mapName); }
    void onPlayer(net::netPackage* p)
    {
        const auto& info = static_cast<PlayerInfoPackage&>(*p);
        names[info.playerHandle] = info.playerName;
    }
    void onScore(net::netPackage* p)
    {
        if (static_cast<std::uint32_t>(static_cast<PlayerScorePackage&>(*p).playerHandle) == handle)
            scoreTimes.push_back(clock.seconds);
    }
    void onComplete(net::netPackage* p) { completes.push_back(static_cast<MapCompletePackage&>(*p)); }
    void onCar(net::netPackage* p) { cars.push_back(static_cast<AddCarController&>(*p).playerHandle); }
    void onCarState(net::netPackage* p)
    {
        const auto& state = static_cast<AbsoluteCarState&>(*p);
        carStates.emplace_back(state.targetId, state.state[0]);
    }
    // Car states relayed under the other player's handle reach this guest.
    void follow(std::uint32_t other) { client.addHandler(AbsoluteCarState::kTypeId, other, this, &Guest::onCarState); }

    template <class P>
    void send(P package)
    {
        client.send(package, nullptr, 0);
    }

    std::string name;
    const qrn::ClockReading& clock;
    net::netClient client;
    std::uint32_t handle = 0;
    std::vector<std::string> maps;
    std::map<std::uint32_t, std::string> names;
    std::vector<float> scoreTimes;  // the clock at each score of this guest's own
    std::vector<MapCompletePackage> completes;
    std::vector<std::uint32_t> cars;
    std::vector<std::pair<std::uint32_t, float>> carStates;  // (player handle, first value)
};

class ServerLoopback : public testing::Test {
protected:
    ServerLoopback()
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::temp_directory_path() / ("server_loopback_" + std::to_string(::getpid()) + "_" + test);
        fs::remove_all(root);
        for (const char* map : {"alpha", "beta"}) {
            fs::create_directories(root / "data" / "maps" / map);
            std::FILE* file = std::fopen((root / "data" / "maps" / map / "mp_script.qsf").c_str(), "wb");
            std::fputs(kGrantingScript, file);
            std::fclose(file);
        }
        old = fs::current_path();
        fs::current_path(root);
        index = std::make_unique<DataFileIndex>("data");

        registerGamePackages(system);
        system.setHostName("Loop Arena");
        system.applicationGuid = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
        system.port = 0;
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 50.0f;
        connection = std::make_unique<ConnectionManager>();
    }
    ~ServerLoopback() override
    {
        guests.clear();
        connection.reset();
        qrn::ApplicationClock::install(nullptr);
        index.reset();
        fs::current_path(old);
        fs::remove_all(root);
    }

    // Passes of the hosting program, each `step` seconds of its clock, and
    // the guests' deliveries, until done holds (false after `seconds`).
    bool pump(const std::function<bool()>& done, float step = 0.001f, double seconds = 10.0)
    {
        std::vector<net::netIoInterface*> others;
        for (auto& guest : guests) others.push_back(&guest->client);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            clock.seconds += step;
            clock.delta = step;
            connection->update();
            for (net::netIoInterface* io : others) io->processAll();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Whether the server counts the guest among the ready players.
    bool readyOnHost(const Guest& guest)
    {
        Server::State& state = TestAccess::state(*Server::instance());
        const std::uint32_t id = Server::instance()->findPlayer(guest.handle);
        return state._players.contains(id) && state._players.at(id).ready;
    }
    Guest& join(const std::string& name, std::uint32_t port)
    {
        guests.push_back(std::make_unique<Guest>(name, clock));
        Guest& guest = *guests.back();
        net::netEnumHostResponse host;
        host.hostAddress = "127.0.0.1";
        host.port = std::to_string(port);
        EXPECT_TRUE(guest.client.connect(host, 0, nullptr, nullptr));
        guest.send(WhoAmI());
        SetPlayerName named;
        named.playerName = name;
        guest.send(named);
        CarConfigPackage config;
        config.car = "buggy";
        guest.send(config);
        return guest;
    }

    fs::path root;
    fs::path old;
    std::unique_ptr<DataFileIndex> index;
    nettest::LoopbackFactory factory;
    net::netSystem system;
    qrn::ClockReading clock;
    Application application;
    std::unique_ptr<ConnectionManager> connection;
    std::vector<std::unique_ptr<Guest>> guests;
};

TEST_F(ServerLoopback, TwoClientsPlayAMapAndTheSessionRunsOnIntoTheNext)
{
    TestAccess::state(*connection)._playerName = "Host";
    connection->host();
    ASSERT_EQ(connection->state(), ConnectionManager::kHosting);
    Server* server = Server::instance();
    ASSERT_NE(server, nullptr);
    server->setAllowedCars({"buggy"});
    server->setMapCycle({"alpha", "beta"});
    const std::uint32_t port = connection->hostInterface()->hostedPort();
    ASSERT_NE(port, 0u);

    Guest& ann = join("Ann", port);
    Guest& bob = join("Bob", port);
    ASSERT_TRUE(pump([&] {
        return ann.handle != 0 && bob.handle != 0 && ann.names.contains(bob.handle) && bob.names.contains(ann.handle);
    }));
    EXPECT_NE(ann.handle, bob.handle);
    EXPECT_EQ(ann.names.at(bob.handle), "Bob");
    EXPECT_EQ(bob.names.at(ann.handle), "Ann");
    EXPECT_EQ(ann.names.at(ann.handle), "Ann") << "the first name goes to everybody";
    // Each learnt the running map when it arrived.
    EXPECT_EQ(ann.maps, (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(bob.maps, (std::vector<std::string>{"alpha"}));

    // Ready, then a spawn that the map's script grants: every ready client creates both cars.
    ann.follow(bob.handle);
    bob.follow(ann.handle);
    for (Guest* guest : {&ann, &bob}) {
        ReadyToPlay ready;
        ready.ready = 1;
        guest->send(ready);
    }
    ASSERT_TRUE(pump([&] { return readyOnHost(ann) && readyOnHost(bob); }));
    for (Guest* guest : {&ann, &bob}) guest->send(RespawnMe());
    const auto both = [&](const Guest& g) {
        return std::count(g.cars.begin(), g.cars.end(), ann.handle) > 0 &&
               std::count(g.cars.begin(), g.cars.end(), bob.handle) > 0;
    };
    ASSERT_TRUE(pump([&] { return both(ann) && both(bob); }));

    // Car states go to the other client under the driver's handle.
    AbsoluteCarState driving;
    driving.state[0] = 42.0f;
    ann.send(driving);
    driving.state[0] = 7.0f;
    bob.send(driving);
    ASSERT_TRUE(pump([&] { return !ann.carStates.empty() && !bob.carStates.empty(); }));
    EXPECT_EQ(bob.carStates.front(), (std::pair<std::uint32_t, float>{ann.handle, 42.0f}));
    EXPECT_EQ(ann.carStates.front(), (std::pair<std::uint32_t, float>{bob.handle, 7.0f}));

    // Scores come in rounds, at most one per second of the program's clock:
    // 3.5 s of play bring each guest three or four rounds (with the one at the
    // start). The clock waits while a broadcast is on its way, as a loaded
    // machine's transport may take several passes to complete it.
    const std::size_t annBefore = ann.scoreTimes.size();
    const std::size_t bobBefore = bob.scoreTimes.size();
    const float until = clock.seconds + 3.5f;
    const Server::State& host = TestAccess::state(*server);
    pump([&] {
        if (!host._broadcastAllowed) clock.seconds -= 0.02f;
        return clock.seconds >= until;
    }, 0.02f);
    pump([&] { return false; }, 0.0f, 0.2);  // what is on its way arrives
    for (const auto& [guest, before] : {std::pair{&ann, annBefore}, std::pair{&bob, bobBefore}}) {
        const std::size_t rounds = guest->scoreTimes.size() - before;
        EXPECT_GE(rounds, 3u) << guest->name;
        EXPECT_LE(rounds, 4u) << guest->name;
    }

    // The host ends the map: the scores and the next map's name reach both.
    const std::size_t annScores = ann.scoreTimes.size();
    const std::size_t bobScores = bob.scoreTimes.size();
    server->endMap(2);
    ASSERT_TRUE(pump([&] { return !ann.completes.empty() && !bob.completes.empty(); }, 0.0f));
    for (const Guest* guest : {&ann, &bob}) {
        ASSERT_EQ(guest->completes.size(), 1u) << guest->name;
        EXPECT_EQ(guest->completes[0].nextMap, "beta") << guest->name;
        EXPECT_EQ(guest->completes[0].reason, 2) << guest->name;
    }
    EXPECT_GT(ann.scoreTimes.size(), annScores);
    EXPECT_GT(bob.scoreTimes.size(), bobScores);

    // After the pause between maps the next map starts, and its players can play it.
    ASSERT_TRUE(pump([&] { return ann.maps.size() == 2 && bob.maps.size() == 2; }, 0.5f));
    EXPECT_EQ(ann.maps.back(), "beta");
    EXPECT_EQ(bob.maps.back(), "beta");
    const std::size_t carsBefore = bob.cars.size();
    ReadyToPlay ready;
    ready.ready = 1;
    ann.send(ready);
    bob.send(ready);
    ASSERT_TRUE(pump([&] { return readyOnHost(ann) && readyOnHost(bob); }));
    ann.send(RespawnMe());
    ASSERT_TRUE(pump([&] { return bob.cars.size() > carsBefore; }));
    EXPECT_EQ(bob.cars.back(), ann.handle);

    connection->disconnect(false);
    EXPECT_EQ(Server::instance(), nullptr);
}

}  // namespace
