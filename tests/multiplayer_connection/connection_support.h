#pragma once
// A connection manager over the scripted transport back end (whose client
// a test can answer as a server would): the game
// packages, an installed frame clock the test advances, the recording
// application, and helpers that queue events and packages from the server on
// the manager's client and decode what the client sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netEvents.h"
#include "Source/net/netSystem.h"
#include "Source/net/netTransport.h"
#include "engine/scene/application_clock.h"
#include "tests/fakes/Shell/TestApplication.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/multiplayer_connection/scripted_back_end.h"
#include "tests/net/fake_dplay8.h"

namespace conntest {

// The manager's fields.
inline ConnectionManager::State& fields(ConnectionManager& connection) { return TestAccess::state(connection); }

// The texts of one list box, line by line.
inline std::vector<std::vector<std::string>> lines(const ScriptListBox& box)
{
    std::vector<std::vector<std::string>> out;
    for (std::int32_t i = 0; i < box.lineCount(); ++i) out.push_back(box.line(i).texts);
    return out;
}

// A server's answer to the session search.
inline net::netEnumHostResponse answer(const std::string& address, const std::string& port, const std::string& name,
                                       uint32_t ping = 20, uint8_t password = 0)
{
    net::netEnumHostResponse host;
    host.hostAddress = address;
    host.port = port;
    host.sessionName = name;
    host.pingMs = ping;
    host.passwordRequired = password;
    return host;
}

// The "host:port" the fake transport was last asked to connect to.
inline std::string connectedHost(const nettest::FakeState& state)
{
    std::u16string host;
    uint32_t port = 0;
    state.connectHost.GetComponent("hostname", host);
    state.connectHost.GetComponent("port", port);
    return dplay8::narrow(host, 255) + ":" + std::to_string(port);
}

// A working folder with data\maps\<map>\ for each named map and a data-file
// index over it; the old working folder comes back at the end.
class MapFolder {
public:
    explicit MapFolder(const std::vector<std::string>& maps)
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::temp_directory_path() / ("connection_maps_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data" / "maps");
        for (const std::string& map : maps) std::filesystem::create_directories(root_ / "data" / "maps" / map);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        index_ = std::make_unique<DataFileIndex>("data");
    }
    ~MapFolder()
    {
        index_.reset();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(root_);
    }

private:
    std::filesystem::path root_;
    std::filesystem::path old_;
    std::unique_ptr<DataFileIndex> index_;
};

// One message as a package.
inline std::unique_ptr<net::netPackage> decode(const std::uint8_t* bytes, std::uint32_t size)
{
    net::netBuffer buffer(0);
    buffer.assign(bytes, size);
    buffer.seek(0);
    return net::readMessage(buffer);
}
inline std::unique_ptr<net::netPackage> decode(const nettest::SentMessage& message)
{
    return decode(message.bytes.data(), static_cast<std::uint32_t>(message.bytes.size()));
}

class Connection : public testing::Test {
protected:
    Connection()
    {
        registerGamePackages(system);
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
        connection = std::make_unique<ConnectionManager>();
    }
    ~Connection() override
    {
        connection.reset();
        qrn::ApplicationClock::install(nullptr);
    }

    ConnectionManager::State& s() { return fields(*connection); }
    net::netClient& client() { return *connection->client(); }

    // A transport event on the client, addressed to `target`.
    template <class P>
    void event(P package, std::uint32_t target = 0)
    {
        net::queueEvent(client(), package, target, 0);
    }
    // A package the server sent, queued as received.
    void receive(const net::netPackage& package)
    {
        net::netBuffer message(8);
        net::writeMessage(package, message);
        net::queueReceived(client(), message.data(), message.size(), 0);
    }
    // Queues and delivers at once.
    template <class P>
    void deliverEvent(P package, std::uint32_t target = 0)
    {
        event(package, target);
        client().processAll();
    }
    void deliver(const net::netPackage& package)
    {
        receive(package);
        client().processAll();
    }
    void pass(float seconds)
    {
        clock.seconds += seconds;
        clock.delta = seconds;
        connection->update();
    }

    // The packages the client sent since the last call, by type id.
    std::vector<std::uint32_t> sentTypes()
    {
        std::vector<std::uint32_t> out;
        for (; consumed_ < fake.state.sent.size(); ++consumed_) {
            auto package = decode(fake.state.sent[consumed_]);
            out.push_back(package ? package->typeId() : 0u);
        }
        return out;
    }
    std::vector<std::unique_ptr<net::netPackage>> sentPackages()
    {
        std::vector<std::unique_ptr<net::netPackage>> out;
        for (; consumed_ < fake.state.sent.size(); ++consumed_) out.push_back(decode(fake.state.sent[consumed_]));
        return out;
    }

    // Joins a session as a client: connect, then its completion.
    void joinSession()
    {
        connection->connect("10.0.0.1");
        deliverEvent(net::netConnectionComplete{});
        ASSERT_EQ(connection->state(), ConnectionManager::kConnected);
        sentTypes();
    }

    ScriptedFactory fake;
    net::netSystem system;
    qrn::ClockReading clock;
    Application application;
    std::unique_ptr<ConnectionManager> connection;

private:
    std::size_t consumed_ = 0;
};

}  // namespace conntest
