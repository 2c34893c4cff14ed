// A host and clients in one process over 127.0.0.1 on the real back end:
// connecting, refusals, ordered delivery, groups, leaving and completions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "tests/net/enet_support.h"
#include "tests/net/net_support.h"

namespace {

using nettest::LoopbackFactory;
using nettest::NetFixture;
using nettest::pumpUntil;
using nettest::WordPackage;

// What one side delivered.
struct Seen {
    void onWord(net::netPackage* p)
    {
        const auto& w = *static_cast<WordPackage*>(p);
        words.push_back(w.value);
        senders.push_back(w.senderId);
        lastText = w.text;
    }
    void onConnected(net::netPackage* p)
    {
        connects.push_back(*static_cast<net::netConnectionComplete*>(p));
    }
    void onCreated(net::netPackage* p) { created.push_back(static_cast<net::netCreatePlayer*>(p)->playerId); }
    void onDestroyed(net::netPackage* p) { destroyed.push_back(*static_cast<net::netDestroyPlayer*>(p)); }
    void onGroup(net::netPackage* p) { groups.push_back(*static_cast<net::netCreateGroup*>(p)); }
    void onSent(net::netPackage* p) { sends.push_back(*static_cast<net::netSendComplete*>(p)); }
    void onTerminated(net::netPackage*) { ++terminated; }

    std::vector<uint32_t> words, senders, created;
    std::string lastText;
    std::vector<net::netConnectionComplete> connects;
    std::vector<net::netDestroyPlayer> destroyed;
    std::vector<net::netCreateGroup> groups;
    std::vector<net::netSendComplete> sends;
    int terminated = 0;
};

// Registers every handler of `seen` on `io`; target ids as the tests use them.
void listen(net::netIoInterface& io, Seen& seen, uint32_t context = 0)
{
    io.addHandler(WordPackage::kTypeA, 0, &seen, &Seen::onWord);
    io.addHandler(net::kConnectionCompleteTypeId, context, &seen, &Seen::onConnected);
    io.addHandler(net::kCreatePlayerTypeId, 0, &seen, &Seen::onCreated);
    io.addHandler(net::kDestroyPlayerTypeId, 0, &seen, &Seen::onDestroyed);
    io.addHandler(net::kCreateGroupTypeId, 12, &seen, &Seen::onGroup);
    io.addHandler(net::kSendCompleteTypeId, 9, &seen, &Seen::onSent);
    io.addHandler(net::kTerminateSessionTypeId, 0, &seen, &Seen::onTerminated);
}

// One client with what it saw.
struct Player {
    net::netClient client;
    Seen seen;
};

class Loopback : public NetFixture {
protected:
    void SetUp() override
    {
        system.setHostName("Loop Arena");
        system.applicationGuid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        system.maxPlayers = 3;
        listen(host, hostSeen);
    }
    // Hosts on an ephemeral port, which the clients then use.
    void hostSession()
    {
        system.port = 0;
        ASSERT_EQ(host.init(), dplay8::DPN_OK);
        ASSERT_TRUE(host.host());
        system.port = factory.hostedPort();
        ASSERT_NE(system.port, 0u);
    }
    // A client that connected synchronously (context 5).
    Player& join()
    {
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        listen(p.client, p.seen, 5);
        EXPECT_EQ(p.client.create(), dplay8::DPN_OK);
        EXPECT_TRUE(p.client.connect("127.0.0.1", 5, nullptr, nullptr));
        return p;
    }
    bool pump(const std::function<bool()>& done)
    {
        return pumpUntil({&host}, [&] {
            for (auto& p : players) p->client.processAll();
            return done();
        });
    }

    LoopbackFactory factory;
    net::netHost host;
    Seen hostSeen;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(Loopback, OwnClientConnectsSynchronouslyAndTheHostCreatesItsPlayer)
{
    hostSession();
    Player& p = join();
    // The completion is queued already: nothing was pumped during connect.
    p.client.processAll();
    ASSERT_EQ(p.seen.connects.size(), 1u);
    EXPECT_EQ(p.seen.connects[0].result, 0u);
    EXPECT_EQ(p.seen.connects[0].targetId, 5u);
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    EXPECT_NE(hostSeen.created[0], 0u);
    EXPECT_NE(hostSeen.created[0], 0xFFFFFFFFu);
    EXPECT_GT(host.latencyTo(hostSeen.created[0]), -1.0f);
}

TEST_F(Loopback, AsynchronousConnectReportsItsHandleAndContext)
{
    hostSession();
    Player p;
    listen(p.client, p.seen, 8);
    ASSERT_EQ(p.client.create(), dplay8::DPN_OK);
    uint32_t handle = 0;
    ASSERT_TRUE(p.client.connect("127.0.0.1", 8, &handle, nullptr));
    EXPECT_NE(handle, 0u);
    ASSERT_TRUE(pumpUntil({&p.client, &host}, [&] { return !p.seen.connects.empty(); }));
    EXPECT_EQ(p.seen.connects[0].asyncHandle, handle);
    EXPECT_EQ(p.seen.connects[0].result, 0u);
}

TEST_F(Loopback, RefusedConnectionsEndWithTheirCode)
{
    struct Case {
        const char* what;
        const char* hostPassword;
        const char* clientPassword;
        uint32_t playersBefore;
        bool listening;
        uint32_t code;  // 0: any failure
    } cases[] = {
        {"wrong password", "open sesame", "open barley", 0, true, dplay8::DPNERR_INVALIDPASSWORD},
        {"missing password", "open sesame", "", 0, true, dplay8::DPNERR_INVALIDPASSWORD},
        {"session full", "", "", 3, true, dplay8::DPNERR_SESSIONFULL},
        {"nobody listening", "", "", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        players.clear();
        system.password = c.hostPassword;
        hostSession();
        for (uint32_t i = 0; i < c.playersBefore; ++i) join();
        ASSERT_TRUE(pump([&] { return hostSeen.created.size() >= c.playersBefore; }));
        // A plain socket holds the port, so no other test's host can take it.
        nettest::Udp silent;
        if (!c.listening) system.port = silent.port();
        system.password = c.clientPassword;
        Player p;
        listen(p.client, p.seen, 5);
        ASSERT_EQ(p.client.create(), dplay8::DPN_OK);
        EXPECT_FALSE(p.client.connect("127.0.0.1", 5, nullptr, nullptr));
        p.client.processAll();
        ASSERT_EQ(p.seen.connects.size(), 1u);
        if (c.code) {
            EXPECT_EQ(p.seen.connects[0].result, c.code);
        } else {
            EXPECT_NE(p.seen.connects[0].result, 0u);
        }
        hostSeen = Seen{};
        host.close();
    }
}

TEST_F(Loopback, RightPasswordIsAdmitted)
{
    system.password = "open sesame";
    hostSession();
    Player& p = join();
    p.client.processAll();
    ASSERT_EQ(p.seen.connects.size(), 1u);
    EXPECT_EQ(p.seen.connects[0].result, 0u);
}

TEST_F(Loopback, MessagesArriveInOrderBothWaysAndLargeOnesWhole)
{
    hostSession();
    Player& p = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    const uint32_t playerId = hostSeen.created[0];
    constexpr uint32_t kCount = 500;
    for (uint32_t i = 0; i < kCount; ++i) {
        WordPackage up(WordPackage::kTypeA, i);
        p.client.send(up, nullptr, 0);
        WordPackage down(WordPackage::kTypeA, 1000 + i);
        host.sendTo(playerId, down, nullptr, 0);
    }
    ASSERT_TRUE(pump([&] { return hostSeen.words.size() == kCount && p.seen.words.size() == kCount; }));
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(hostSeen.words[i], i);
        ASSERT_EQ(p.seen.words[i], 1000 + i);
        ASSERT_EQ(hostSeen.senders[i], playerId);
    }

    std::string big(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    WordPackage large(WordPackage::kTypeA, 77, big);
    p.client.send(large, nullptr, 0);
    host.send(large, nullptr, 0);
    ASSERT_TRUE(pump([&] { return hostSeen.words.size() == kCount + 1 && p.seen.words.size() == kCount + 1; }));
    EXPECT_TRUE(hostSeen.lastText == big);
    EXPECT_TRUE(p.seen.lastText == big);
}

// The transport hands the storage of one sent message copy to later sends:
// each message still arrives with its own text and exactly its own length,
// whether it follows a longer or a shorter one, in one burst or across
// service rounds, and whether or not it is too large to be kept.
TEST_F(Loopback, MessagesOfChangingLengthsArriveWithExactlyTheirOwnBytes)
{
    struct Texts {
        void on(net::netPackage* p) { seen.push_back(static_cast<WordPackage*>(p)->text); }
        std::vector<std::string> seen;
    } atHost, atClient;
    host.addHandler(WordPackage::kTypeB, 0, &atHost, &Texts::on);
    hostSession();
    Player& p = join();
    p.client.addHandler(WordPackage::kTypeB, 0, &atClient, &Texts::on);
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    const uint32_t playerId = hostSeen.created[0];

    const std::vector<std::vector<size_t>> rounds = {{3000, 10}, {5, 2000, 0}, {100 * 1024, 1}, {40, 3000, 2}};
    std::vector<std::string> sent;
    for (const auto& lengths : rounds) {
        const uint32_t hostBytes = host.receivedBytes();
        const uint32_t clientBytes = p.client.receivedBytes();
        uint32_t expectedBytes = 0;
        for (size_t length : lengths) {
            std::string text(length, '\0');
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (sent.size() + i) % 26);
            WordPackage w(WordPackage::kTypeB, 1, text);
            uint32_t handle = 0;
            p.client.send(w, &handle, 9);
            host.sendTo(playerId, w, nullptr, 0);
            sent.push_back(text);
            expectedBytes += static_cast<uint32_t>(net::kMessageHeaderSize + 4 + length + 1);
        }
        ASSERT_TRUE(pump([&] { return atHost.seen.size() == sent.size() && atClient.seen.size() == sent.size(); }));
        EXPECT_EQ(host.receivedBytes() - hostBytes, expectedBytes);
        EXPECT_EQ(p.client.receivedBytes() - clientBytes, expectedBytes);
    }
    EXPECT_EQ(atHost.seen, sent);
    EXPECT_EQ(atClient.seen, sent);
}

TEST_F(Loopback, GroupSendsReachExactlyTheMembers)
{
    hostSession();
    Player& a = join();
    Player& b = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 2; }));
    ASSERT_EQ(host.createGroup("Ready Players Group", 12), dplay8::DPN_OK);
    // The event was queued before createGroup returned.
    host.processType(net::kCreateGroupTypeId);
    ASSERT_EQ(hostSeen.groups.size(), 1u);
    EXPECT_EQ(hostSeen.groups[0].targetId, 12u);
    const uint32_t group = hostSeen.groups[0].groupId;
    EXPECT_NE(group, 0u);
    EXPECT_NE(group, 0xFFFFFFFFu);

    ASSERT_EQ(host.addPlayerToGroup(group, hostSeen.created[1]), dplay8::DPN_OK);
    WordPackage toGroup(WordPackage::kTypeA, 42);
    host.sendTo(group, toGroup, nullptr, 0);
    WordPackage toAll(WordPackage::kTypeA, 43);
    host.send(toAll, nullptr, 0);
    ASSERT_TRUE(pump([&] { return a.seen.words.size() == 1 && b.seen.words.size() == 2; }));
    // Which client got which id follows the order of joining.
    EXPECT_EQ(a.seen.words, (std::vector<uint32_t>{43}));
    EXPECT_EQ(b.seen.words, (std::vector<uint32_t>{42, 43}));

    ASSERT_EQ(host.removePlayerFromGroup(group, hostSeen.created[1]), dplay8::DPN_OK);
    EXPECT_EQ(host.destroyGroup(group), dplay8::DPN_OK);
    EXPECT_NE(host.addPlayerToGroup(group, hostSeen.created[0]), dplay8::DPN_OK);
}

TEST_F(Loopback, LeavingAndClosingAreReportedToTheOtherSide)
{
    hostSession();
    Player& a = join();
    Player& b = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 2; }));
    a.client.close();
    ASSERT_TRUE(pump([&] { return hostSeen.destroyed.size() == 1; }));
    EXPECT_EQ(hostSeen.destroyed[0].playerId, hostSeen.created[0]);
    EXPECT_EQ(hostSeen.destroyed[0].reason, 1u);

    host.close();
    ASSERT_TRUE(pump([&] { return b.seen.terminated == 1 && hostSeen.destroyed.size() == 2; }));
    EXPECT_EQ(hostSeen.destroyed[1].reason, 3u);
}

TEST_F(Loopback, EveryAsynchronousSendCompletesOnce)
{
    hostSession();
    Player& p = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    constexpr int kSends = 50;
    std::vector<uint32_t> handles;
    for (int i = 0; i < kSends; ++i) {
        uint32_t handle = 0;
        WordPackage w(WordPackage::kTypeA, i);
        (i % 2 ? static_cast<net::netIoInterface&>(host) : p.client).send(w, &handle, 9);
        handles.push_back(handle);
    }
    ASSERT_TRUE(pump([&] { return hostSeen.sends.size() + p.seen.sends.size() == kSends; }));
    std::vector<uint32_t> completed;
    for (const Seen* s : {&hostSeen, &p.seen}) {
        for (const auto& c : s->sends) {
            EXPECT_EQ(c.result, 0u);
            completed.push_back(c.asyncHandle);
        }
    }
    for (uint32_t handle : handles) EXPECT_NE(handle, 0u);
    // Handles are per side, so compare as a multiset of both.
    std::sort(completed.begin(), completed.end());
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(completed, handles);
}

TEST_F(Loopback, SendsWithoutConnectionFailAndStillComplete)
{
    Player p;
    listen(p.client, p.seen, 5);
    ASSERT_EQ(p.client.create(), dplay8::DPN_OK);
    uint32_t handle = 0;
    WordPackage w(WordPackage::kTypeA, 1);
    p.client.send(w, &handle, 9);
    ASSERT_TRUE(pumpUntil({&p.client}, [&] { return !p.seen.sends.empty(); }));
    EXPECT_EQ(p.seen.sends[0].asyncHandle, handle);
    EXPECT_EQ(p.seen.sends[0].result, dplay8::DPNERR_NOCONNECTION);
}

TEST_F(Loopback, OversizedSendsCompleteWithAnErrorAndTheSessionGoesOn)
{
    hostSession();
    Player& p = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    WordPackage huge(WordPackage::kTypeA, 1, std::string(32u * 1024u * 1024u, 'h'));
    uint32_t handle = 0;
    p.client.send(huge, &handle, 9);
    p.client.send(huge, nullptr, 0);
    WordPackage small(WordPackage::kTypeA, 2);
    p.client.send(small, nullptr, 0);
    ASSERT_TRUE(pump([&] { return hostSeen.words.size() == 1 && p.seen.sends.size() == 1; }));
    EXPECT_EQ(hostSeen.words[0], 2u);
    EXPECT_EQ(p.seen.sends[0].asyncHandle, handle);
    EXPECT_EQ(p.seen.sends[0].result, dplay8::DPNERR_SENDTOOLARGE);
}

TEST_F(Loopback, LibraryEventsSentByAClientAreRefused)
{
    hostSession();
    Player& p = join();
    ASSERT_TRUE(pump([&] { return hostSeen.created.size() == 1; }));
    net::netDestroyPlayer forged;
    forged.playerId = hostSeen.created[0];
    forged.reason = 2;
    p.client.send(forged, nullptr, 0);
    WordPackage marker(WordPackage::kTypeA, 5);
    p.client.send(marker, nullptr, 0);
    ASSERT_TRUE(pump([&] { return hostSeen.words.size() == 1; }));
    EXPECT_TRUE(hostSeen.destroyed.empty());
}

TEST_F(Loopback, HostingOnAPortInUseFails)
{
    hostSession();
    net::netHost second;
    ASSERT_EQ(second.init(), dplay8::DPN_OK);
    EXPECT_FALSE(second.host());
}

}  // namespace
