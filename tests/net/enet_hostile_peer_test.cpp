// Peers that do not play by the rules, on 127.0.0.1: random datagrams, cut
// or out-of-order handshakes, a player that stops answering, a fake host
// that sends rubbish. Nothing crashes, no player appears, and every
// asynchronous send still gets exactly one completion.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "platform/dplay8/session_wire.h"
#include "tests/net/enet_support.h"
#include "tests/net/net_support.h"

namespace {

namespace wire = dplay8::wire;
using nettest::LoopbackFactory;
using nettest::NetFixture;
using nettest::pumpUntil;
using nettest::Udp;
using nettest::WordPackage;

// An ENet peer driven by the test itself, so it can cut its handshake short
// or stop answering altogether.
class RawPeer {
public:
    explicit RawPeer(uint16_t port)
    {
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 1, 0);
    }
    ~RawPeer() { enet_host_destroy(host_); }
    // Services ENet until a packet arrives (returned) or the link ends
    // (`disconnected` set); empty after `ms`.
    std::vector<uint8_t> next(int ms = 3000)
    {
        ENetEvent event;
        const uint32_t end = enet_time_get() + ms;
        while (static_cast<int32_t>(enet_time_get() - end) < 0) {
            if (enet_host_service(host_, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                return {};
            }
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                std::vector<uint8_t> bytes(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
                return bytes;
            }
        }
        return {};
    }
    void send(const std::vector<uint8_t>& bytes)
    {
        enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    // Completes the handshake for `application` without a password.
    bool join(const dplay8::GUID& application)
    {
        wire::Nonce nonce;
        const auto challenge = next();
        if (!wire::readChallenge(challenge.data(), challenge.size(), nonce)) return false;
        send(wire::hello(application, wire::prove(wire::passwordKey(u""), nonce)));
        const auto welcome = next();
        wire::Welcome w;
        return wire::readWelcome(welcome.data(), welcome.size(), w);
    }

    bool disconnected = false;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

struct HostSeen {
    void onCreated(net::netPackage* p) { created.push_back(static_cast<net::netCreatePlayer*>(p)->playerId); }
    void onDestroyed(net::netPackage* p) { reasons.push_back(static_cast<net::netDestroyPlayer*>(p)->reason); }
    void onSent(net::netPackage* p) { sends.push_back(*static_cast<net::netSendComplete*>(p)); }
    std::vector<uint32_t> created, reasons;
    std::vector<net::netSendComplete> sends;
};

class HostilePeers : public NetFixture {
protected:
    void SetUp() override
    {
        system.setHostName("Arena");
        system.applicationGuid = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        host.addHandler(net::kCreatePlayerTypeId, 0, &seen, &HostSeen::onCreated);
        host.addHandler(net::kDestroyPlayerTypeId, 0, &seen, &HostSeen::onDestroyed);
        host.addHandler(net::kSendCompleteTypeId, 9, &seen, &HostSeen::onSent);
        ASSERT_EQ(host.init(), dplay8::DPN_OK);
        ASSERT_TRUE(host.host());
        port = static_cast<uint16_t>(factory.hostedPort());
        ASSERT_NE(port, 0);
    }
    dplay8::GUID guid() const
    {
        dplay8::GUID g;
        std::copy(system.applicationGuid.begin(), system.applicationGuid.end(), g.bytes);
        return g;
    }
    // A full-size query of this application from `udp`, answered or not.
    std::vector<uint8_t> ask(const Udp& udp, const std::vector<uint8_t>& query)
    {
        udp.sendTo(port, query);
        return udp.receive(300);
    }

    LoopbackFactory factory;
    net::netHost host;
    HostSeen seen;
    uint16_t port = 0;
};

TEST_F(HostilePeers, RandomDatagramsMakeNoPlayerAndLeaveTheHostAnswering)
{
    Udp udp;
    std::mt19937 random(1234);
    const auto valid = wire::query(wire::Query{guid(), 5, 0, {}});
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bytes;
        switch (i % 4) {
            case 0:  // noise of any size
                bytes.resize(random() % 1500);
                for (auto& b : bytes) b = static_cast<uint8_t>(random());
                break;
            case 1:  // a query cut short
                bytes.assign(valid.begin(), valid.begin() + static_cast<long>(random() % valid.size()));
                break;
            case 2:  // a query with one byte bent
                bytes = valid;
                bytes[random() % 32] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            default:  // ENet-looking headers with random commands
                bytes.resize(4 + random() % 60);
                for (auto& b : bytes) b = static_cast<uint8_t>(random());
                bytes[0] = 0x0F;
                bytes[1] = 0xFF;
                break;
        }
        udp.sendTo(port, bytes);
    }
    pumpUntil({&host}, [] { return false; }, 0.3);
    EXPECT_TRUE(seen.created.empty());
    // Queries that were not answered leave nothing behind to read.
    while (!udp.receive(0).empty()) {
    }
    const auto answer = ask(udp, valid);
    wire::Answer a;
    ASSERT_TRUE(wire::readAnswer(answer.data(), answer.size(), a));
    EXPECT_EQ(a.sessionName, u"Arena");
}

TEST_F(HostilePeers, OnlyFullSizeQueriesAreAnsweredAndNeverWithMore)
{
    Udp udp;
    auto query = wire::query(wire::Query{guid(), 5, 0, {}});
    const auto answer = ask(udp, query);
    ASSERT_FALSE(answer.empty());
    EXPECT_LE(answer.size(), query.size());
    // The same query without its padding gets no answer at all.
    query.resize(64);
    EXPECT_TRUE(ask(udp, query).empty());
}

TEST_F(HostilePeers, BrokenHandshakesMakeNoPlayer)
{
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(const wire::Nonce&)> reply;  // empty: say nothing
    } cases[] = {
        {"silent", nullptr},
        {"empty packet", [](const wire::Nonce&) { return std::vector<uint8_t>{}; }},
        {"hello cut short",
         [this](const wire::Nonce& n) {
             auto hello = wire::hello(guid(), wire::prove(wire::passwordKey(u""), n));
             hello.resize(hello.size() / 2);
             return hello;
         }},
        {"data before hello", [](const wire::Nonce&) { return std::vector<uint8_t>{5, 1, 2, 3}; }},
        {"other application",
         [](const wire::Nonce& n) {
             dplay8::GUID other;
             other.bytes[3] = 0x77;
             return wire::hello(other, wire::prove(wire::passwordKey(u""), n));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer raw(port);
        const auto challenge = raw.next();
        wire::Nonce nonce;
        ASSERT_TRUE(wire::readChallenge(challenge.data(), challenge.size(), nonce));
        if (c.reply) raw.send(c.reply(nonce));
        // Refused at once, or dropped when the handshake time runs out.
        for (int i = 0; i < 5 && !raw.disconnected; ++i) raw.next(1000);
        EXPECT_TRUE(raw.disconnected);
        host.processAll();
        EXPECT_TRUE(seen.created.empty());
    }
}

TEST_F(HostilePeers, PlayerThatStopsAnsweringIsLostAndItsSendsComplete)
{
    RawPeer raw(port);
    ASSERT_TRUE(raw.join(guid()));
    ASSERT_TRUE(pumpUntil({&host}, [&] { return seen.created.size() == 1; }));
    // The raw peer services nothing from here on: nothing is acknowledged.
    uint32_t cancelled = 0;
    uint32_t lost = 0;
    WordPackage w(WordPackage::kTypeA, 1, std::string(4000, 'x'));
    host.sendTo(seen.created[0], w, &cancelled, 9);
    host.sendTo(seen.created[0], w, &lost, 9);
    host.cancel(cancelled);
    ASSERT_TRUE(pumpUntil({&host}, [&] { return seen.reasons.size() == 1 && seen.sends.size() == 2; }));
    EXPECT_EQ(seen.reasons[0], 2u);
    EXPECT_EQ(seen.sends[0].asyncHandle, cancelled);
    EXPECT_EQ(seen.sends[0].result, dplay8::DPNERR_USERCANCEL);
    EXPECT_EQ(seen.sends[1].asyncHandle, lost);
    EXPECT_EQ(seen.sends[1].result, dplay8::DPNERR_CONNECTIONLOST);
    pumpUntil({&host}, [] { return false; }, 0.2);
    EXPECT_EQ(seen.sends.size(), 2u);
}

TEST_F(HostilePeers, ConnectionAttemptsFromOneAddressAreLimited)
{
    std::vector<std::unique_ptr<RawPeer>> raws;
    int challenged = 0;
    for (int i = 0; i < 8; ++i) {
        raws.push_back(std::make_unique<RawPeer>(port));
        wire::Nonce nonce;
        const auto challenge = raws.back()->next(2000);
        challenged += wire::readChallenge(challenge.data(), challenge.size(), nonce) ? 1 : 0;
    }
    // Four handshakes may be open from one address at a time.
    EXPECT_EQ(challenged, 4);
}

// A fake host on a plain socket answers the client's queries with rubbish.
TEST_F(HostilePeers, ClientIgnoresMalformedAnswers)
{
    Udp fakeHost;
    ::setenv("CORVANE_ENUM_TARGET", ("127.0.0.1:" + std::to_string(fakeHost.port())).c_str(), 1);
    net::netClient client;
    std::vector<net::netEnumHostResponse> heard;
    struct Sink {
        std::vector<net::netEnumHostResponse>* heard;
        void on(net::netPackage* p) { heard->push_back(*static_cast<net::netEnumHostResponse*>(p)); }
    } sink{&heard};
    client.addHandler(net::kEnumHostResponseTypeId, 3, &sink, &Sink::on);
    ASSERT_EQ(client.create(), dplay8::DPN_OK);
    uint32_t handle = 0;
    ASSERT_TRUE(client.findServers(3, &handle, 1, nullptr));
    uint16_t clientPort = 0;
    const auto query = fakeHost.receive(2000, &clientPort);
    wire::Query q;
    ASSERT_TRUE(wire::readQuery(query.data(), query.size(), q));
    wire::Answer good{q.application, q.token, q.sequence, 0, 4, u"Real", {'R', 0}};
    const auto valid = wire::answer(good, wire::kQuerySize);
    std::vector<std::vector<uint8_t>> rubbish;
    for (size_t cut = 0; cut < valid.size(); cut += 3) rubbish.emplace_back(valid.begin(), valid.begin() + long(cut));
    wire::Answer otherToken = good;
    otherToken.token ^= 1;
    rubbish.push_back(wire::answer(otherToken, wire::kQuerySize));
    wire::Answer otherGuid = good;
    otherGuid.application.bytes[0] ^= 1;
    rubbish.push_back(wire::answer(otherGuid, wire::kQuerySize));
    wire::Answer unasked = good;
    unasked.sequence = 5;
    rubbish.push_back(wire::answer(unasked, wire::kQuerySize));
    std::vector<uint8_t> oversized = valid;
    oversized.resize(wire::kQuerySize + 100, 0);
    rubbish.push_back(oversized);
    for (const auto& bytes : rubbish) fakeHost.sendTo(clientPort, bytes);
    fakeHost.sendTo(clientPort, valid);
    ASSERT_TRUE(pumpUntil({&client}, [&] { return !heard.empty(); }));
    pumpUntil({&client}, [] { return false; }, 0.2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sessionName, "R");
    ::unsetenv("CORVANE_ENUM_TARGET");
}

// A "host" that answers the connection with rubbish instead of a challenge.
TEST_F(HostilePeers, ClientConnectingToARubbishHostFails)
{
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.1");
    ENetHost* fake = enet_host_create(&bind, 4, 1, 0, 0);
    ASSERT_NE(fake, nullptr);
    const uint16_t fakePort = fake->address.port;
    std::atomic<bool> stop{false};
    std::thread server([&] {
        ENetEvent event;
        const uint8_t rubbish[] = {1, 2, 3};
        while (!stop) {
            if (enet_host_service(fake, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_send(event.peer, 0, enet_packet_create(rubbish, sizeof rubbish, ENET_PACKET_FLAG_RELIABLE));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
    });
    system.port = fakePort;
    net::netClient client;
    ASSERT_EQ(client.create(), dplay8::DPN_OK);
    EXPECT_FALSE(client.connect("127.0.0.1", 0, nullptr, nullptr));
    stop = true;
    server.join();
    enet_host_destroy(fake);
}

// A "host" that welcomes the client and then falls silent without a word, as a
// host program that was killed: the client's session ends as lost once the
// peer timeout has passed, and its send still waiting completes.
TEST_F(HostilePeers, HostThatFallsSilentEndsTheClientsSessionAsLost)
{
    ENetAddress bind{};
    enet_address_set_host_ip(&bind, "127.0.0.1");
    ENetHost* fake = enet_host_create(&bind, 1, 1, 0, 0);
    ASSERT_NE(fake, nullptr);
    system.port = fake->address.port;
    // Services ENet only until the client has its welcome.
    std::thread server([&] {
        ENetEvent event;
        for (const uint32_t end = enet_time_get() + 5000; static_cast<int32_t>(enet_time_get() - end) < 0;) {
            if (enet_host_service(fake, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                const auto challenge = wire::challenge(wire::Nonce{});
                enet_peer_send(event.peer, 0,
                               enet_packet_create(challenge.data(), challenge.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
                const auto welcome = wire::welcome(0x200, 0x100);
                enet_peer_send(event.peer, 0,
                               enet_packet_create(welcome.data(), welcome.size(), ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(fake);
                return;
            }
        }
    });
    net::netClient client;
    int terminated = 0;
    HostSeen clientSeen;
    struct Ends {
        int* count;
        void on(net::netPackage*) { ++*count; }
    } ends{&terminated};
    client.addHandler(net::kTerminateSessionTypeId, 0, &ends, &Ends::on);
    client.addHandler(net::kSendCompleteTypeId, 9, &clientSeen, &HostSeen::onSent);
    ASSERT_EQ(client.create(), dplay8::DPN_OK);
    const bool connected = client.connect("127.0.0.1", 0, nullptr, nullptr);
    server.join();
    ASSERT_TRUE(connected);
    uint32_t waiting = 0;
    WordPackage w(WordPackage::kTypeA, 1, "unanswered");
    client.send(w, &waiting, 9);
    ASSERT_TRUE(pumpUntil({&client}, [&] { return terminated == 1 && clientSeen.sends.size() == 1; }));
    EXPECT_EQ(clientSeen.sends[0].asyncHandle, waiting);
    EXPECT_EQ(clientSeen.sends[0].result, dplay8::DPNERR_CONNECTIONLOST);
    enet_host_destroy(fake);
}

}  // namespace
