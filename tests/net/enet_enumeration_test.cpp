// Host enumeration on 127.0.0.1 through the real back end: answers carry the
// session's name, password flag and port; other applications stay silent;
// searches end (or are cancelled) with netAsynOpComplete.
#include <gtest/gtest.h>

#include <cstdlib>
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

struct Heard {
    void onHost(net::netPackage* p) { hosts.push_back(*static_cast<net::netEnumHostResponse*>(p)); }
    void onEnd(net::netPackage* p) { ends.push_back(*static_cast<net::netAsynOpComplete*>(p)); }
    void onConnected(net::netPackage* p) { connects.push_back(static_cast<net::netConnectionComplete*>(p)->result); }
    std::vector<net::netEnumHostResponse> hosts;
    std::vector<net::netAsynOpComplete> ends;
    std::vector<uint32_t> connects;
};

// Points CORVANE_ENUM_TARGET at a value for its lifetime.
class EnumTarget {
public:
    explicit EnumTarget(const std::string& value) { ::setenv("CORVANE_ENUM_TARGET", value.c_str(), 1); }
    ~EnumTarget() { ::unsetenv("CORVANE_ENUM_TARGET"); }
};

class Enumeration : public NetFixture {
protected:
    void SetUp() override
    {
        system.setHostName("Lobby Seven");
        system.applicationGuid = {9, 9, 9, 9, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
        system.password = "hush";
        ASSERT_EQ(host.init(), dplay8::DPN_OK);
        ASSERT_TRUE(host.host());
        port = factory.hostedPort();
        ASSERT_NE(port, 0u);
        target = std::make_unique<EnumTarget>("127.0.0.1:" + std::to_string(port));
        ASSERT_EQ(client.create(), dplay8::DPN_OK);
        client.addHandler(net::kEnumHostResponseTypeId, 7, &heard, &Heard::onHost);
        client.addHandler(net::kAsynOpCompleteTypeId, 7, &heard, &Heard::onEnd);
        client.addHandler(net::kConnectionCompleteTypeId, 7, &heard, &Heard::onConnected);
    }
    bool pump(const std::function<bool()>& done) { return pumpUntil({&host, &client}, done); }

    LoopbackFactory factory;
    net::netHost host;
    net::netClient client;
    uint32_t port = 0;
    std::unique_ptr<EnumTarget> target;
    Heard heard;
};

TEST_F(Enumeration, HostedSessionAnswersEveryQueryWithItsNameFlagAndPort)
{
    uint32_t handle = 0;
    ASSERT_TRUE(client.findServers(7, &handle, 4, nullptr));
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(pump([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.ends[0].asyncHandle, handle);
    EXPECT_EQ(heard.ends[0].result, 0u);
    ASSERT_EQ(heard.hosts.size(), 4u);
    for (const auto& h : heard.hosts) {
        EXPECT_EQ(h.sessionName, "Lobby Seven");
        EXPECT_EQ(h.passwordRequired, 1);
        EXPECT_EQ(h.hostAddress, "127.0.0.1");
        EXPECT_EQ(h.port, std::to_string(port));
        EXPECT_LT(h.pingMs, 1000u);
    }
}

TEST_F(Enumeration, SessionWithoutPasswordSaysSo)
{
    host.close();
    system.password.clear();
    ASSERT_EQ(host.init(), dplay8::DPN_OK);
    ASSERT_TRUE(host.host());
    target.reset();  // before the next one is set, or it would unset it
    target = std::make_unique<EnumTarget>("127.0.0.1:" + std::to_string(factory.hostedPort()));
    uint32_t handle = 0;
    ASSERT_TRUE(client.findServers(7, &handle, 1, nullptr));
    ASSERT_TRUE(pump([&] { return !heard.ends.empty(); }));
    ASSERT_EQ(heard.hosts.size(), 1u);
    EXPECT_EQ(heard.hosts[0].passwordRequired, 0);
}

TEST_F(Enumeration, HostOfAnotherApplicationDoesNotAnswer)
{
    system.applicationGuid[0] ^= 0xFF;
    uint32_t handle = 0;
    ASSERT_TRUE(client.findServers(7, &handle, 2, nullptr));
    ASSERT_TRUE(pump([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.ends[0].result, 0u);
    EXPECT_TRUE(heard.hosts.empty());
}

TEST_F(Enumeration, EndlessSearchKeepsHearingTheHostUntilCancelled)
{
    uint32_t handle = 0;
    ASSERT_TRUE(client.findServers(7, &handle, dplay8::INFINITE, nullptr));
    // More answers than the default count of four.
    ASSERT_TRUE(pump([&] { return heard.hosts.size() >= 6; }));
    EXPECT_TRUE(heard.ends.empty());
    client.cancel(handle);
    ASSERT_TRUE(pump([&] { return !heard.ends.empty(); }));
    EXPECT_EQ(heard.ends[0].asyncHandle, handle);
    EXPECT_EQ(heard.ends[0].result, dplay8::DPNERR_USERCANCEL);
    const size_t heardBefore = heard.hosts.size();
    pumpUntil({&host, &client}, [] { return false; }, 0.3);  // gives late answers a chance to show
    EXPECT_LE(heard.hosts.size(), heardBefore + 1);
    EXPECT_EQ(heard.ends.size(), 1u);
}

TEST_F(Enumeration, SynchronousSearchReturnsWithItsAnswersQueued)
{
    ASSERT_TRUE(client.findServers(7, nullptr, dplay8::INFINITE, nullptr));
    client.processAll();
    EXPECT_EQ(heard.hosts.size(), 4u);
    EXPECT_TRUE(heard.ends.empty());
}

TEST_F(Enumeration, ConnectingToAnAnswerUsesItsPort)
{
    system.port = 1;  // a port nobody hosts on: the answer's must be used
    ASSERT_TRUE(client.findServers(7, nullptr, 1, nullptr));
    client.processAll();
    ASSERT_EQ(heard.hosts.size(), 1u);
    ASSERT_TRUE(client.connect(heard.hosts[0], 7, nullptr, nullptr));
    client.processAll();
    EXPECT_EQ(heard.connects, (std::vector<uint32_t>{0}));
}

TEST(EnumerationTarget, SettingNamesAnAddressOrIsRefused)
{
    struct Case {
        const char* value;  // null: unset
        bool ok;
        const char* host;
        uint16_t port;
        bool broadcast;
    } cases[] = {
        {nullptr, true, "255.255.255.255", 5600, true},
        {"", true, "255.255.255.255", 5600, true},
        {"127.0.0.1:7000", true, "127.0.0.1", 7000, false},
        {"10.1.2.3", true, "10.1.2.3", 5600, false},
        {"127.0.0.1:0", false, "", 0, false},
        {"127.0.0.1:65536", false, "", 0, false},
        {"127.0.0.1:7x", false, "", 0, false},
        {":5600", false, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            ::setenv("CORVANE_ENUM_TARGET", c.value, 1);
        } else {
            ::unsetenv("CORVANE_ENUM_TARGET");
        }
        std::string host;
        uint16_t port = 0;
        bool broadcast = false;
        ASSERT_EQ(dplay8::enumTarget(host, port, broadcast), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(broadcast, c.broadcast);
    }
    ::unsetenv("CORVANE_ENUM_TARGET");
}

}  // namespace
