// Handles, player records, names and the chat relay of the server, driven
// through the real net host on the scripted back end.

#include <gmock/gmock.h>

#include <limits>

#include "tests/multiplayer_server/server_support.h"

namespace {

using servertest::Sent;
using servertest::Session;
using testing::HasSubstr;

class ServerPlayers : public Session {
protected:
    ServerPlayers() { makeServer(); }
};

TEST_F(ServerPlayers, HandlesCarryTypeAndBothSerials)
{
    struct {
        std::uint32_t type, typeSerial, globalSerial;
    } cases[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {2, 1, 4}, {0, 1, 5}};
    for (const auto& c : cases) {
        const std::uint32_t handle = server->newHandle(c.type);
        EXPECT_EQ(handle & 0x3FFFu, c.typeSerial) << c.type;
        EXPECT_EQ((handle >> 14) & 0x3FFFu, c.globalSerial) << c.type;
        EXPECT_EQ((handle >> 28) & 7u, c.type);
        EXPECT_EQ(handle >> 31, 0u);
    }
    try {
        server->newHandle(5);
        ADD_FAILURE() << "a handle of type 5 was made";
    } catch (const qrn::AssertionException& error) {
        EXPECT_THAT(error.what(), HasSubstr("type < MAX_HT_MAX"));
    }
    EXPECT_EQ(server->findPlayer(0x10004001u), Server::kNoPlayer);
}

TEST_F(ServerPlayers, SerialsWrapToOneAndNeverOntoALinkedHandle)
{
    s()._handleSerial = 0x3FFF;
    s()._typeSerials[1] = 0x3FFF;
    const std::uint32_t wrapped = server->newHandle(1);
    EXPECT_EQ(wrapped, 1u | (1u << 14) | (1u << 28));

    // Both serials wrap onto a handle a player still holds: the next player gets another.
    server->linkHandle(wrapped, 9);
    try {
        server->linkHandle(wrapped, 10);
        ADD_FAILURE() << "a handle was linked twice";
    } catch (const qrn::AssertionException& error) {
        EXPECT_THAT(error.what(), HasSubstr("_linkedHandles.find( handle ) == _linkedHandles.end()"));
    }
    s()._handleSerial = 0x3FFF;
    s()._typeSerials[1] = 0x3FFF;
    join(5);
    ASSERT_TRUE(s()._players.contains(5));
    EXPECT_NE(player(5).handle, wrapped);
    EXPECT_EQ(server->findPlayer(player(5).handle), 5u);
    EXPECT_EQ(server->findPlayer(wrapped), 9u);
}

TEST_F(ServerPlayers, NamesAreTakenOnceCutTo32AndSharedWithEveryone)
{
    join(1);
    join(2);
    (void)sent();
    name(1, std::string(40, 'a'));
    EXPECT_EQ(player(1).name, std::string(32, 'a'));
    name(1, "Later");
    EXPECT_EQ(player(1).name, std::string(32, 'a')) << "a second SetPlayerName changes nothing";

    (void)sent();
    name(2, "Ann");
    const std::vector<Sent> all = sent();
    // The first name goes to every player.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].player, dplay8::DPNID_ALL_PLAYERS_GROUP);
    const auto infos = all[0].all<PlayerInfoPackage>();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->playerName, "Ann");
    EXPECT_EQ(infos[0]->playerHandle, player(2).handle);
    // The newcomer learns the named players through its own queue.
    EXPECT_EQ(player(2).outgoing.entryCount, 1u);
    pass(0.01f);
    const std::vector<Sent> own = to(sent(), 2);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].context, 2u) << "per-player sends carry the player id as context";
    const auto learned = own[0].all<PlayerInfoPackage>();
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0]->playerName, std::string(32, 'a'));
    EXPECT_EQ(learned[0]->playerHandle, player(1).handle);
}

TEST_F(ServerPlayers, ChatRelayRunsTheCommands)
{
    struct Case {
        const char* typed;
        const char* line;     // relayed line, empty when none
        const char* newName;  // the name afterwards
    } cases[] = {
        {"/me waves", "#Ann WAVES", "Ann"},
        {"/FOO", "Ann: /FOO", "Ann"},
        {"hello", "Ann: HELLO", "Ann"},
        {"", "Ann: ", "Ann"},
        {"/nick Bob", "#Arena: Ann changed name to BOB", "BOB"},
        {"/name", "#Arena: Ann changed name to ", ""},
    };
    for (const Case& c : cases) {
        server = nullptr;
        makeServer();
        join(1);
        name(1, "Ann");
        (void)sent();
        say(1, c.typed);
        const auto lines = packages<TextMessage>(sent());
        ASSERT_EQ(lines.size(), 1u) << c.typed;
        EXPECT_EQ(lines[0]->text, c.line) << c.typed;
        EXPECT_EQ(player(1).name, c.newName) << c.typed;
        // A rename also goes to every player with the next broadcast.
        EXPECT_EQ(s().playerQueued.entryCount, std::string(c.newName) != "Ann" ? 1u : 0u) << c.typed;
    }
}

TEST_F(ServerPlayers, PackagesFromASenderWithoutRecordChangeNothing)
{
    join(1);
    name(1, "Ann");
    (void)sent();
    name(42, "Mallory");
    say(42, "hello");
    receive(42, WhoAmI());
    ChangePlayerName forged;
    forged.playerHandle = player(1).handle;  // names somebody else
    forged.playerName = "Owned";
    receive(42, forged);
    // Also inside a collection.
    net::netCollectionPackage bundle;
    TextMessage line;
    line.text = "bundled";
    bundle.add(line);
    bundle.add(forged);
    receive(42, bundle);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(player(1).name, "Ann");
    EXPECT_EQ(s()._players.size(), 1u);

    // A known sender's rename acts on its own record, whatever handle it names.
    join(2);
    name(2, "Cy");
    forged.playerHandle = player(1).handle;
    receive(2, forged);
    EXPECT_EQ(player(1).name, "Ann");
    EXPECT_EQ(player(2).name, "Owned");
}

TEST_F(ServerPlayers, IdentificationAnswersTheSendersOwnHandle)
{
    join(1);
    join(2);
    (void)sent();
    receive(2, WhoAmI());
    const std::vector<Sent> all = sent();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].player, 2u);
    const auto answers = all[0].all<YouAre>();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->playerHandle, player(2).handle);
}

TEST_F(ServerPlayers, DepartureTellsEveryoneAndRetiresThePlayersCompletions)
{
    join(1);
    const std::uint32_t handle = player(1).handle;
    (void)sent();
    leave(1);
    const auto removed = packages<RemovePlayerPackage>(sent());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->playerHandle, handle);
    EXPECT_FALSE(s()._players.contains(1));
    EXPECT_EQ(server->findPlayer(handle), Server::kNoPlayer);
    // Its completion handler is retired: a late completion finds nothing to touch.
    complete(123, 1);
    leave(1);  // a second departure of the same id is ignored
    EXPECT_TRUE(sent().empty());
}

TEST_F(ServerPlayers, MalformedCarStatesAndBadTeamsAreDropped)
{
    join(1);
    player(1).ready = true;
    player(1).alive = true;
    AbsoluteCarState state;
    state.state[3] = std::numeric_limits<float>::quiet_NaN();
    receive(1, state);
    EXPECT_FALSE(player(1).pendingCarState) << "a NaN never reaches the other programs";
    state.state[3] = 0.0f;
    state.aimPoint[1] = std::numeric_limits<float>::infinity();
    receive(1, state);
    EXPECT_FALSE(player(1).pendingCarState);
    state.aimPoint[1] = 2.0f;
    receive(1, state);
    ASSERT_TRUE(player(1).pendingCarState);
    EXPECT_EQ(player(1).pendingCarState->targetId, player(1).handle);

    // Team requests outside -1 to maxTeams - 1 are dropped.
    s()._gameMode = 1;
    JoinTeamPackage join;
    for (std::int32_t team : {7, -2, 2}) {
        join.team = team;
        receive(1, join);
        EXPECT_EQ(player(1).requestedTeam, -1) << team;
    }
    join.team = 1;
    receive(1, join);
    EXPECT_EQ(player(1).requestedTeam, 1);
}

}  // namespace
