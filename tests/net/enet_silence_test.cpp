// When a peer counts as silent: only time in which the program's service loop
// ran counts, so a program that was stopped longer than the peer timeout keeps
// its players once it runs again, while a peer that really falls silent (the
// hostile-peer tests) is still dropped. The session tests freeze the real
// service threads in their message handlers and move ENet's clock on while
// they stand, so no test sleeps through a timeout to stage a stop.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dplay8/enet_factory.h"
#include "platform/dplay8/session_wire.h"
#include "platform/dplay8/silence_watch.h"
#include "tests/net/enet_support.h"

namespace {

using dplay8::DPN_OK;
using nettest::loopbackAddress;
using dplay8::SilenceWatch;
namespace wire = dplay8::wire;

TEST(SilenceWatch, OnlyTimeInWhichTheLoopRanCountsAsAPeersSilence)
{
    constexpr uint32_t kTimeout = 10000;
    constexpr uint32_t kStart = 0xFFFFF000u;  // every case also crosses the wrap of ENet's clock
    struct Run {
        uint32_t from, to;  // the loop read every 10 ms from `from` to `to`, after kStart
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;  // a gap between two runs is time the loop did not run
        uint32_t lastHeard;     // after kStart
        bool silent;            // as of the last read
    } cases[] = {
        {"heard at the last read", {{0, 20}}, 20, false},
        {"silent a little less than the timeout", {{0, 9990}}, 0, false},
        {"silent for the timeout while the loop ran", {{0, 10000}}, 0, true},
        {"reads a second apart are a loop that runs",
         {{0, 0}, {1000, 1000}, {2000, 2000}, {3000, 9000}, {10000, 10000}},
         0,
         true},
        {"stopped longer than the timeout: counts from waking", {{0, 100}, {15000, 15000}}, 0, false},
        {"stopped, then silent a little less since waking", {{0, 100}, {15000, 24990}}, 0, false},
        {"stopped, then silent for the timeout since waking", {{0, 100}, {15000, 25000}}, 0, true},
        {"stopped twice, each shorter than the timeout", {{0, 100}, {6000, 6100}, {12000, 12000}}, 0, false},
        {"heard after waking counts from then", {{0, 100}, {15000, 25390}}, 15400, false},
        {"heard after waking, then silent for the timeout", {{0, 100}, {15000, 25400}}, 15400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilenceWatch watch(kTimeout);
        EXPECT_FALSE(watch.silent(kStart)) << "before its first read";
        for (const Run& run : c.runs)
            for (uint32_t at = run.from; at <= run.to; at += 10) watch.read(kStart + at);
        EXPECT_EQ(watch.silent(kStart + c.lastHeard), c.silent);
    }
}

// Holds the service threads that reach it until released.
class Gate {
public:
    void hold()
    {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool waitHeld(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_ >= count; });
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool open_ = false;
};

// What one side's message handler saw. It runs on that side's service thread,
// and stops there at the gate on the message the test chose.
struct Side {
    std::mutex mutex;
    std::condition_variable changed;
    Gate* gate = nullptr;
    uint32_t holdOn = 0;  // the message id that stops the thread at the gate
    std::vector<std::string> received;
    std::vector<dplay8::DPNID> created;
    std::vector<uint32_t> lost;  // DESTROY_PLAYER reasons and TERMINATE_SESSION codes
    std::vector<dplay8::DPNMSG_SEND_COMPLETE> sends;

    static dplay8::HRESULT handle(void* context, uint32_t id, void* message)
    {
        auto& side = *static_cast<Side*>(context);
        Gate* gate = nullptr;
        {
            const std::lock_guard lock(side.mutex);
            side.note(id, message);
            side.changed.notify_all();
            if (id == side.holdOn) gate = side.gate;
        }
        if (gate) gate->hold();
        return DPN_OK;
    }
    void note(uint32_t id, void* message)
    {
        switch (id) {
            case dplay8::DPN_MSGID_RECEIVE: {
                const auto& m = *static_cast<dplay8::DPNMSG_RECEIVE*>(message);
                received.emplace_back(reinterpret_cast<const char*>(m.pReceiveData), m.dwReceiveDataSize);
                break;
            }
            case dplay8::DPN_MSGID_CREATE_PLAYER:
                created.push_back(static_cast<dplay8::DPNMSG_CREATE_PLAYER*>(message)->dpnidPlayer);
                break;
            case dplay8::DPN_MSGID_DESTROY_PLAYER:
                lost.push_back(static_cast<dplay8::DPNMSG_DESTROY_PLAYER*>(message)->dwReason);
                break;
            case dplay8::DPN_MSGID_TERMINATE_SESSION:
                lost.push_back(static_cast<dplay8::DPNMSG_TERMINATE_SESSION*>(message)->hResultCode);
                break;
            case dplay8::DPN_MSGID_SEND_COMPLETE:
                sends.push_back(*static_cast<dplay8::DPNMSG_SEND_COMPLETE*>(message));
                break;
            default:
                break;
        }
    }
    template <typename Done>
    bool waitFor(Done done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }
};

// A host and one client joined to it over 127.0.0.1, each with its own service thread.
class StoppedSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        dplay8::EnetFactory factory(nettest::loopbackSettings());
        dplay8::HRESULT result = DPN_OK;
        server = factory.createServer(result);
        ASSERT_EQ(result, DPN_OK);
        client = factory.createClient(result);
        ASSERT_EQ(result, DPN_OK);
        description.guidApplication.bytes[0] = 0x5A;
        ASSERT_EQ(server->Initialize(&host, &Side::handle, 0), DPN_OK);
        ASSERT_EQ(client->Initialize(&player, &Side::handle, 0), DPN_OK);
        ASSERT_EQ(server->Host(description, loopbackAddress(0)), DPN_OK);
        dplay8::Address hosted;
        ASSERT_EQ(server->GetLocalHostAddresses(hosted, 0), DPN_OK);
        uint32_t port = 0;
        hosted.GetComponent("port", port);
        this->port = static_cast<uint16_t>(port);
        ASSERT_EQ(client->Connect(description, loopbackAddress(this->port), {}, nullptr, 0, 0, nullptr, 0), DPN_OK);
        ASSERT_TRUE(host.waitFor([&] { return host.created.size() == 1; }));
        clientId = host.created[0];
    }
    void TearDown() override
    {
        gate.open();  // a failed test must not leave a thread at the gate
        client.reset();
        server.reset();
    }

    // Stops the client's service thread in its handler: a search that nobody
    // answers ends on the client's own clock.
    void stopClient()
    {
        player.holdOn = dplay8::DPN_MSGID_ASYNC_OP_COMPLETE;
        player.gate = &gate;
        dplay8::DPNHANDLE search = 0;
        ASSERT_EQ(
            client->EnumHosts(description, loopbackAddress(silentPort.port()), {}, nullptr, 0, 1, 1, 1, 0, &search, 0),
            DPN_OK);
    }
    // Stops the host's service thread in its handler, on a game-list query.
    void stopHost()
    {
        host.holdOn = dplay8::DPN_MSGID_ENUM_HOSTS_QUERY;
        host.gate = &gate;
        wire::Query query;
        query.application = description.guidApplication;
        silentPort.sendTo(port, wire::query(query));
    }
    void send(dplay8::Server& from, const std::string& text, dplay8::DPNHANDLE* handle)
    {
        ASSERT_EQ(from.SendTo(clientId, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 0, 0,
                              handle, 0),
                  DPN_OK);
    }
    void send(dplay8::Client& from, const std::string& text)
    {
        dplay8::DPNHANDLE handle = 0;
        ASSERT_EQ(from.Send(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 0, 0, &handle, 0),
                  DPN_OK);
    }
    // Waits until `ms` of ENet's time have passed, true when nobody was lost meanwhile.
    bool nobodyLostFor(uint32_t ms)
    {
        const uint32_t end = enet_time_get() + ms;
        while (static_cast<int32_t>(enet_time_get() - end) < 0) {
            for (Side* side : {&host, &player}) {
                const std::lock_guard lock(side->mutex);
                if (!side->lost.empty()) return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    const uint32_t timeoutMs = nettest::loopbackSettings().peerTimeoutMs;
    dplay8::DPN_APPLICATION_DESC description;
    Side host, player;
    Gate gate;
    nettest::Udp silentPort;  // answers nothing
    std::unique_ptr<dplay8::Server> server;
    std::unique_ptr<dplay8::Client> client;
    uint16_t port = 0;
    dplay8::DPNID clientId = 0;
};

// The whole program stopped (the host's own player joins over 127.0.0.1, so
// both ends stand): three peer timeouts pass, and a message the host sent just
// before is still unacknowledged when both run again. Nobody is dropped, the
// message arrives and the session goes on both ways.
TEST_F(StoppedSession, AProgramStoppedLongerThanThePeerTimeoutKeepsItsPlayers)
{
    ASSERT_NO_FATAL_FAILURE(stopClient());
    ASSERT_TRUE(gate.waitHeld(1));
    dplay8::DPNHANDLE waiting = 0;
    ASSERT_NO_FATAL_FAILURE(send(*server, "sent before the stop", &waiting));
    // A call the host runs on its own thread, after the send: the message is
    // on its way to the standing client once it returns.
    dplay8::DPN_CONNECTION_INFO info;
    ASSERT_EQ(server->GetConnectionInfo(clientId, info, 0), DPN_OK);
    ASSERT_NO_FATAL_FAILURE(stopHost());
    ASSERT_TRUE(gate.waitHeld(2));
    // Both threads stand in their handlers, outside ENet.
    enet_time_set(enet_time_get() + 3 * timeoutMs);
    gate.open();

    ASSERT_TRUE(player.waitFor([&] { return player.received.size() == 1 || !player.lost.empty(); }));
    ASSERT_EQ(player.received, std::vector<std::string>{"sent before the stop"});
    ASSERT_TRUE(host.waitFor([&] { return host.sends.size() == 1; }));
    EXPECT_EQ(host.sends[0].hAsyncOp, waiting);
    EXPECT_EQ(host.sends[0].hResultCode, DPN_OK);
    ASSERT_NO_FATAL_FAILURE(send(*client, "after waking"));
    ASSERT_TRUE(host.waitFor([&] { return host.received.size() == 1; }));
    EXPECT_TRUE(nobodyLostFor(timeoutMs + timeoutMs / 2));
    const std::lock_guard hostLock(host.mutex), playerLock(player.mutex);
    EXPECT_EQ(host.lost, std::vector<uint32_t>{});
    EXPECT_EQ(player.lost, std::vector<uint32_t>{});
}

// Only the client stands, while the host runs: the host drops it after the
// peer timeout and its send waiting for the client completes as lost. The
// client, once it runs again, reads the host's notice and leaves the session at
// once, well before its own watch would have given up on the host.
TEST_F(StoppedSession, AClientStoppedWhileTheHostRunsIsDroppedAndLearnsItOnWaking)
{
    ASSERT_NO_FATAL_FAILURE(stopClient());
    ASSERT_TRUE(gate.waitHeld(1));
    dplay8::DPNHANDLE waiting = 0;
    ASSERT_NO_FATAL_FAILURE(send(*server, "never acknowledged", &waiting));
    ASSERT_TRUE(host.waitFor([&] { return host.lost.size() == 1 && host.sends.size() == 1; }));
    EXPECT_EQ(host.lost[0], dplay8::DPNDESTROYPLAYERREASON_CONNECTIONLOST);
    EXPECT_EQ(host.sends[0].hAsyncOp, waiting);
    EXPECT_EQ(host.sends[0].hResultCode, dplay8::DPNERR_CONNECTIONLOST);

    const uint32_t woke = enet_time_get();
    gate.open();
    ASSERT_TRUE(player.waitFor([&] { return player.lost.size() == 1; }));
    EXPECT_EQ(player.lost[0], dplay8::DPNERR_CONNECTIONLOST);
    EXPECT_LT(enet_time_get() - woke, timeoutMs) << "the client found out by its own timeout, not by the notice";
}

}  // namespace
