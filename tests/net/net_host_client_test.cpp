#include <gtest/gtest.h>

#include <thread>

#include "Source/net/netClient.h"
#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "tests/net/fake_dplay8.h"
#include "tests/net/net_support.h"

namespace {

using nettest::FakeFactory;
using nettest::NetFixture;
using nettest::WordPackage;

// Collects every delivered package's {type, target, sender} and a copy of
// the event packages.
struct Events {
    void on(net::netPackage* p) { seen.push_back({p->typeId(), p->targetId, p->senderId}); }
    void onEnum(net::netPackage* p) { hosts.push_back(*static_cast<net::netEnumHostResponse*>(p)); }
    void onDestroy(net::netPackage* p) { reasons.push_back(static_cast<net::netDestroyPlayer*>(p)->reason); }
    void onSend(net::netPackage* p) { sends.push_back(*static_cast<net::netSendComplete*>(p)); }
    struct Seen {
        uint32_t type, target, sender;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    std::vector<net::netEnumHostResponse> hosts;
    std::vector<uint32_t> reasons;
    std::vector<net::netSendComplete> sends;
};

class HostConversion : public NetFixture {
protected:
    void SetUp() override
    {
        system.setHostName("Arena");
        system.maxPlayers = 9;
        system.applicationGuid[0] = 0xAB;
        ASSERT_EQ(host.init(), dplay8::DPN_OK);
    }
    void listen(uint32_t type, uint32_t target = 0) { host.addHandler(type, target, &events, &Events::on); }
    FakeFactory fake;
    net::netHost host;
    Events events;
};

TEST_F(HostConversion, HostingFlagsFollowThePassword)
{
    struct {
        const char* password;
        uint32_t flags;
    } cases[] = {{"", 0x1}, {"secret", 0x81}};
    for (const auto& c : cases) {
        system.password = c.password;
        EXPECT_TRUE(host.host());
        EXPECT_EQ(fake.state.description.dwFlags, c.flags) << c.password;
        EXPECT_EQ(fake.state.description.password, dplay8::widen(c.password, 511));
        EXPECT_EQ(fake.state.description.sessionName, u"Arena");
        EXPECT_EQ(fake.state.description.dwMaxPlayers, 9u);
        EXPECT_EQ(fake.state.description.guidApplication.bytes[0], 0xAB);
    }
}

TEST_F(HostConversion, PortComponentOnlyForNonZeroPort)
{
    uint32_t port = 0;
    ASSERT_TRUE(host.host());
    EXPECT_FALSE(fake.state.hostDevice.GetComponent("port", port));
    system.port = 5600;
    ASSERT_EQ(host.init(), dplay8::DPN_OK);
    ASSERT_TRUE(host.host());
    ASSERT_TRUE(fake.state.hostDevice.GetComponent("port", port));
    EXPECT_EQ(port, 5600u);
    EXPECT_EQ(fake.state.hostDevice.serviceProvider(), dplay8::CLSID_DP8SP_TCPIP);
}

TEST_F(HostConversion, FailuresAreReported)
{
    fake.state.hostResult = dplay8::E_FAIL;
    EXPECT_FALSE(host.host());
    fake.state.initializeResult = 0x80150001;
    EXPECT_EQ(host.init(), 0x80150001u);
    EXPECT_FALSE(host.host());
    fake.state.createResult = 0x80040154;
    EXPECT_EQ(host.init(), 0x80040154u);
    EXPECT_EQ(fake.state.objects, 0);
    EXPECT_EQ(host.createGroup("g", 1), dplay8::DPNERR_NOCONNECTION);
    EXPECT_EQ(host.latencyTo(3), 0.0f);
}

TEST_F(HostConversion, DestroyPlayerReasonsOutsideOneToFourBecomeOne)
{
    host.addHandler(net::kDestroyPlayerTypeId, 0, &events, &Events::onDestroy);
    for (uint32_t reason : {1u, 2u, 3u, 4u, 0u, 7u}) {
        dplay8::DPNMSG_DESTROY_PLAYER m{12, reason};
        fake.state.feed(dplay8::DPN_MSGID_DESTROY_PLAYER, m);
    }
    host.processAll();
    EXPECT_EQ(events.reasons, (std::vector<uint32_t>{1, 2, 3, 4, 1, 1}));
}

TEST_F(HostConversion, EnumerationQueryIsAnsweredWithSessionNameAndQueuesNothing)
{
    const auto data = nettest::messageOf(WordPackage(WordPackage::kTypeA, 1));
    for (bool withData : {false, true}) {
        dplay8::DPNMSG_ENUM_HOSTS_QUERY query;
        if (withData) {
            query.pvReceivedData = data->data();
            query.dwReceivedDataSize = data->size();
        }
        fake.state.feed(dplay8::DPN_MSGID_ENUM_HOSTS_QUERY, query);
        ASSERT_EQ(query.dwResponseDataSize, 6u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(query.pvResponseData), 6), std::string("Arena\0", 6));
        dplay8::DPNMSG_RETURN_BUFFER returned{query.pvResponseData};
        fake.state.feed(dplay8::DPN_MSGID_RETURN_BUFFER, returned);
    }
    EXPECT_EQ(host.queuedBytes(), 0u);
    dplay8::DPNMSG_INDICATE_CONNECT connect{data->data(), data->size()};
    fake.state.feed(dplay8::DPN_MSGID_INDICATE_CONNECT, connect);
    EXPECT_EQ(host.queuedBytes(), 0u);
}

TEST_F(HostConversion, EventsCarryTheTableTargetsAndSenders)
{
    for (uint32_t type : {net::kCreatePlayerTypeId, net::kDestroyPlayerTypeId, net::kClientInfoTypeId}) listen(type);
    listen(net::kSendCompleteTypeId, 31);
    listen(net::kAsynOpCompleteTypeId, 32);
    listen(net::kCreateGroupTypeId, 12);
    listen(net::kAddPlayerToGroupTypeId);
    listen(net::kRemovePlayerFromGroupTypeId);
    listen(net::kDestroyGroupTypeId);
    dplay8::DPNMSG_CREATE_PLAYER create{5};
    fake.state.feed(dplay8::DPN_MSGID_CREATE_PLAYER, create);
    dplay8::DPNMSG_DESTROY_PLAYER destroy{5, 2};
    fake.state.feed(dplay8::DPN_MSGID_DESTROY_PLAYER, destroy);
    dplay8::DPNMSG_SEND_COMPLETE sendDone{101, 31, 0};
    fake.state.feed(dplay8::DPN_MSGID_SEND_COMPLETE, sendDone);
    dplay8::DPNMSG_ASYNC_OP_COMPLETE opDone{102, 32, 0};
    fake.state.feed(dplay8::DPN_MSGID_ASYNC_OP_COMPLETE, opDone);
    fake.state.clientInfo.name = u"Beavis";
    dplay8::DPNMSG_CLIENT_INFO info{6};
    fake.state.feed(dplay8::DPN_MSGID_CLIENT_INFO, info);
    // Synchronous group calls queue their event before they return.
    EXPECT_EQ(host.createGroup("Ready Players Group", 12), dplay8::DPN_OK);
    EXPECT_GT(host.queuedBytes(), 0u);
    host.addPlayerToGroup(77, 5);
    host.removePlayerFromGroup(77, 5);
    host.destroyGroup(77);
    host.processAll();
    using S = Events::Seen;
    EXPECT_EQ(events.seen, (std::vector<S>{{net::kCreatePlayerTypeId, 0, 5},
                                           {net::kDestroyPlayerTypeId, 0, 5},
                                           {net::kSendCompleteTypeId, 31, 0},
                                           {net::kAsynOpCompleteTypeId, 32, 0},
                                           {net::kClientInfoTypeId, 0, 6},
                                           {net::kCreateGroupTypeId, 12, 0},
                                           {net::kAddPlayerToGroupTypeId, 0, 0},
                                           {net::kRemovePlayerFromGroupTypeId, 0, 0},
                                           {net::kDestroyGroupTypeId, 0, 0}}));
}

TEST_F(HostConversion, ReceivedBytesAreQueuedAsReceivedSoForgedEventsAreRefused)
{
    listen(net::kDestroyPlayerTypeId);
    listen(WordPackage::kTypeA);
    net::netDestroyPlayer forged;
    const auto forgedBytes = nettest::messageOf(forged);
    const auto dataBytes = nettest::messageOf(WordPackage(WordPackage::kTypeA, 3));
    dplay8::DPNMSG_RECEIVE a{9, forgedBytes->data(), forgedBytes->size()};
    dplay8::DPNMSG_RECEIVE b{9, dataBytes->data(), dataBytes->size()};
    fake.state.feed(dplay8::DPN_MSGID_RECEIVE, a);
    fake.state.feed(dplay8::DPN_MSGID_RECEIVE, b);
    host.processAll();
    EXPECT_EQ(events.seen, (std::vector<Events::Seen>{{WordPackage::kTypeA, 0, 9}}));
    EXPECT_EQ(host.receivedPackages(), 2u);
    EXPECT_EQ(host.receivedBytes(), forgedBytes->size() + dataBytes->size());
}

TEST_F(HostConversion, SendsAreSynchronousWithoutHandle)
{
    WordPackage p(WordPackage::kTypeB, 4);
    p.targetId = 8;
    host.sendTo(3, p, nullptr, 0);
    uint32_t handle = 0;
    host.send(p, &handle, 55);
    ASSERT_EQ(fake.state.sent.size(), 2u);
    EXPECT_EQ(fake.state.sent[0].player, 3u);
    EXPECT_EQ(fake.state.sent[0].flags, 0x80000008u);
    EXPECT_EQ(fake.state.sent[1].player, 0u);
    EXPECT_EQ(fake.state.sent[1].flags, 0x8u);
    EXPECT_TRUE(fake.state.sent[1].async);
    EXPECT_NE(handle, 0u);
    const auto expected = nettest::messageOf(p);
    EXPECT_EQ(fake.state.sent[0].bytes, std::vector<uint8_t>(expected->data(), expected->data() + expected->size()));
    EXPECT_EQ(host.sentPackages(), 2u);
    EXPECT_EQ(host.sentBytes(), 2u * 13);
    // The completion reaches the handlers of the send's context.
    host.addHandler(net::kSendCompleteTypeId, 55, &events, &Events::onSend);
    dplay8::DPNMSG_SEND_COMPLETE done{handle, 55, 0};
    fake.state.feed(dplay8::DPN_MSGID_SEND_COMPLETE, done);
    host.processAll();
    ASSERT_EQ(events.sends.size(), 1u);
    EXPECT_EQ(events.sends[0].asyncHandle, handle);
}

TEST_F(HostConversion, EverySendCarriesExactlyItsOwnMessage)
{
    // A long message, a short one after it, then from another thread.
    net::netCollectionPackage many;
    for (uint32_t i = 0; i < 20; ++i) many.add(WordPackage(WordPackage::kTypeA, i));
    WordPackage one(WordPackage::kTypeB, 4);
    one.targetId = 8;
    host.sendTo(3, many, nullptr, 0);
    host.sendTo(3, one, nullptr, 0);
    std::thread([&] { host.sendTo(3, one, nullptr, 0); }).join();
    host.sendTo(3, many, nullptr, 0);
    const net::netPackage* sent[] = {&many, &one, &one, &many};
    ASSERT_EQ(fake.state.sent.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto expected = nettest::messageOf(*sent[i]);
        EXPECT_EQ(fake.state.sent[i].bytes, std::vector<uint8_t>(expected->data(), expected->data() + expected->size()))
            << "send " << i;
    }
}

TEST_F(HostConversion, LatencyIsHalfTheRoundTripInSeconds)
{
    fake.state.roundTripMs = 100;
    EXPECT_FLOAT_EQ(host.latencyTo(2), 0.05f);
    fake.state.connectionInfoResult = dplay8::DPNERR_DOESNOTEXIST;
    EXPECT_EQ(host.latencyTo(2), 0.0f);
}

class ClientConversion : public NetFixture {
protected:
    void SetUp() override
    {
        system.port = 5600;
        ASSERT_EQ(client.create(), dplay8::DPN_OK);
    }
    FakeFactory fake;
    net::netClient client;
    Events events;
};

TEST_F(ClientConversion, SynchronousEndlessSearchUsesDefaultCount)
{
    struct {
        bool async;
        uint32_t count, expectedCount, flags;
    } cases[] = {{false, dplay8::INFINITE, 0, 0x80000000},
                 {true, dplay8::INFINITE, dplay8::INFINITE, 0},
                 {false, 4, 4, 0x80000000}};
    for (const auto& c : cases) {
        uint32_t handle = 0;
        EXPECT_TRUE(client.findServers(7, c.async ? &handle : nullptr, c.count, nullptr));
        EXPECT_EQ(fake.state.enumCount, c.expectedCount);
        EXPECT_EQ(fake.state.callFlags, c.flags);
        EXPECT_EQ(fake.state.callContext, 7u);
        EXPECT_TRUE(fake.state.userData.empty());
    }
}

TEST_F(ClientConversion, ConnectByTextUsesSystemPortAndBySearchResultItsOwn)
{
    ASSERT_TRUE(client.connect("10.1.2.3", 4, nullptr, nullptr));
    std::u16string hostText;
    uint32_t port = 0;
    ASSERT_TRUE(fake.state.connectHost.GetComponent("hostname", hostText));
    ASSERT_TRUE(fake.state.connectHost.GetComponent("port", port));
    EXPECT_EQ(hostText, u"10.1.2.3");
    EXPECT_EQ(port, 5600u);
    EXPECT_EQ(fake.state.callFlags, 0x80000000u);
    EXPECT_EQ(fake.state.description.dwFlags, 0u);

    net::netEnumHostResponse found;
    found.hostAddress = "127.0.0.1";
    found.port = "40123";
    system.password = "pw";
    uint32_t handle = 0;
    ASSERT_TRUE(client.connect(found, 4, &handle, nullptr));
    fake.state.connectHost.GetComponent("hostname", hostText);
    fake.state.connectHost.GetComponent("port", port);
    EXPECT_EQ(hostText, u"127.0.0.1");  // replaced, not piled up
    EXPECT_EQ(port, 40123u);
    EXPECT_EQ(fake.state.callFlags, 0u);
    EXPECT_EQ(fake.state.description.dwFlags, 0x80u);
    EXPECT_EQ(fake.state.description.password, u"pw");

    fake.state.connectResult = dplay8::DPNERR_INVALIDPASSWORD;
    EXPECT_FALSE(client.connect("x", 4, nullptr, nullptr));
}

TEST_F(ClientConversion, EnumerationAnswersBecomeHostResponses)
{
    client.addHandler(net::kEnumHostResponseTypeId, 7, &events, &Events::onEnum);
    dplay8::Address withPort, withoutPort;
    withPort.AddComponent("hostname", u"192.168.0.4");
    withPort.AddComponent("port", 5600u);
    dplay8::DPN_APPLICATION_DESC locked;
    locked.dwFlags = 0x81;
    const char name[] = "Arena";
    dplay8::DPNMSG_ENUM_HOSTS_RESPONSE a{&withPort, &locked, reinterpret_cast<const uint8_t*>(name), 6, 7, 42};
    dplay8::DPNMSG_ENUM_HOSTS_RESPONSE b{&withoutPort, nullptr, nullptr, 0, 7, 3};
    fake.state.feed(dplay8::DPN_MSGID_ENUM_HOSTS_RESPONSE, a);
    fake.state.feed(dplay8::DPN_MSGID_ENUM_HOSTS_RESPONSE, b);
    client.processAll();
    ASSERT_EQ(events.hosts.size(), 2u);
    EXPECT_EQ(events.hosts[0].hostAddress, "192.168.0.4");
    EXPECT_EQ(events.hosts[0].port, "5600");
    EXPECT_EQ(events.hosts[0].sessionName, "Arena");
    EXPECT_EQ(events.hosts[0].pingMs, 42u);
    EXPECT_EQ(events.hosts[0].passwordRequired, 1);
    EXPECT_EQ(events.hosts[1].hostAddress, "");
    EXPECT_EQ(events.hosts[1].port, "0");
    EXPECT_EQ(events.hosts[1].sessionName, "");
    EXPECT_EQ(events.hosts[1].passwordRequired, 0);
}

TEST_F(ClientConversion, ClientEventsAndSends)
{
    for (uint32_t type : {net::kConnectionCompleteTypeId, net::kTerminateSessionTypeId, WordPackage::kTypeA}) {
        client.addHandler(type, type == net::kConnectionCompleteTypeId ? 4 : 0, &events, &Events::on);
    }
    const auto reply = nettest::messageOf(WordPackage(WordPackage::kTypeA, 1));
    dplay8::DPNMSG_CONNECT_COMPLETE done{0, 4, 0, reply->data(), reply->size()};
    fake.state.feed(dplay8::DPN_MSGID_CONNECT_COMPLETE, done);
    dplay8::DPNMSG_TERMINATE_SESSION ended{dplay8::DPNERR_CONNECTIONLOST};
    fake.state.feed(dplay8::DPN_MSGID_TERMINATE_SESSION, ended);
    client.processAll();
    using S = Events::Seen;
    EXPECT_EQ(events.seen, (std::vector<S>{{net::kConnectionCompleteTypeId, 4, 0},
                                           {WordPackage::kTypeA, 0, 0},
                                           {net::kTerminateSessionTypeId, 0, 0}}));
    WordPackage p(WordPackage::kTypeB, 2);
    client.sendTo(99, p, nullptr, 0);
    ASSERT_EQ(fake.state.sent.size(), 1u);
    EXPECT_EQ(fake.state.sent[0].player, 0u);
    EXPECT_EQ(fake.state.sent[0].flags, 0x80000008u);
}

TEST_F(ClientConversion, CreateClosesTheOldClientFirst)
{
    EXPECT_EQ(fake.state.objects, 1);
    ASSERT_EQ(client.create(), dplay8::DPN_OK);
    EXPECT_EQ(fake.state.objects, 1);
    EXPECT_EQ(fake.state.closes, 1);
    fake.state.initializeResult = dplay8::E_FAIL;
    EXPECT_EQ(client.create(), dplay8::E_FAIL);
    EXPECT_EQ(fake.state.objects, 0);
    EXPECT_FALSE(client.findServers(1, nullptr, 1, nullptr));
    EXPECT_FALSE(client.connect("a", 1, nullptr, nullptr));
    EXPECT_EQ(client.latency(), 0.0f);
}

TEST(NetTransport, WithoutFactoryNothingIsCreated)
{
    net::netHost host;
    net::netClient client;
    EXPECT_EQ(host.init(), dplay8::E_NOTIMPL);
    EXPECT_EQ(client.create(), dplay8::E_NOTIMPL);
    EXPECT_FALSE(host.host());
}

}  // namespace
