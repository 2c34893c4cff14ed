// Goodbyes over a poor link: a host ending its session, a client leaving it
// and a client cancelling a join whose hello has gone each tell the other side
// like any reliable message, so losing the datagram that carries the goodbye
// costs a resend, not the 10 s peer timeout; the messages sent just before go
// first. A goodbye nobody answers is given up after about a second, which
// neither Close nor the program's end waits out, and a new host on the same
// port right after still gets it, along with a join that came meanwhile. Host
// and client talk through the harness's UDP relay, which loses what each test
// picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dplay8/enet_endpoint.h"
#include "platform/dplay8/enet_factory.h"
#include "tests/e2e/udp_relay.h"
#include "tests/net/enet_support.h"
#include "tests/support/enet_datagram.h"

namespace {
namespace goodbyes {

using dplay8::DPN_OK;
using nettest::loopbackAddress;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Well under the peer timeout (10 s here): an end seen within it was told,
// not found out by silence.
constexpr auto kTold = 5s;

// What one side's message handler saw, in order, as short lines:
// "receive <text>", "create", "destroy <reason>", "terminate <code>",
// "connect <code>". Runs on that side's service thread.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::atomic<bool>* cutOnCreate = nullptr;  // set when the host creates a player

    static dplay8::HRESULT handle(void* context, uint32_t id, void* message)
    {
        auto& heard = *static_cast<Heard*>(context);
        std::string line;
        switch (id) {
            case dplay8::DPN_MSGID_RECEIVE: {
                const auto& m = *static_cast<dplay8::DPNMSG_RECEIVE*>(message);
                line = "receive " + std::string(reinterpret_cast<const char*>(m.pReceiveData), m.dwReceiveDataSize);
                break;
            }
            case dplay8::DPN_MSGID_CREATE_PLAYER:
                if (heard.cutOnCreate) *heard.cutOnCreate = true;
                line = "create";
                break;
            case dplay8::DPN_MSGID_DESTROY_PLAYER:
                line = "destroy " + std::to_string(static_cast<dplay8::DPNMSG_DESTROY_PLAYER*>(message)->dwReason);
                break;
            case dplay8::DPN_MSGID_TERMINATE_SESSION:
                line = "terminate " + std::to_string(static_cast<uint32_t>(
                                          static_cast<dplay8::DPNMSG_TERMINATE_SESSION*>(message)->hResultCode));
                break;
            case dplay8::DPN_MSGID_CONNECT_COMPLETE:
                line = "connect " + std::to_string(static_cast<uint32_t>(
                                        static_cast<dplay8::DPNMSG_CONNECT_COMPLETE*>(message)->hResultCode));
                break;
            default:
                return DPN_OK;
        }
        const std::lock_guard lock(heard.mutex);
        heard.lines.push_back(line);
        heard.changed.notify_all();
        return DPN_OK;
    }
    bool heard(const std::string& line, std::chrono::seconds limit = kTold)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return std::count(lines.begin(), lines.end(), line) > 0; });
    }
    std::vector<std::string> all()
    {
        const std::lock_guard lock(mutex);
        return lines;
    }
};

std::string code(dplay8::HRESULT result) { return std::to_string(static_cast<uint32_t>(result)); }
const std::string kSessionEndedLine = "terminate " + code(DPN_OK);
const std::string kLeftLine = "destroy " + std::to_string(dplay8::DPNDESTROYPLAYERREASON_NORMAL);

bool carriesGoodbye(const e2e::RelayedDatagram& d)
{
    return corvane_test::carries_enet_command(d.bytes.data(), d.bytes.size(), ENET_PROTOCOL_COMMAND_DISCONNECT);
}

bool carriesText(const e2e::RelayedDatagram& d, const std::string& text)
{
    return std::search(d.bytes.begin(), d.bytes.end(), text.begin(), text.end()) != d.bytes.end();
}

long goodbyesIn(const std::vector<e2e::RelayedDatagram>& datagrams, bool toHost)
{
    return std::count_if(datagrams.begin(), datagrams.end(),
                         [&](const e2e::RelayedDatagram& d) { return d.toHost == toHost && carriesGoodbye(d); });
}

// A host on 127.0.0.1 and a client that joins it through a relay losing what
// the test picks and holding the rest for `delay`; the peer timeout and the
// handshake deadline are the game's, 10 s and 5 s.
class LinkedPair {
public:
    LinkedPair()
    {
        settings.peerTimeoutMs = 10000;
        settings.handshakeTimeoutMs = 5000;
        factory = std::make_unique<dplay8::EnetFactory>(settings);
        description.guidApplication.bytes[0] = 0x6B;
    }
    ~LinkedPair()
    {
        client.reset();
        server.reset();
    }
    void hostAndJoin(e2e::RelayLoss loss, dplay8::DPNHANDLE* handle = nullptr, std::chrono::milliseconds delay = {})
    {
        dplay8::HRESULT result = DPN_OK;
        server = factory->createServer(result);
        ASSERT_EQ(result, DPN_OK);
        client = factory->createClient(result);
        ASSERT_EQ(result, DPN_OK);
        ASSERT_EQ(server->Initialize(&host, &Heard::handle, 0), DPN_OK);
        ASSERT_EQ(client->Initialize(&player, &Heard::handle, 0), DPN_OK);
        ASSERT_EQ(server->Host(description, loopbackAddress(0)), DPN_OK);
        dplay8::Address hosted;
        ASSERT_EQ(server->GetLocalHostAddresses(hosted, 0), DPN_OK);
        uint32_t port = 0;
        hosted.GetComponent("port", port);
        hostPort = static_cast<uint16_t>(port);
        relay = std::make_unique<e2e::UdpRelay>(hostPort, std::move(loss), delay);
        // Asynchronous when `handle` is given, else joined on return.
        ASSERT_EQ(client->Connect(description, loopbackAddress(relay->port()), {}, nullptr, 0, 0, handle,
                                  handle ? 0 : dplay8::DPNCONNECT_SYNC),
                  DPN_OK);
        ASSERT_TRUE(host.heard("create"));
    }

    dplay8::EnetSettings settings = nettest::loopbackSettings();
    std::unique_ptr<dplay8::EnetFactory> factory;  // its end waits for the goodbyes
    std::unique_ptr<e2e::UdpRelay> relay;
    dplay8::DPN_APPLICATION_DESC description;
    Heard host, player;
    std::unique_ptr<dplay8::Server> server;
    std::unique_ptr<dplay8::Client> client;
    uint16_t hostPort = 0;
};

TEST(Goodbyes, EachArrivesThoughTheFirstDatagramCarryingItIsLost)
{
    enum class Leaver { host, client, cancelledJoin };
    const struct Case {
        const char* what;
        Leaver leaver;
    } cases[] = {
        {"the host ends its session", Leaver::host},
        {"the client leaves", Leaver::client},
        {"the client cancels its join once the host has made it a player", Leaver::cancelledJoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedPair pair;
        const bool fromHost = c.leaver == Leaver::host;
        // The first goodbye of the leaving side is lost. A cancelled join
        // also hears nothing more from the host once its player is made:
        // the welcome never comes, so the join is still under way.
        auto cut = std::make_shared<std::atomic<bool>>(false);
        auto firstGoodbye = e2e::lose_first(
            [fromHost](const e2e::RelayedDatagram& d) { return d.toHost != fromHost && carriesGoodbye(d); });
        e2e::RelayLoss loss = [cut, firstGoodbye](const e2e::RelayedDatagram& d) mutable {
            return (!d.toHost && cut->load()) || firstGoodbye(d);
        };
        dplay8::DPNHANDLE connect = 0;
        if (c.leaver == Leaver::cancelledJoin) pair.host.cutOnCreate = cut.get();
        ASSERT_NO_FATAL_FAILURE(pair.hostAndJoin(loss, c.leaver == Leaver::cancelledJoin ? &connect : nullptr));

        const auto left = Clock::now();
        switch (c.leaver) {
            case Leaver::host:
                EXPECT_EQ(pair.server->Close(0), DPN_OK);
                break;
            case Leaver::client:
                EXPECT_EQ(pair.client->Close(0), DPN_OK);
                break;
            case Leaver::cancelledJoin:
                EXPECT_EQ(pair.client->CancelAsyncOperation(connect, 0), DPN_OK);
                break;
        }
        Heard& other = fromHost ? pair.player : pair.host;
        EXPECT_TRUE(other.heard(fromHost ? kSessionEndedLine : kLeftLine))
            << "nothing within " << kTold.count() << " s; heard " << ::testing::PrintToString(other.all());
        std::printf("%s: told after %.2f s\n", c.what, std::chrono::duration<double>(Clock::now() - left).count());
        EXPECT_EQ(goodbyesIn(pair.relay->dropped(), !fromHost), 1) << "no goodbye was lost on its way";
        if (c.leaver == Leaver::cancelledJoin) {
            EXPECT_TRUE(pair.player.heard("connect " + code(dplay8::DPNERR_USERCANCEL)));
            // The goodbye, never acknowledged, is still under way: a new join
            // beside it (straight to the host) still goes through.
            EXPECT_EQ(pair.client->Connect(pair.description, loopbackAddress(pair.hostPort), {}, nullptr, 0, 0, nullptr,
                                           dplay8::DPNCONNECT_SYNC),
                      DPN_OK);
        }
    }
}

TEST(Goodbyes, MessagesSentJustBeforeOneArriveBeforeIt)
{
    const std::string last = "last words";
    for (const bool fromHost : {true, false}) {
        SCOPED_TRACE(fromHost ? "the host's last message" : "the client's last message");
        LinkedPair pair;
        // The first datagram carrying the message is lost: it must be resent
        // although the session is closed right after the send.
        ASSERT_NO_FATAL_FAILURE(pair.hostAndJoin(e2e::lose_first([&last, fromHost](const e2e::RelayedDatagram& d) {
            return d.toHost != fromHost && carriesText(d, last);
        })));
        const auto* bytes = reinterpret_cast<const uint8_t*>(last.data());
        const auto size = static_cast<uint32_t>(last.size());
        dplay8::DPNHANDLE sent = 0;
        if (fromHost) {
            // The client is the host's only player.
            ASSERT_EQ(pair.server->SendTo(dplay8::DPNID_ALL_PLAYERS_GROUP, bytes, size, 0, 0, &sent, 0), DPN_OK);
            EXPECT_EQ(pair.server->Close(0), DPN_OK);
        } else {
            ASSERT_EQ(pair.client->Send(bytes, size, 0, 0, &sent, 0), DPN_OK);
            EXPECT_EQ(pair.client->Close(0), DPN_OK);
        }
        Heard& other = fromHost ? pair.player : pair.host;
        const std::string ended = fromHost ? kSessionEndedLine : kLeftLine;
        ASSERT_TRUE(other.heard(ended)) << ::testing::PrintToString(other.all());
        const auto lines = other.all();
        const auto position = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) - lines.begin();
        };
        EXPECT_LT(position("receive " + last), position(ended))
            << "the message did not come before the goodbye: " << ::testing::PrintToString(lines);
        EXPECT_EQ(pair.relay->dropped().size(), 1u) << "the message was never lost on its way";
    }
}

// The relay loses everything once the session stands: the closing side's
// goodbye is resent for about a second and then given up. Close does not wait
// for it, the program's end (the factory's) waits no longer, and a host that
// binds the same port right after Close gets it.
TEST(Goodbyes, OneNobodyAnswersIsResentForAboutASecondThenGivenUp)
{
    for (const bool fromHost : {true, false}) {
        SCOPED_TRACE(fromHost ? "the host closes" : "the client closes");
        LinkedPair pair;
        auto deaf = std::make_shared<std::atomic<bool>>(false);
        ASSERT_NO_FATAL_FAILURE(pair.hostAndJoin([deaf](const e2e::RelayedDatagram&) { return deaf->load(); }));
        *deaf = true;

        const auto closed = Clock::now();
        EXPECT_EQ(fromHost ? pair.server->Close(0) : pair.client->Close(0), DPN_OK);
        EXPECT_LT(Clock::now() - closed, 2s) << "Close waited for the goodbye";
        if (fromHost) {
            dplay8::HRESULT result = DPN_OK;
            auto again = pair.factory->createServer(result);
            ASSERT_EQ(result, DPN_OK);
            Heard heard;
            ASSERT_EQ(again->Initialize(&heard, &Heard::handle, 0), DPN_OK);
            EXPECT_EQ(again->Host(pair.description, loopbackAddress(pair.hostPort)), DPN_OK)
                << "the port was still held";
        }
        // What a new host on the port (above) and the program's end wait for:
        // the goodbye ends about a second after Close, well before the end's
        // own fallback at two.
        dplay8::awaitGoodbyes(0);
        const double saying = std::chrono::duration<double>(Clock::now() - closed).count();
        std::printf("the goodbye ended %.2f s after Close\n", saying);
        EXPECT_LT(saying, 1.5) << "the goodbye outlived its second";
        // The program ends: the other side first, then the factory, which
        // waits for the closed side's goodbye.
        if (fromHost) {
            pair.client->Close(0);
        } else {
            pair.server->Close(0);
        }
        const auto started = Clock::now();
        pair.factory.reset();
        const double ending = std::chrono::duration<double>(Clock::now() - started).count();
        // About a second; the program must end within two, with room here for a loaded machine.
        EXPECT_LT(ending, 3.0) << "the end waited that long for the goodbye";
        EXPECT_GT(goodbyesIn(pair.relay->dropped(), !fromHost), 1) << "the goodbye was not resent";
    }
}

// A join that comes while a closed host still says goodbye from its port is
// neither taken nor refused there: the joiner goes on asking until the next
// host on that port, which binds it as soon as the goodbyes have ended, takes
// it. The closed host's player is deaf (the goodbye is given up after about a
// second) or answers, a fifth of a second late each way.
TEST(Goodbyes, AJoinWhileAClosedHostSaysGoodbyeReachesTheNextHostOnItsPort)
{
    const struct Case {
        const char* what;
        bool deaf;
        std::chrono::milliseconds delay;
    } cases[] = {{"a deaf player", true, 0ms}, {"a player who answers late", false, 200ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedPair pair;
        auto deaf = std::make_shared<std::atomic<bool>>(false);
        ASSERT_NO_FATAL_FAILURE(
            pair.hostAndJoin([deaf](const e2e::RelayedDatagram&) { return deaf->load(); }, nullptr, c.delay));
        *deaf = c.deaf;
        ASSERT_EQ(pair.server->Close(0), DPN_OK);

        // Straight to the port, while the goodbye is still under way.
        dplay8::HRESULT result = DPN_OK;
        auto joiner = pair.factory->createClient(result);
        ASSERT_EQ(result, DPN_OK);
        Heard joined;
        ASSERT_EQ(joiner->Initialize(&joined, &Heard::handle, 0), DPN_OK);
        dplay8::DPNHANDLE connect = 0;
        ASSERT_EQ(joiner->Connect(pair.description, loopbackAddress(pair.hostPort), {}, nullptr, 0, 0, &connect, 0),
                  DPN_OK);
        auto next = pair.factory->createServer(result);
        ASSERT_EQ(result, DPN_OK);
        Heard hosting;
        ASSERT_EQ(next->Initialize(&hosting, &Heard::handle, 0), DPN_OK);
        ASSERT_EQ(next->Host(pair.description, loopbackAddress(pair.hostPort)), DPN_OK);

        EXPECT_TRUE(joined.heard("connect " + code(DPN_OK))) << ::testing::PrintToString(joined.all());
        EXPECT_TRUE(hosting.heard("create")) << ::testing::PrintToString(hosting.all());
        joiner->Close(0);
        next->Close(0);
    }
}

}  // namespace goodbyes
}  // namespace
