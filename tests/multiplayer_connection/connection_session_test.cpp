// Sessions on the scripted back end: construction, hosting, joining, the
// connection outcome, leaving, the heartbeat pacing and network ids.
#include <functional>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/text_console.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/multiplayer_connection/connection_support.h"

namespace {

using conntest::answer;
using conntest::connectedHost;
using conntest::Connection;
using conntest::lines;
using conntest::MapFolder;

using Sessions = Connection;

TEST_F(Sessions, ConstructionMakesTheFourListBoxesAndReadiesBothTransportObjects)
{
    EXPECT_EQ(s()._networkAvailable, 1);
    EXPECT_EQ(system.maxPlayers, 21u);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_FALSE(connection->multiplayerActive());
    EXPECT_EQ(ConnectionManager::instance(), connection.get());
    struct Box {
        ScriptListBox* box;
        std::string name;
        int rows, columns;
    };
    for (const Box& expected : {Box{s()._serverList.get(), "ServerList", 6, 3}, Box{s()._messageList.get(), "MessageList", 6, 1},
                                Box{s()._playerList.get(), "PlayerList", 20, 4}, Box{s()._teamList.get(), "TeamList", 6, 4}}) {
        SCOPED_TRACE(expected.name);
        ASSERT_NE(expected.box, nullptr);
        EXPECT_EQ(expected.box->name(), expected.name);
        EXPECT_EQ(expected.box->rowCount(), expected.rows);
        EXPECT_EQ(expected.box->columnCount(), expected.columns);
    }
    EXPECT_TRUE(s()._playerList->sorted());
    EXPECT_TRUE(s()._teamList->sorted());
    EXPECT_FALSE(s()._serverList->sorted());
    EXPECT_TRUE(s()._messageList->multiline());
    std::vector<qrn::Renderable*> drawn;
    connection->collectListBoxes(drawn);
    EXPECT_EQ(drawn, (std::vector<qrn::Renderable*>{s()._serverList.get(), s()._messageList.get(),
                                                      s()._playerList.get(), s()._teamList.get()}));
    EXPECT_EQ(connection->messageList(), s()._messageList.get());
}

TEST_F(Sessions, WithoutTransportObjectsTheNetworkIsUnavailableButTheListsExist)
{
    connection.reset();
    fake.state.createResult = dplay8::E_FAIL;
    connection = std::make_unique<ConnectionManager>();
    EXPECT_EQ(s()._networkAvailable, 0);
    EXPECT_NE(connection->client(), nullptr);
    std::vector<qrn::Renderable*> drawn;
    connection->collectListBoxes(drawn);
    EXPECT_EQ(drawn.size(), 4u);
    // Joining fails at once, hosting ends idle with a code.
    connection->connect("10.0.0.1");
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(s()._lastConnectResult, static_cast<int32_t>(dplay8::DPNERR_NOCONNECTION));
    connection->host();
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(Server::instance(), nullptr);
    EXPECT_NE(s()._lastConnectResult, 0);
}

TEST_F(Sessions, TeamColoursFollowTheTableAndFallBackToTheFirst)
{
    struct Case {
        int32_t team;
        ConnectionManager::Color color;
    };
    for (const Case& c : {Case{-1, {1, 0, 0, 1}}, Case{0, {1, 0, 0, 1}}, Case{1, {0, 1, 0, 1}}, Case{2, {0, 0, 1, 1}},
                          Case{3, {1, 1, 0, 1}}, Case{4, {1, 0, 1, 1}}, Case{5, {0, 1, 1, 1}}, Case{6, {1, 0, 0, 1}},
                          Case{-7, {1, 0, 0, 1}}, Case{0x7fffffff, {1, 0, 0, 1}}}) {
        SCOPED_TRACE(c.team);
        const ConnectionManager::Color got = connection->getTeamColor(c.team);
        EXPECT_EQ(std::vector<float>({got.r, got.g, got.b, got.a}),
                  std::vector<float>({c.color.r, c.color.g, c.color.b, c.color.a}));
    }
}

// Where each call starts from.
enum class Start { Idle, Searching, Connecting, Connected, Hosting };

class HostFrom : public Sessions, public testing::WithParamInterface<Start> {};

TEST_P(HostFrom, HostingStartsOnlyFromIdleOrSearching)
{
    switch (GetParam()) {
    case Start::Idle:
        break;
    case Start::Searching:
        connection->findServers(0);
        deliverEvent(answer("10.0.0.7", "5600", "Arena"));
        break;
    case Start::Connecting:
        connection->connect("10.0.0.1");
        break;
    case Start::Connected:
        joinSession();
        break;
    case Start::Hosting:
        connection->host();
        break;
    }
    const uint32_t before = connection->state();
    const uint32_t enumHandle = s()._enumHandle;
    fake.state.cancels.clear();
    connection->host();
    switch (GetParam()) {
    case Start::Idle:
    case Start::Searching:
    case Start::Hosting:
        EXPECT_EQ(connection->state(), ConnectionManager::kHosting);
        EXPECT_NE(Server::instance(), nullptr);
        EXPECT_TRUE(connection->multiplayerActive());
        break;
    case Start::Connecting:
    case Start::Connected:
        EXPECT_EQ(connection->state(), before);
        EXPECT_EQ(Server::instance(), nullptr);
        break;
    }
    if (GetParam() == Start::Searching) {
        ASSERT_FALSE(fake.state.cancels.empty());
        EXPECT_EQ(fake.state.cancels.front().first, enumHandle);
        EXPECT_EQ(s()._enumHandle, 0u);
        EXPECT_EQ(s()._serverRecords[0].size(), 1u);
        EXPECT_EQ(s()._serverList->lineCount(), 1);
    } else {
        EXPECT_TRUE(fake.state.cancels.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(States, HostFrom,
                         testing::Values(Start::Idle, Start::Searching, Start::Connecting, Start::Connected,
                                         Start::Hosting));

TEST_F(Sessions, HostingJoinsItsOwnSessionOverLoopbackAndTheCompletionKeepsHosting)
{
    system.setHostName("Den");
    connection->host();
    EXPECT_EQ(connectedHost(fake.state).substr(0, 10), "127.0.0.1:");
    deliverEvent(net::netConnectionComplete{});
    EXPECT_EQ(connection->state(), ConnectionManager::kHosting);
    EXPECT_EQ(sentTypes(), (std::vector<uint32_t>{WhoAmI::kTypeId, SetPlayerName::kTypeId}));
}

TEST_F(Sessions, HostingThatCannotStartLeavesNoServerAndReportsTheTransportCode)
{
    fake.state.hostResult = dplay8::DPNERR_INVALIDPARAM;
    s()._playerList->addLine({"old"}, 9, 0);
    connection->host();
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(Server::instance(), nullptr);
    EXPECT_EQ(s()._lastConnectResult, static_cast<int32_t>(dplay8::DPNERR_INVALIDPARAM));
    EXPECT_FALSE(connection->multiplayerActive());
    // The next attempt can host.
    fake.state.hostResult = dplay8::DPN_OK;
    connection->host();
    EXPECT_EQ(connection->state(), ConnectionManager::kHosting);
    EXPECT_NE(Server::instance(), nullptr);
}

TEST_F(Sessions, ConnectChoosesTheSelectedServerThenTheIpBoxThenTheAddress)
{
    TextConsole ipBox;
    struct Case {
        std::string name;
        bool selectServer;
        std::string typed;  // empty: the ip box has no line
        std::string address;
        std::string target;  // empty: the attempt fails at once
        bool cursorShown = false;  // the text input drew its cursor after the typed text
    };
    const Case cases[] = {
        {"selected line wins", true, "192.168.7.7", "10.0.0.1", "10.0.0.9:5611"},
        {"ip box without lines: the address", false, "", "10.0.0.1", "10.0.0.1:5600"},
        {"ip box over the address", false, "10.0.0.3", "10.0.0.1", "10.0.0.3:5600"},
        {"the cursor is no part of the address", false, "10.0.0.4-", "", "10.0.0.4:5600", true},
        {"a typed final '-' is", false, "den-", "", "den-:5600"},
        {"nothing to connect to", false, "", "", ""},
    };
    system.port = 5600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->disconnect(false);
        s()._serverList->clear();
        s()._serverRecords[0].clear();
        ipBox.clear();
        if (!c.typed.empty()) ipBox.set_line_text(0, c.typed);
        ipBox.cursor_at_end = c.cursorShown;
        connection->_ipBox = &ipBox;
        if (c.selectServer) {
            connection->findServers(0);
            deliverEvent(answer("10.0.0.9", "5611", "Arena"));
            s()._serverList->setSelected(0, true);
        }
        fake.state.connectHost = dplay8::Address();
        s()._playerList->addLine({"stale"}, 3, 0);
        connection->connect(c.address);
        EXPECT_EQ(s()._playerList->lineCount(), 0);
        if (c.target.empty()) {
            EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
            EXPECT_EQ(s()._lastConnectResult, static_cast<int32_t>(0x80158480));
            EXPECT_EQ(s()._connectHandle, 0u);
        } else {
            EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
            EXPECT_EQ(connectedHost(fake.state), c.target);
            EXPECT_NE(s()._connectHandle, 0u);
            EXPECT_EQ(s()._lastConnectResult, 0);
        }
    }
    connection->_ipBox = nullptr;
}

TEST_F(Sessions, ConnectWhileSearchingCancelsTheSearchAndDropsTheCurrentRecords)
{
    connection->findServers(0);
    deliverEvent(answer("10.0.0.7", "5600", "Arena"));
    const uint32_t enumHandle = s()._enumHandle;
    connection->connect("10.0.0.1");
    ASSERT_FALSE(fake.state.cancels.empty());
    EXPECT_EQ(fake.state.cancels.back().first, enumHandle);
    EXPECT_TRUE(s()._serverRecords[0].empty());
    EXPECT_EQ(s()._serverList->lineCount(), 0);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
}

TEST_F(Sessions, JoiningAServerPickedFromTheRunningSearchConnectsToItsAnswer)
{
    // The lobby's search never ends by itself, so a player picks a server while it runs.
    connection->findServers(0);
    deliverEvent(answer("10.0.0.7", "5600", "Arena"));
    deliverEvent(answer("10.0.0.8", "5612", "Dunes"));
    s()._serverList->setSelected(1, true);
    const uint32_t enumHandle = s()._enumHandle;
    fake.state.connectHost = dplay8::Address();
    connection->connect("");
    ASSERT_FALSE(fake.state.cancels.empty());
    EXPECT_EQ(fake.state.cancels.back().first, enumHandle);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
    EXPECT_EQ(connectedHost(fake.state), "10.0.0.8:5612");
    EXPECT_NE(s()._connectHandle, 0u);
    EXPECT_EQ(s()._lastConnectResult, 0);
    // The search's records go all the same.
    EXPECT_TRUE(s()._serverRecords[0].empty());
    EXPECT_EQ(s()._serverList->lineCount(), 0);
}

TEST_F(Sessions, TheConnectionOutcomeDecidesTheState)
{
    struct Case {
        std::string name;
        uint32_t result;
        uint32_t state;
        int32_t lastResult;
        std::vector<uint32_t> sent;
    };
    const Case cases[] = {
        {"joined", 0, ConnectionManager::kConnected, 0, {WhoAmI::kTypeId, SetPlayerName::kTypeId}},
        {"wrong password", 0x80158410, ConnectionManager::kIdle, static_cast<int32_t>(0x80158410), {}},
        {"session full", 0x80158610, ConnectionManager::kIdle, static_cast<int32_t>(0x80158610), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->disconnect(false);
        connection->connect("10.0.0.1");
        sentTypes();
        net::netConnectionComplete done;
        done.result = c.result;
        deliverEvent(done);
        EXPECT_EQ(connection->state(), c.state);
        EXPECT_EQ(s()._lastConnectResult, c.lastResult);
        EXPECT_EQ(s()._connectHandle, 0u);
        EXPECT_EQ(sentTypes(), c.sent);
    }
}

TEST_F(Sessions, TheJoiningPlayerSendsItsName)
{
    s()._playerName = "Racer";
    connection->connect("10.0.0.1");
    deliverEvent(net::netConnectionComplete{});
    auto sent = sentPackages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(static_cast<SetPlayerName&>(*sent[1]).playerName, "Racer");
}

TEST_F(Sessions, SearchEndsWithItsCompletionAndConnectWaitsForItsOwn)
{
    connection->findServers(1);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    net::netAsynOpComplete other;
    other.asyncHandle = s()._enumHandle + 50;
    deliverEvent(other);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    net::netAsynOpComplete done;
    done.asyncHandle = s()._enumHandle;
    deliverEvent(done);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(s()._enumHandle, 0u);

    connection->connect("10.0.0.1");
    done.asyncHandle = s()._connectHandle;
    deliverEvent(done);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
    EXPECT_EQ(s()._connectHandle, 0u);
}

TEST_F(Sessions, LeavingEveryStateEndsIdleWithTheTransportReady)
{
    const std::function<void()> starts[] = {
        [&] { connection->connect("10.0.0.1"); },
        [&] { joinSession(); },
        [&] { connection->host(); },
    };
    for (const auto& start : starts) {
        start();
        connection->disconnect(false);
        EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
        EXPECT_EQ(Server::instance(), nullptr);
        EXPECT_EQ(fake.state.objects, 2);  // a client and a server, ready for the next session
    }
    // Idle and searching states stay as they are.
    connection->findServers(0);
    connection->disconnect(false);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
}

// What the player picked last is what runs: a search in place of a join under
// way ends the join, and nothing of an ended attempt (its cancelled completion,
// a late welcome, the map it would have started, answers of an ended search)
// brings the player into a session, fails the next visit or fills the list.
TEST_F(Sessions, ASearchOrLeavingEndsAJoinAndNothingOfTheEndedAttemptArrivesLater)
{
    MapFolder maps({"dunes"});
    const auto stopSearch = [&] {
        qrn::ValueList none;
        s().scriptStopSearch(none);
    };
    struct Case {
        std::string name;
        std::function<void()> leave;
        uint32_t state;  // after the leave
    };
    const Case cases[] = {
        {"a search in place of the join", [&] { connection->findServers(0); }, ConnectionManager::kSearching},
        {"Back", [&] { connection->disconnect(false); }, ConnectionManager::kIdle},
        {"a search, then Back",
         [&] {
             connection->findServers(0);
             stopSearch();
             connection->disconnect(false);
         },
         ConnectionManager::kIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->disconnect(false);
        fake.state.cancels.clear();
        connection->connect("10.0.0.1");
        const uint32_t join = s()._connectHandle;
        sentTypes();
        c.leave();
        ASSERT_FALSE(fake.state.cancels.empty());
        EXPECT_EQ(fake.state.cancels.front().first, join);
        EXPECT_EQ(connection->state(), c.state);

        net::netConnectionComplete cancelled;
        cancelled.asyncHandle = join;
        cancelled.result = static_cast<uint32_t>(dplay8::DPNERR_USERCANCEL);
        deliverEvent(cancelled);
        net::netConnectionComplete welcomed;  // the host's welcome was on its way
        deliverEvent(welcomed);
        CurrentMapPackage map;
        map.mapName = "dunes";
        deliver(map);
        deliverEvent(answer("10.0.0.7", "5600", "Late"));
        if (c.state == ConnectionManager::kSearching) {
            EXPECT_EQ(lines(*s()._serverList), (std::vector<std::vector<std::string>>{{"Late", "20", "NO"}}));
            stopSearch();
            deliverEvent(answer("10.0.0.8", "5600", "After the stop"));
            EXPECT_EQ(s()._serverList->lineCount(), 1);
            s()._serverList->clear();
            s()._serverRecords[0].clear();
        }
        EXPECT_EQ(s()._serverList->lineCount(), 0);
        EXPECT_EQ(connection->state(), c.state == ConnectionManager::kSearching ? ConnectionManager::kIdle : c.state);
        EXPECT_FALSE(connection->multiplayerActive());
        EXPECT_EQ(s()._lastConnectResult, 0);
        EXPECT_TRUE(sentTypes().empty());
        EXPECT_TRUE(test_application::state(application).log.named("request_game").empty());
    }
}

TEST_F(Sessions, ACancelledJoinsCompletionLeavesTheNextJoinRunning)
{
    connection->connect("10.0.0.1");
    const uint32_t cancelledJoin = s()._connectHandle;
    connection->disconnect(false);
    connection->connect("10.0.0.2");
    net::netConnectionComplete cancelled;
    cancelled.asyncHandle = cancelledJoin;
    cancelled.result = static_cast<uint32_t>(dplay8::DPNERR_USERCANCEL);
    deliverEvent(cancelled);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
    EXPECT_NE(s()._connectHandle, 0u);
    EXPECT_EQ(s()._lastConnectResult, 0);
}

TEST_F(Sessions, ASearchLeavesASessionAsItIs)
{
    const std::function<void()> starts[] = {[&] { joinSession(); }, [&] { connection->host(); }};
    for (const auto& start : starts) {
        connection->disconnect(false);
        start();
        const uint32_t state = connection->state();
        fake.state.cancels.clear();
        connection->findServers(0);
        EXPECT_EQ(connection->state(), state);
        EXPECT_TRUE(connection->multiplayerActive());
        EXPECT_TRUE(fake.state.cancels.empty());
    }
}

TEST_F(Sessions, TheServerEndingTheSessionBringsTheClientBackToIdle)
{
    joinSession();
    deliverEvent(net::netTerminateSession{});
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_FALSE(connection->multiplayerActive());
}

TEST_F(Sessions, TwoHeartBeatsInOnePassAllowOneCarStateSend)
{
    joinSession();
    int sends = 0;
    // The local driver's rule: a state goes out while a heartbeat is unanswered.
    auto driverFrame = [&] {
        if (!connection->_heartbeatSeen) return;
        ++sends;
        connection->_heartbeatConsumed = 1;
    };
    pass(0.01f);
    driverFrame();  // the first state may go before any heartbeat
    pass(0.01f);
    driverFrame();
    EXPECT_EQ(sends, 1);
    receive(HeartBeat{});
    receive(HeartBeat{});
    pass(0.01f);
    driverFrame();
    pass(0.01f);
    driverFrame();
    EXPECT_EQ(sends, 2);
    receive(HeartBeat{});
    pass(0.01f);
    driverFrame();
    EXPECT_EQ(sends, 3);
}

// A map object that is not a car.
class Post : public Target {
public:
    explicit Post(GameWorld* world) : Target(10.0f, world) {}
    const qrn::Vector3* position() const override { return &at_; }
    const qrn::Matrix* transform() const override { return nullptr; }
    const qrn::Vector3* velocity() const override { return &at_; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return false; }

private:
    qrn::Vector3 at_;
};

TEST_F(Sessions, NetworkIdsExistForCarsOnlyAndOnlyInASession)
{
    GameWorld world;
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
    auto* car = new FakeDriver(&world, 100.0f, 0x4411);
    test_world::state(world.playfield()).cars.push_back(car);
    Post post(&world);
    const auto carHandle = static_cast<uint32_t>(car->handle());
    const auto postHandle = static_cast<uint32_t>(post.handle());

    EXPECT_EQ(connection->toNetworkId(carHandle), static_cast<int32_t>(carHandle));
    EXPECT_EQ(connection->fromNetworkId(0x4411), 0x4411);
    joinSession();
    EXPECT_EQ(connection->toNetworkId(carHandle), -1);  // no world registered yet
    EXPECT_EQ(connection->fromNetworkId(0x4411), -1);
    connection->_gameWorld = &world;
    EXPECT_EQ(connection->toNetworkId(carHandle), 0x4411);
    EXPECT_EQ(connection->toNetworkId(postHandle), -1);
    EXPECT_EQ(connection->toNetworkId(0x7fffff00u), -1);
    EXPECT_EQ(connection->fromNetworkId(0x4411), car->handle());
    EXPECT_EQ(connection->fromNetworkId(0x4412), -1);
    connection->_gameWorld = nullptr;
}

}  // namespace
