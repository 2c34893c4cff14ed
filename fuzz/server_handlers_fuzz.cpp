// A message from a joined player, decoded and handed to the host's package
// handlers: the real server on the real net host over the scripted transport
// back end, with fake game units (connection manager, world). The first input
// byte picks the sender (one of two named players, or an id without a record),
// the rest is the message. Whatever a player sends, the server refuses it or
// takes it without a crash, a sanitizer report or a leak; a handler may refuse
// only with std::runtime_error.

#include <memory>
#include <stdexcept>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "Source/net/netTransport.h"
#include "engine/scene/application_clock.h"
#include "fuzz/fuzz_support.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/net/fake_dplay8.h"

namespace {

constexpr std::uint32_t kPlayers[] = {2, 3, 9};  // 9 never joins

struct HostedServer {
    nettest::FakeFactory fake;
    net::netSystem system;
    ConnectionManager connection;
    net::netHost host;
    qrn::ClockReading clock;
    std::unique_ptr<Server> server;

    HostedServer()
    {
        fake.state.groupContexts = true;
        registerGamePackages(system);
        system.setHostName("Arena");
        corvane_fuzz::fuzz_check(host.init() == dplay8::DPN_OK && host.host(), "the host did not start");
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
        server = std::make_unique<Server>(&host, "Arena");
        for (std::uint32_t id : {kPlayers[0], kPlayers[1]}) {
            net::netCreatePlayer created;
            created.playerId = id;
            net::queueEvent(host, created, 0, 0);
            SetPlayerName named;
            named.playerName = "player" + std::to_string(id);
            net::netBuffer message(8);
            net::writeMessage(named, message);
            net::queueReceived(host, message.data(), message.size(), id);
        }
        host.processAll();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static HostedServer* hosted = new HostedServer;
    if (size == 0) return 0;
    const std::uint32_t sender = kPlayers[data[0] % 3];
    net::queueReceived(hosted->host, data + 1, static_cast<std::uint32_t>(size - 1), sender);
    try {
        hosted->host.processAll();
        hosted->clock.seconds += 0.02f;
        hosted->clock.delta = 0.02f;
        hosted->server->update();
    } catch (const std::runtime_error&) {
        // Refused as the program's main loop reports it.
    }
    // What the host sent is the back end's record; it must not grow without end.
    if (hosted->fake.state.sent.size() > 10000) hosted->fake.state.sent.clear();
    return 0;
}
