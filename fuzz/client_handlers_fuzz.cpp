// A message from the host, decoded and handed to the joined client's package
// handlers: the real connection manager over the scripted transport back end,
// with fake game units (world, server, application). Whatever the host sends,
// the client refuses it or takes it without a crash, a sanitizer report or a
// leak; a handler may refuse only with std::runtime_error.

#include <memory>
#include <stdexcept>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netSystem.h"
#include "Source/net/netTransport.h"
#include "engine/scene/application_clock.h"
#include "fuzz/fuzz_support.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/net/fake_dplay8.h"

namespace {

// One joined client for the whole run; a message that ended the session is
// followed by a new join before the next input.
struct JoinedClient {
    nettest::FakeFactory fake;
    net::netSystem system;
    qrn::ClockReading clock;
    Application application;
    std::unique_ptr<ConnectionManager> connection;

    JoinedClient()
    {
        registerGamePackages(system);
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
        connection = std::make_unique<ConnectionManager>();
    }

    void join()
    {
        if (connection->state() == ConnectionManager::kConnected) return;
        connection->disconnect(false);
        connection->connect("10.0.0.1");
        net::netConnectionComplete complete;
        net::queueEvent(*connection->client(), complete, 0, 0);
        connection->client()->processAll();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static JoinedClient* client = new JoinedClient;
    client->join();
    net::netClient* transport = client->connection->client();
    if (transport == nullptr) return 0;
    net::queueReceived(*transport, data, static_cast<std::uint32_t>(size), 0);
    try {
        transport->processAll();
        client->clock.seconds += 0.02f;
        client->clock.delta = 0.02f;
        client->connection->update();
    } catch (const std::runtime_error&) {
        // Refused as the program's main loop reports it.
    }
    // What the client sent is the back end's record; it must not grow without end.
    if (client->fake.state.sent.size() > 10000) client->fake.state.sent.clear();
    return 0;
}
