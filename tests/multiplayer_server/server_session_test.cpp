// The broadcast tick, the map flow with the multiplayer script and the
// catch-up of a player who becomes ready.

#include <gmock/gmock.h>

#include <cstring>
#include <limits>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Landscape/ObjectManager.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/multiplayer_server/server_support.h"

namespace {

using servertest::global;
using servertest::MapFolder;
using servertest::Sent;
using servertest::Session;

constexpr const char* kArenaScript = R"(
declare kills, connects, disconnects, spawns, entered, killed;
init() { kills := 0; connects := 0; disconnects := 0; spawns := 0; entered := ""; killed := ""; }
kill(victim, victimName, killer, killerName, damage) { kills := kills + 1; killed := victimName; }
playerConnect(h) { connects := connects + 1; }
playerDisconnect(h) { disconnects := disconnects + 1; }
requestSpawn(h, car) { spawns := spawns + 1; }
enter(id, area) { entered := area; }
)";
// The same with the script deciding about names.
const std::string kNamingScript = std::string(kArenaScript) + "requestChangeName(h, n) { entered := n; }\n";

constexpr std::uint32_t kGroup = 77;  // the group id the scripted back end gives

// Collects the game messages of a broadcast's message packages.
struct MessageLog : MessageReceiver {
    void on_remove(RemoveMessage& m) override { removed.push_back(m.object); }
    void on_spawn_pickup(SpawnPickUpMessage& m) override { pickups.push_back(m.type_index); }
    std::vector<ObjectHandle> removed;
    std::vector<std::int32_t> pickups;
};

MessageLog messagesOf(const std::vector<std::shared_ptr<const MessagePackage>>& batches)
{
    MessageLog log;
    for (const auto& batch : batches) {
        MessagePackage copy = *batch;
        copy.messages.seek(0);
        copy.dispatchMessages({&log});
    }
    return log;
}

// A session hosting the map "arena" (and the rest of the cycle).
class HostedServer : public Session {
protected:
    explicit HostedServer(std::map<std::string, std::string> maps = {{"arena", kArenaScript},
                                                                {"dunes", kArenaScript},
                                                                {"naming", kNamingScript}})
        : folder(maps)
    {
        makeServer();
    }
    void start(const std::vector<std::string>& cycle = {"arena", "dunes"}) { server->setMapCycle(cycle); }
    // Completes every asynchronous send in `all`.
    void completeAll(const std::vector<Sent>& all)
    {
        for (const Sent& entry : all)
            if (entry.handle != 0) complete(entry.handle, entry.context);
    }
    std::vector<Sent> broadcasts(const std::vector<Sent>& all) { return to(all, kGroup); }
    void carState(std::uint32_t id, float value)
    {
        AbsoluteCarState state;
        state.state[0] = value;
        receive(id, state);
    }
    MapFolder folder;
};

TEST_F(HostedServer, BroadcastTickSendsOnlyWhatChangedAndScoresOnceASecond)
{
    start();
    join(1);
    join(2);
    ready(1);
    ready(2);
    ASSERT_TRUE(player(1).ready);
    player(1).alive = true;
    completeAll(sent());

    // The first tick is a score round: scores go out although nothing else changed.
    pass(0.04f);
    std::vector<Sent> all = sent();
    ASSERT_EQ(broadcasts(all).size(), 1u);
    EXPECT_EQ(broadcasts(all)[0].all<PlayerScorePackage>().size(), 2u);
    EXPECT_EQ(broadcasts(all)[0].types().back(), HeartBeat::kTypeId);
    completeAll(all);

    // A quiet tick sends nothing, not even a lone heartbeat.
    pass(0.04f);
    EXPECT_TRUE(sent().empty());

    // Two car states in one tick: only the newest goes, addressed to the player's car.
    carState(1, 1.0f);
    carState(1, 2.0f);
    carState(2, 9.0f);  // player 2 has no car: dropped
    pass(0.04f);
    all = sent();
    ASSERT_EQ(broadcasts(all).size(), 1u);
    const auto states = broadcasts(all)[0].all<AbsoluteCarState>();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->state[0], 2.0f);
    EXPECT_EQ(states[0]->targetId, player(1).handle);
    EXPECT_EQ(s()._carStatePool.size(), 1u) << "the car state object is kept for reuse";

    // While that broadcast has no completion nothing more is broadcast,
    // but a player's own queue still goes out.
    carState(1, 3.0f);
    join(3);
    name(3, "Cy");
    name(1, "Ann");
    (void)sent();
    player(3).outgoing.entryCount = 0;
    player(3).outgoing.body.setSize(0);
    PlayerInfoPackage info;
    player(3).outgoing.add(info);
    pass(0.04f);
    std::vector<Sent> blocked = sent();
    EXPECT_TRUE(broadcasts(blocked).empty());
    EXPECT_EQ(to(blocked, 3).size(), 1u);
    completeAll(all);
    pass(0.04f);
    all = sent();
    EXPECT_EQ(broadcasts(all).size(), 1u);

    // The radar settings go with every broadcast while they differ from the defaults.
    completeAll(all);
    s()._radarRange = 500.0f;
    pass(0.04f);
    all = sent();
    ASSERT_EQ(broadcasts(all).size(), 1u);
    const auto radar = broadcasts(all)[0].all<RadarPackage>();
    ASSERT_EQ(radar.size(), 1u);
    EXPECT_EQ(radar[0]->range, 500.0f);
    EXPECT_EQ(radar[0]->enabled, 1);
}

TEST_F(HostedServer, ALeaverWithACarIsRemovedInTheNextBroadcast)
{
    start();
    ::fake(connection).state = ConnectionManager::kHosting;
    for (std::uint32_t id : {1u, 2u, 3u}) {
        join(id);
        ready(id);
    }
    player(1).alive = true;
    // Messages carry network ids: the car 55 travels as the player's handle.
    ::fake(connection).to_network[55] = static_cast<std::int32_t>(player(1).handle);
    ::fake(connection).from_network[player(1).handle] = 55;
    pass(0.04f);
    completeAll(sent());
    leave(1);  // alive
    leave(2);  // dead
    pass(0.04f);
    const std::vector<Sent> all = sent();
    const MessageLog log = messagesOf(packages<MessagePackage>(broadcasts(all)));
    EXPECT_EQ(log.removed, std::vector<ObjectHandle>{55});
    EXPECT_EQ(global(s(), "disconnects"), "Integer 2");
}

TEST_F(HostedServer, ARenameBetweenMapsGoesWithTheNextMapsFirstBroadcast)
{
    start();
    join(1);
    name(1, "Ann");
    ready(1);
    pass(0.04f);
    completeAll(sent());
    server->endMap(2);
    ChangePlayerName rename;
    rename.playerName = "Bob";
    receive(1, rename);
    server->postMessage(RemoveMessage(0.0f, 7, true));  // names this map's objects: dropped
    pass(0.04f);
    std::vector<Sent> all = sent();
    EXPECT_TRUE(broadcasts(all).empty()) << "nothing is broadcast between maps";
    completeAll(all);
    pass(25.0f);  // the pause ends; the next map loads
    EXPECT_EQ(s()._currentMap, "dunes");
    completeAll(sent());
    ready(1);
    pass(0.04f);
    all = sent();
    ASSERT_EQ(broadcasts(all).size(), 1u);
    const auto renames = broadcasts(all)[0].all<ChangePlayerName>();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0]->playerName, "Bob");
    EXPECT_TRUE(broadcasts(all)[0].all<MessagePackage>().empty());
}

TEST_F(HostedServer, ARenameQueuedWhenItsPlayerLeavesIsNotBroadcastAfterTheDeparture)
{
    start();
    for (std::uint32_t id : {1u, 2u, 3u}) {
        join(id);
        ready(id);
    }
    pass(0.04f);
    completeAll(sent());
    const std::uint32_t leaver = player(1).handle, stayer = player(2).handle;
    // Both rename before the next broadcast; the first then leaves.
    for (auto [id, text] : {std::pair{1u, "Gone"}, std::pair{2u, "Kept"}}) {
        ChangePlayerName rename;
        rename.playerName = text;
        receive(id, rename);
    }
    leave(1);
    std::vector<Sent> all = sent();
    ASSERT_EQ(packages<RemovePlayerPackage>(all).size(), 1u);
    EXPECT_EQ(packages<RemovePlayerPackage>(all)[0]->playerHandle, leaver);
    pass(0.04f);
    all = sent();
    ASSERT_EQ(broadcasts(all).size(), 1u);
    const auto renames = broadcasts(all)[0].all<ChangePlayerName>();
    ASSERT_EQ(renames.size(), 1u) << "a rename after the departure would bring the leaver's line back";
    EXPECT_EQ(renames[0]->playerHandle, stayer);
    EXPECT_EQ(renames[0]->playerName, "Kept");
}

TEST_F(HostedServer, ScriptCallbacksSeeThePlayersEvents)
{
    start({"naming"});
    join(1);
    name(1, "Ann");
    EXPECT_EQ(global(s(), "connects"), "Integer 1");
    ready(1);
    receive(1, RespawnMe());
    EXPECT_EQ(global(s(), "spawns"), "Integer 1");
    player(1).alive = true;
    receive(1, RespawnMe());
    EXPECT_EQ(global(s(), "spawns"), "Integer 1") << "a living player is not respawned";
    server->callEnter(player(1).handle, "pit");
    EXPECT_EQ(global(s(), "entered"), "String pit");
    // With a "requestChangeName" callback the script decides about names.
    say(1, "/nick Bob");
    EXPECT_EQ(global(s(), "entered"), "String BOB");
    EXPECT_EQ(player(1).name, "Ann");
}

struct MapFlowCase {
    const char* what;
    std::int32_t fragLimit;
    int kills;
    bool ended;
};

TEST_F(HostedServer, FragLimitEndsTheMapAfterTheKillCallback)
{
    const MapFlowCase cases[] = {
        {"no limit", 0, 5, false},
        {"limit 3, two kills", 3, 2, false},
        {"limit 3, third kill", 3, 3, true},
    };
    for (const MapFlowCase& c : cases) {
        server = nullptr;
        makeServer();
        GameWorld world;
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        start();
        server->setFragLimit(c.fragLimit);
        join(1);
        join(2);
        auto killer = std::make_unique<FakeDriver>(&world, 100.0f, player(1).handle, "Ann");
        auto victim = std::make_unique<FakeDriver>(&world, 100.0f, player(2).handle, "Bob");
        const ObjectHandle killerHandle = killer->handle();
        const ObjectHandle victimHandle = victim->handle();
        world.playfield().add_car(std::move(killer));
        world.playfield().add_car(std::move(victim));
        (void)sent();
        for (int i = 0; i < c.kills; ++i) {
            player(2).alive = true;
            DeathMessage death(0.0f, victimHandle, killerHandle, 10.0f, 4);
            server->on_death(death);
        }
        EXPECT_EQ(player(1).kills, c.kills) << c.what;
        EXPECT_EQ(player(2).deaths, c.kills) << c.what;
        EXPECT_FALSE(player(2).alive) << c.what;
        EXPECT_EQ(global(s(), "kills"), "Integer " + std::to_string(c.kills)) << c.what;
        EXPECT_EQ(global(s(), "killed"), "String Bob") << c.what;
        EXPECT_EQ(s()._betweenMaps, c.ended) << c.what;
        const auto complete = packages<MapCompletePackage>(sent());
        ASSERT_EQ(complete.size(), c.ended ? 1u : 0u) << c.what;
        if (c.ended) EXPECT_EQ(complete[0]->reason, 0) << c.what;
        server = nullptr;  // leaves the world's router before the world goes
    }
}

TEST_F(HostedServer, TimeLimitCountsOnlyWhilePlayersAreReady)
{
    start();
    server->setTimeLimit(300.0f);
    join(1);
    for (int i = 0; i < 40; ++i) pass(10.0f);
    EXPECT_FALSE(s()._betweenMaps) << "nobody was ready";
    ready(1);
    (void)sent();
    for (int i = 0; i < 29; ++i) pass(10.0f);
    EXPECT_FALSE(s()._betweenMaps);
    pass(10.0f);
    EXPECT_TRUE(s()._betweenMaps);
    const auto complete = packages<MapCompletePackage>(sent());
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0]->reason, 1);
    EXPECT_EQ(complete[0]->nextMap, "dunes");
}

TEST_F(HostedServer, EndingTwiceSendsOneMapComplete)
{
    start();
    join(1);
    (void)sent();
    server->endMap(2);
    server->endMap(2);
    const auto complete = packages<MapCompletePackage>(sent());
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0]->reason, 2);
}

TEST_F(HostedServer, CycleMovesWrapAsTheCycleDemands)
{
    start({"arena", "dunes", "arena"});
    s()._mapCycleIndex = 2;
    EXPECT_EQ(server->nextMapName(), "arena");
    s()._currentMap.clear();
    server->loadNextMap();
    EXPECT_EQ(s()._mapCycleIndex, 0);
    EXPECT_EQ(s()._currentMap, "arena");
    server->selectPreviousMap();
    EXPECT_EQ(s()._mapCycleIndex, 2);
    server->selectNextMap();
    EXPECT_EQ(s()._mapCycleIndex, 0);
    server->setMapCycle({});
    EXPECT_EQ(s()._currentMap, "arena") << "an empty cycle loads nothing";
    server->selectPreviousMap();
    EXPECT_EQ(s()._mapCycleIndex, -1);
    server->selectNextMap();
    EXPECT_EQ(s()._mapCycleIndex, 0);
    EXPECT_EQ(server->nextMapName(), "");
}

// A server whose script can make a team game of two named teams.
class TeamServer : public Server {
public:
    using Server::Server;
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override
    {
        Server::bind(scope, members);
        members.method("test_teams", this, &TeamServer::teams);
    }

private:
    qrn::ValueHandle teams(qrn::ValueList& arguments)
    {
        State& s = TestAccess::state(static_cast<Server&>(*this));
        s._gameMode = 1;
        s._maxTeams = 2;
        s._teams.resize(2);
        for (std::size_t i = 0; i < 2; ++i) {
            const qrn::ValueHandle text = arguments.at(i)->value(arguments.at(i));
            s._teams[i].name = static_cast<qrn::String&>(*text).text();
        }
        return qrn::Void::instance();
    }
};

class ServerTeams : public HostedServer {
protected:
    ServerTeams()
        : HostedServer({{"teams", "import Server;\ninit() { Server.test_teams(\"Red\", \"Blue\"); }\n"},
                  {"arena", kArenaScript}})
    {
        server = nullptr;
        server = std::make_unique<TeamServer>(&host, "Arena");
    }
};

TEST_F(ServerTeams, TheAnnouncedMapCarriesTheTeamsInitMade)
{
    struct {
        const char* map;
        std::uint8_t teamPlay;
        std::int32_t teamCount;
        const char* first;
        const char* second;
    } cases[] = {{"teams", 1, 2, "Red", "Blue"}, {"arena", 0, 0, "", ""}};
    join(1);
    for (const auto& c : cases) {
        (void)sent();
        server->loadMap(c.map);
        const auto maps = packages<CurrentMapPackage>(sent());
        ASSERT_EQ(maps.size(), 1u) << c.map;
        EXPECT_EQ(maps[0]->mapName, c.map);
        EXPECT_EQ(maps[0]->teamPlay, c.teamPlay) << c.map;
        EXPECT_EQ(maps[0]->teamCount, c.teamCount) << c.map;
        EXPECT_EQ(maps[0]->teamName(0), c.first) << c.map;
        EXPECT_EQ(maps[0]->teamName(1), c.second) << c.map;
    }
    // A player who joins later learns the map too.
    join(2);
    const auto later = packages<CurrentMapPackage>(to(sent(), 2));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->mapName, "arena");
}

class ScriptlessMaps : public HostedServer {
protected:
    ScriptlessMaps() : HostedServer({{"bare", ""}, {"arena", kArenaScript}}) {}
};

TEST_F(ScriptlessMaps, AMapWithoutScriptFailsWithTheExactTextAndKeepsNoScript)
{
    start({"arena"});
    try {
        server->loadMap("bare");
        ADD_FAILURE() << "the map loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Couldn\xb4t load the multiplayer script! (mp_script.qsf)");
        EXPECT_EQ(static_cast<unsigned char>(error.what()[6]), 0xB4u) << "Windows-1252 acute accent";
    }
    EXPECT_FALSE(s()._script);
    EXPECT_EQ(s()._currentMap, "bare");
}

TEST_F(ScriptlessMaps, TheCycleSkipsMapsWithoutScriptAndEndsCleanlyWhenNoneLoads)
{
    start({"bare", "arena"});
    EXPECT_EQ(s()._currentMap, "arena");
    EXPECT_EQ(s()._mapCycleIndex, 1);

    // From the pause between maps: no map of this cycle loads.
    server->setMapCycle({"arena"});
    s()._mapCycle = {"bare", "missing"};
    server->endMap(2);
    EXPECT_NO_THROW(pass(25.0f));
    EXPECT_EQ(::fake(connection).log.named("disconnect").size(), 1u);
    EXPECT_NO_THROW(pass(25.0f));
    EXPECT_EQ(::fake(connection).log.named("disconnect").size(), 1u) << "the end is asked for once";
    EXPECT_THROW(server->setMapCycle({"bare"}), std::runtime_error);
}

TEST_F(HostedServer, AReadyGroupWhoseEventNeverComesStopsTheBroadcasts)
{
    fake.state.groupEvents = false;
    s().groupEventWait = 0.05;
    start();
    EXPECT_EQ(s()._readyGroup, Server::kNoGroup);
    join(1);
    ready(1);
    pass(0.04f);
    pass(2.0f);
    EXPECT_TRUE(broadcasts(sent()).empty());
}

TEST_F(HostedServer, AReadyPlayerCatchesUpOnCarsChangeablesAndPickups)
{
    GameWorld world;
    PickUpManager pickups(&world);
    test_world::state(world.playfield()).pickup_manager = &pickups;
    for (std::int32_t type : {4, 5, 6}) {
        SpawnPickUpMessage live;
        live.type_index = type;
        TestAccess::state(pickups).to_send.push_back(live);
    }
    start();
    for (std::uint32_t id : {1u, 2u}) join(id);
    ::fake(connection).local_player_handle = player(2).handle;  // the host's own player
    s()._cars[player(1).handle] = {"Ann", "truck", {"gun"}, -1};
    s()._cars[0x10010003u] = {"Bot", "buggy", {}, 1};
    s()._changeables["gate"] = {0x40000007u, false, 1};
    (void)sent();

    for (std::uint32_t id : {1u, 2u}) {
        ready(id);
        pass(0.01f);
        const std::vector<Sent> own = to(sent(), id);
        ASSERT_EQ(own.size(), 1u) << id;
        const auto cars = own[0].all<AddCarController>();
        ASSERT_EQ(cars.size(), 2u) << id;
        EXPECT_EQ(cars[0]->driverName, "Ann");
        EXPECT_EQ(cars[1]->driverName, "Bot");
        EXPECT_EQ(cars[1]->team, 1);
        std::vector<int> commands;
        for (const auto& p : own[0].all<ChangeableInfoPackage>()) {
            commands.push_back(p->command);
            EXPECT_EQ(p->changeableHandle, 0x40000007u);
        }
        EXPECT_EQ(commands, (std::vector<int>{5, 2, 1})) << id;
        const MessageLog log = messagesOf(own[0].all<MessagePackage>());
        EXPECT_EQ(log.pickups, id == 1 ? (std::vector<std::int32_t>{4, 5, 6}) : std::vector<std::int32_t>{}) << id;
    }
    server = nullptr;
}

}  // namespace
