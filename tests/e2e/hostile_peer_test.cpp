// The hostile peer against a host of the net library on the real transport:
// a wrong password keeps it out, and with the right one its malformed,
// truncated, oversized and forged messages neither end the host nor reach the
// host's handlers as anything but what a peer may send; random datagrams and
// half handshakes at the session port leave it open to the next peer.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Shell/startup.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "platform/dplay8/enet_factory.h"
#include "tests/e2e/checks.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/udp_relay.h"

namespace {

constexpr char kPassword[] = "Gr1t and Gravel";

// What the host's handlers were given.
struct HostSide {
    net::netHost* host = nullptr;
    std::vector<uint32_t> created;
    std::vector<std::string> requests;
    int groups = 0;
    int whoAmI = 0;
    int ready = 0;

    void onCreated(net::netPackage* p) { created.push_back(static_cast<net::netCreatePlayer*>(p)->playerId); }
    void onGroup(net::netPackage*) { ++groups; }
    void onReady(net::netPackage*) { ++ready; }
    void onRequest(net::netPackage* p) { requests.push_back(static_cast<RequestArchivePackage*>(p)->archiveName); }
    // Answered as a server answers it, so the peer sees the host still serving.
    void onWhoAmI(net::netPackage* p)
    {
        ++whoAmI;
        YouAre answer;
        answer.playerHandle = p->senderId;
        host->sendTo(p->senderId, answer, nullptr, 0);
    }
};

class HostilePeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dplay8::setFactory(&factory);
        system.applicationGuid = kApplicationGuid;
        system.password = kPassword;
        system.maxPlayers = 8;
        system.setHostName("hostile check");
        // Only the kinds this host handles; the rest stay unknown type ids.
        system.registerPackage(WhoAmI::kTypeId, [] { return std::unique_ptr<net::netPackage>(new WhoAmI); });
        system.registerPackage(ReadyToPlay::kTypeId, [] { return std::unique_ptr<net::netPackage>(new ReadyToPlay); });
        system.registerPackage(RequestArchivePackage::kTypeId,
                               [] { return std::unique_ptr<net::netPackage>(new RequestArchivePackage); });
        side.host = &host;
        host.addHandler(net::kCreatePlayerTypeId, 0, &side, &HostSide::onCreated);
        host.addHandler(net::kCreateGroupTypeId, 12, &side, &HostSide::onGroup);
        host.addHandler(net::kCreateGroupTypeId, 0, &side, &HostSide::onGroup);
        host.addHandler(WhoAmI::kTypeId, 0, &side, &HostSide::onWhoAmI);
        host.addHandler(ReadyToPlay::kTypeId, 0, &side, &HostSide::onReady);
        host.addHandler(RequestArchivePackage::kTypeId, 0, &side, &HostSide::onRequest);
        ASSERT_EQ(host.init(), dplay8::DPN_OK);
        ASSERT_TRUE(host.host());
        ASSERT_NE(host.hostedPort(), 0u);
    }
    void TearDown() override
    {
        host.close();
        dplay8::setFactory(nullptr);
    }

    // Runs the hostile peer with `password` while the host delivers on this thread.
    // `port` 0 is the host's own.
    e2e::RunResult runPeer(const std::string& password, uint16_t port = 0)
    {
        const uint32_t target = port ? port : host.hostedPort();
        auto peer = std::async(std::launch::async, [&] {
            return run.run_program(HOSTILE_PEER_PROGRAM,
                                   {"join", "127.0.0.1", std::to_string(target), password, "3"}, {}, {},
                                   std::chrono::seconds(120));
        });
        while (peer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) host.processAll();
        host.processAll();
        return peer.get();
    }

    dplay8::EnetFactory factory;
    net::netSystem system;
    net::netHost host;
    HostSide side;
    // A folder of each test's own: ctest runs the tests of this fixture side by side.
    e2e::GameRun run{std::string("hostile_peer_") + testing::UnitTest::GetInstance()->current_test_info()->name()};
};

bool has(const e2e::RunResult& result, const std::string& line)
{
    return std::any_of(result.log.begin(), result.log.end(), [&](const e2e::LogLine& l) { return l.text == line; });
}

TEST_F(HostilePeer, WrongPasswordsAreRefusedAndNoPlayerAppears)
{
    const std::string wrong[] = {"wrong", "", "GR1T AND GRAVEL", std::string(kPassword) + " "};
    for (const std::string& password : wrong) {
        SCOPED_TRACE("password \"" + password + "\"");
        const e2e::RunResult result = runPeer(password);
        EXPECT_EQ(result.signal, 0) << result.transcript();
        EXPECT_FALSE(result.timed_out) << result.transcript();
        EXPECT_EQ(result.exit_code, 3) << result.transcript();
        EXPECT_TRUE(has(result, "connect 0x80158410")) << result.transcript();
    }
    EXPECT_TRUE(side.created.empty());
}

TEST_F(HostilePeer, HostKeepsServingThroughMalformedAndForgedMessages)
{
    const e2e::RunResult result = runPeer(kPassword);
    ASSERT_EQ(result.signal, 0) << result.transcript();
    ASSERT_FALSE(result.timed_out) << result.transcript();
    EXPECT_EQ(result.exit_code, 0) << result.transcript();
    EXPECT_TRUE(has(result, "connect 0x00000000")) << result.transcript();
    // Only the message over the transport's cap stays on the peer's side.
    EXPECT_TRUE(has(result, "refused over cap 0x801587d0")) << result.transcript();
    const auto refusals = std::count_if(result.log.begin(), result.log.end(),
                                        [](const e2e::LogLine& l) { return l.text.rfind("refused ", 0) == 0; });
    EXPECT_EQ(refusals, 1) << result.transcript();
    // The well-formed request sent after everything else is answered.
    EXPECT_TRUE(has(result, "probe YouAre")) << result.transcript();
    // A bodiless kind is read from any body: the three number-filled ones and the probe.
    EXPECT_EQ(side.whoAmI, 4);
    EXPECT_EQ(side.created.size(), 1u);
    // Forged transport events never become events on the host.
    EXPECT_EQ(side.groups, 0);
    // The whole file requests, sent after the garbage, arrive whole and in order.
    const std::vector<std::string> requested = {"..\\..\\x",  "data/../x", "c:\\x", "data\\..\\..\\x",
                                                "data\\profiles\\multiplayer_settings.xml", "data\\ci_link\\passwd"};
    ASSERT_GE(side.requests.size(), requested.size());
    EXPECT_EQ(std::vector<std::string>(side.requests.end() - requested.size(), side.requests.end()), requested);
    // The flood of readiness arrives whole: 500 plus the short and forged ones
    // the package reads as readiness.
    EXPECT_GE(side.ready, 500);
}

TEST_F(HostilePeer, JoinThroughTheRelayCarriesThePasswordInNoForm)
{
    e2e::UdpRelay relay(static_cast<uint16_t>(host.hostedPort()));
    const e2e::RunResult result = runPeer(kPassword, relay.port());
    ASSERT_EQ(result.signal, 0) << result.transcript();
    EXPECT_TRUE(has(result, "connect 0x00000000")) << result.transcript();
    EXPECT_TRUE(has(result, "probe YouAre")) << result.transcript();
    EXPECT_EQ(side.created.size(), 1u);

    const auto recorded = relay.recorded();
    const auto answers = std::count_if(recorded.begin(), recorded.end(), [](const auto& d) { return !d.toHost; });
    EXPECT_GT(answers, 0);
    EXPECT_GT(recorded.size() - answers, 1000u);  // the whole barrage went through the relay
    for (const std::string& form : e2e::secret_forms(kPassword)) {
        for (const auto& datagram : recorded) {
            const std::string bytes(datagram.bytes.begin(), datagram.bytes.end());
            ASSERT_EQ(bytes.find(form), std::string::npos) << "a datagram holds the password";
        }
        for (const auto& line : result.log) EXPECT_EQ(line.text.find(form), std::string::npos) << line.text;
    }
}

// Raw datagrams at the session port: random bytes of every size class, and
// half handshakes (a transport connect never completed, and a completed one
// that never sends the session's hello).
class RawDatagrams {
public:
    explicit RawDatagrams(uint16_t port) : port_(port) { enet_initialize(); }
    ~RawDatagrams()
    {
        if (silent_) enet_host_destroy(silent_);
        enet_deinitialize();
    }
    void sendRandom(int count)
    {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port_);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::mt19937 random(80);  // the same garbage every run
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> bytes(1 + random() % 1400);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
            // Half of them keep a plausible start: a peer id of 0x0FFF and a connect command.
            if (i % 2 && bytes.size() > 4) {
                bytes[0] = 0x0F;
                bytes[1] = 0xFF;
                bytes[4] = 0x82;
            }
            sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
        close(s);
    }
    // Transport connects that are sent and then abandoned.
    void abandonConnects(int count)
    {
        for (int i = 0; i < count; ++i) {
            ENetHost* peer = enet_host_create(nullptr, 1, 1, 0, 0);
            ENetAddress address{};
            enet_address_set_host(&address, "127.0.0.1");
            address.port = port_;
            enet_host_connect(peer, &address, 1, 0);
            enet_host_flush(peer);
            enet_host_destroy(peer);
        }
    }
    // A transport connection completed, then silence.
    bool connectSilently()
    {
        silent_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port_;
        // The abandoned connects hold their slots until the transport times
        // them out (30 s at the most), so a slow host may refuse this connect
        // at first: ask again until that time has surely passed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        ENetPeer* peer = enet_host_connect(silent_, &address, 1, 0);
        while (peer && std::chrono::steady_clock::now() < end) {
            ENetEvent event;
            if (enet_host_service(silent_, &event, 1000) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) return true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) peer = enet_host_connect(silent_, &address, 1, 0);
        }
        return false;
    }

private:
    uint16_t port_;
    ENetHost* silent_ = nullptr;
};

TEST_F(HostilePeer, RandomDatagramsAndHalfHandshakesLeaveTheSessionOpen)
{
    RawDatagrams raw(static_cast<uint16_t>(host.hostedPort()));
    raw.sendRandom(400);
    raw.abandonConnects(4);  // fewer than the host's free peer slots
    EXPECT_TRUE(raw.connectSilently());
    raw.sendRandom(400);
    const e2e::RunResult result = runPeer(kPassword);
    ASSERT_EQ(result.signal, 0) << result.transcript();
    EXPECT_TRUE(has(result, "connect 0x00000000")) << result.transcript();
    EXPECT_TRUE(has(result, "probe YouAre")) << result.transcript();
    // Only the peer that finished the session's handshake became a player.
    EXPECT_EQ(side.created.size(), 1u);
}

}  // namespace
