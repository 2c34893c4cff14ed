// Sessions on the real transport over 127.0.0.1 with ephemeral ports: a
// hosted session that a second client joins, the host ending a session, a
// port that is taken, a data file answered within the request, and a game
// hosted and set up by a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netSystem.h"
#include "engine/io/archive.h"
#include "engine/script/script.h"
#include "engine/script/string_value.h"
#include "engine/scene/application_clock.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/net/enet_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> names(const ScriptListBox& box)
{
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < box.lineCount(); ++i) out.push_back(box.line(i).texts[0]);
    std::sort(out.begin(), out.end());
    return out;
}

net::netEnumHostResponse loopback(std::uint32_t port)
{
    net::netEnumHostResponse host;
    host.hostAddress = "127.0.0.1";
    host.port = std::to_string(port);
    return host;
}

class Loopback : public testing::Test {
protected:
    Loopback()
    {
        registerGamePackages(system);
        system.setHostName("Loop Arena");
        system.applicationGuid = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
        system.port = 0;
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 50.0f;
        connection = std::make_unique<ConnectionManager>();
    }
    ~Loopback() override
    {
        connection.reset();
        qrn::ApplicationClock::install(nullptr);
    }
    ConnectionManager::State& s() { return TestAccess::state(*connection); }

    // Passes of the program (and of the other sides) until done holds.
    bool pump(const std::function<bool()>& done, std::initializer_list<net::netIoInterface*> others = {})
    {
        return nettest::pumpUntil(others, [&] {
            clock.seconds += 0.001f;
            connection->update();
            return done();
        });
    }

    nettest::LoopbackFactory factory;
    net::netSystem system;
    qrn::ClockReading clock;
    Application application;
    std::unique_ptr<ConnectionManager> connection;
};

TEST_F(Loopback, AHostedSessionIsJoinedAndBothPlayersAreListed)
{
    s()._playerName = "Host";
    connection->host();
    ASSERT_EQ(connection->state(), ConnectionManager::kHosting);
    ASSERT_NE(Server::instance(), nullptr);
    ASSERT_TRUE(pump([&] { return s()._playerList->lineCount() == 1 && connection->localPlayerHandle() != 0; }));
    EXPECT_EQ(names(*s()._playerList), (std::vector<std::string>{"Host"}));
    const std::uint32_t port = connection->hostInterface()->hostedPort();
    ASSERT_NE(port, 0u);

    net::netClient guest;
    ASSERT_EQ(guest.create(), dplay8::DPN_OK);
    ASSERT_TRUE(guest.connect(loopback(port), 0, nullptr, nullptr));
    WhoAmI who;
    guest.send(who, nullptr, 0);
    SetPlayerName named;
    named.playerName = "Guest";
    guest.send(named, nullptr, 0);
    ASSERT_TRUE(pump([&] { return s()._playerList->lineCount() == 2; }, {&guest}));
    EXPECT_EQ(names(*s()._playerList), (std::vector<std::string>{"Guest", "Host"}));

    // The guest's chat reaches the host's lobby through the server.
    TextMessage line;
    line.text = "hello there";
    guest.send(line, nullptr, 0);
    ASSERT_TRUE(pump([&] { return s()._messageList->lineCount() > 0; }, {&guest}));
    EXPECT_NE(s()._messageList->line(0).texts[0].find("HELLO THERE"), std::string::npos);

    connection->disconnect(false);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(Server::instance(), nullptr);
}

TEST_F(Loopback, TheHostEndingTheSessionBringsTheClientBackToIdle)
{
    net::netHost host;
    ASSERT_EQ(host.init(), dplay8::DPN_OK);
    ASSERT_TRUE(host.host());
    system.port = host.hostedPort();
    connection->connect("127.0.0.1");
    ASSERT_EQ(connection->state(), ConnectionManager::kConnecting);
    ASSERT_TRUE(pump([&] { return connection->state() == ConnectionManager::kConnected; }, {&host}));
    EXPECT_EQ(s()._lastConnectResult, 0);
    host.close();
    ASSERT_TRUE(pump([&] { return connection->state() == ConnectionManager::kIdle; }));
    EXPECT_FALSE(connection->multiplayerActive());
}

TEST_F(Loopback, AWrongPasswordIsRefused)
{
    net::netHost host;
    system.password = "secret";
    ASSERT_EQ(host.init(), dplay8::DPN_OK);
    ASSERT_TRUE(host.host());
    system.port = host.hostedPort();
    system.password = "guess";
    connection->connect("127.0.0.1");
    ASSERT_TRUE(pump([&] { return connection->state() != ConnectionManager::kConnecting; }, {&host}));
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(s()._lastConnectResult, static_cast<std::int32_t>(dplay8::DPNERR_INVALIDPASSWORD));
}

TEST_F(Loopback, HostingOnATakenPortFailsAndStaysIdle)
{
    net::netHost other;
    ASSERT_EQ(other.init(), dplay8::DPN_OK);
    ASSERT_TRUE(other.host());
    system.port = other.hostedPort();
    connection->disconnect(false);  // readies the host object for the session port
    connection->host();
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(Server::instance(), nullptr);
    EXPECT_LT(s()._lastConnectResult, 0);
    EXPECT_FALSE(connection->multiplayerActive());
}

// Works in a folder for the length of a test.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST_F(Loopback, TheHostingProgramsRequestIsAnsweredWithinTheCall)
{
    // The host's own server answers from the data folder; the request waits
    // for that answer inside the call instead of returning empty.
    corvane_test::TempFolder folder;
    folder.write("data/maps/dunes/sky.txt", "clear and blue");
    WorkingFolder working(folder.path());
    connection->host();
    ASSERT_TRUE(pump([&] { return connection->localPlayerHandle() != 0; }));

    std::unique_ptr<qrn::Archive> archive(connection->requestArchive("Data\\Maps\\Dunes\\Sky.txt"));
    ASSERT_NE(archive, nullptr);
    std::string text(archive->size(), '\0');
    archive->checked_read(text.data(), archive->size());
    EXPECT_EQ(text, "clear and blue");

    // A name the data folder lacks is answered as missing, also within the call.
    EXPECT_EQ(std::unique_ptr<qrn::Archive>(connection->requestArchive("data\\maps\\dunes\\fog.txt")), nullptr);
    EXPECT_EQ(s()._archiveCache.count("data\\maps\\dunes\\fog.txt"), 1u);
}

TEST_F(Loopback, AScriptHostsAndSetsUpAGameThatAGuestJoinsAndTheScriptEnds)
{
    corvane_test::TempFolder folder;
    folder.write("data/maps/arena/mp_script.qsf", "init() { }\n");
    WorkingFolder working(folder.path());
    DataFileIndex index("data");

    s()._playerName = "Host";
    qrn::Script lobby;
    connection->addScriptObjects(lobby);
    qrn::Archive text = corvane_test::fixed_archive("lobby.qsf", R"(import ConnectionManager;
        setUp() {
            ConnectionManager.setMaxPlayers(3);
            ConnectionManager.host("Script Arena", "");
            ConnectionManager.setAllowedCars("jeep buggy");
            ConnectionManager.setAllowedWeapons("mg rocket");
            ConnectionManager.setTimeLimit(10);
            ConnectionManager.setFragLimit(20);
            ConnectionManager.setMapCycle("arena");
            return ConnectionManager.isServer();
        }
        endMap() { ConnectionManager.loadMap(); return ConnectionManager.currMap(); }
    )");
    lobby.load(text);
    const auto run = [&](const char* method) {
        const qrn::ValueHandle f = lobby.context()->lookup(method, true);
        qrn::ValueList none;
        return f->call(none, f);
    };
    ASSERT_TRUE(run("setUp")->truth());
    ASSERT_EQ(connection->state(), ConnectionManager::kHosting);
    EXPECT_EQ(system.hostName(), "Script Arena");
    EXPECT_EQ(system.maxPlayers, 4u);
    const Server::State& server = TestAccess::state(*Server::instance());
    EXPECT_EQ(server._allowedCars, (std::vector<std::string>{"jeep", "buggy"}));
    EXPECT_EQ(server._allowedWeapons, (std::vector<std::string>{"mg", "rocket"}));
    EXPECT_EQ(server._timeLimit, 600.0f);
    EXPECT_EQ(server._fragLimit, 20);
    EXPECT_EQ(server._mapCycle, (std::vector<std::string>{"arena"}));
    EXPECT_EQ(server._currentMap, "arena");
    ASSERT_TRUE(pump([&] { return s()._playerList->lineCount() == 1 && connection->localPlayerHandle() != 0; }));

    // A bare client joins, names itself and chats; it keeps what ends the map.
    struct Guest {
        std::vector<std::pair<std::string, std::int32_t>> completes;
        void onComplete(net::netPackage* package)
        {
            const auto& complete = static_cast<const MapCompletePackage&>(*package);
            completes.emplace_back(complete.nextMap, complete.reason);
        }
    } guest;
    net::netClient client;
    ASSERT_EQ(client.create(), dplay8::DPN_OK);
    client.addHandler(MapCompletePackage::kTypeId, 0, &guest, &Guest::onComplete);
    ASSERT_TRUE(client.connect(loopback(connection->hostInterface()->hostedPort()), 0, nullptr, nullptr));
    WhoAmI who;
    client.send(who, nullptr, 0);
    SetPlayerName named;
    named.playerName = "Guest";
    client.send(named, nullptr, 0);
    TextMessage line;
    line.text = "ready when you are";
    client.send(line, nullptr, 0);
    ASSERT_TRUE(pump([&] { return s()._playerList->lineCount() == 2 && s()._messageList->lineCount() > 0; },
                     {&client}));
    EXPECT_EQ(names(*s()._playerList), (std::vector<std::string>{"Guest", "Host"}));
    EXPECT_NE(s()._messageList->line(0).texts[0].find("READY WHEN YOU ARE"), std::string::npos);

    const qrn::ValueHandle next = run("endMap");
    EXPECT_EQ(static_cast<const qrn::String&>(*next).text(), "arena");
    ASSERT_TRUE(pump([&] { return !guest.completes.empty(); }, {&client}));
    EXPECT_EQ(guest.completes, (std::vector<std::pair<std::string, std::int32_t>>{{"arena", 2}}));
    connection->disconnect(false);
}

}  // namespace
