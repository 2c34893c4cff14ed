#pragma once
// A hosted session for the server tests: the real net host on the scripted
// transport back end, the game packages, an installed frame clock, the fake
// connection manager and a server; helpers feed events and received packages
// and decode what the host sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "Source/net/netTransport.h"
#include "engine/scene/application_clock.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/net/fake_dplay8.h"

namespace servertest {

// One package the host sent: to whom, with which context, and the package
// (collections unpacked into their entries, in order).
struct Sent {
    std::uint32_t player = 0;
    std::uint32_t context = 0;
    std::uint32_t handle = 0;  // the operation handle the back end gave
    std::vector<std::shared_ptr<net::netPackage>> packages;

    template <class P>
    std::vector<std::shared_ptr<const P>> all() const
    {
        std::vector<std::shared_ptr<const P>> out;
        for (const auto& package : packages)
            if (auto typed = std::dynamic_pointer_cast<const P>(package)) out.push_back(typed);
        return out;
    }
    std::vector<std::uint32_t> types() const
    {
        std::vector<std::uint32_t> out;
        for (const auto& package : packages) out.push_back(package->typeId());
        return out;
    }
};

inline std::shared_ptr<net::netPackage> decodeOne(const std::uint8_t* bytes, std::uint32_t size)
{
    net::netBuffer buffer(0);
    buffer.assign(bytes, size);
    buffer.seek(0);
    std::shared_ptr<net::netPackage> package(net::readMessage(buffer).release());
    // Chat lines as sent, before a receiver's reading raises them to upper case.
    if (auto* line = dynamic_cast<TextMessage*>(package.get())) {
        buffer.seek(net::kMessageHeaderSize);
        line->net::netFieldPackage<TextMessage, TextMessage::kTypeId>::read(buffer);
    }
    return package;
}

// A folder with data\maps\<map>\mp_script.qsf for each map (no file for an
// empty text), made the working folder with a data-file index over it.
class MapFolder {
public:
    explicit MapFolder(const std::map<std::string, std::string>& scripts)
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::temp_directory_path() / ("server_maps_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::remove_all(root_);
        for (const auto& [map, text] : scripts) {
            const auto folder = root_ / "data" / "maps" / map;
            std::filesystem::create_directories(folder);
            if (!text.empty()) {
                std::FILE* file = std::fopen((folder / "mp_script.qsf").c_str(), "wb");
                std::fwrite(text.data(), 1, text.size(), file);
                std::fclose(file);
            }
        }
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

class Session : public testing::Test {
protected:
    Session()
    {
        fake.state.groupContexts = true;
        registerGamePackages(system);
        system.setHostName("Arena");
        EXPECT_EQ(host.init(), dplay8::DPN_OK);
        EXPECT_TRUE(host.host());
        qrn::ApplicationClock::install(&clock);
        clock.seconds = 100.0f;
    }
    ~Session() override
    {
        server.reset();
        qrn::ApplicationClock::install(nullptr);
    }

    void makeServer() { server = std::make_unique<Server>(&host, "Arena"); }
    Server::State& s() { return TestAccess::state(*server); }
    Server::PlayerRecord& player(std::uint32_t id) { return s()._players.at(id); }

    // A local event with `target` as target id.
    template <class P>
    void event(P package, std::uint32_t target = 0)
    {
        net::queueEvent(host, package, target, 0);
        host.processAll();
    }
    void join(std::uint32_t id)
    {
        net::netCreatePlayer created;
        created.playerId = id;
        event(created);
    }
    void leave(std::uint32_t id)
    {
        net::netDestroyPlayer gone;
        gone.playerId = id;
        event(gone);
    }
    // A package that player `from` sent over the network.
    void receive(std::uint32_t from, const net::netPackage& package)
    {
        net::netBuffer message(8);
        net::writeMessage(package, message);
        net::queueReceived(host, message.data(), message.size(), from);
        host.processAll();
    }
    void name(std::uint32_t id, const std::string& text)
    {
        SetPlayerName named;
        named.playerName = text;
        receive(id, named);
    }
    void say(std::uint32_t id, const std::string& text)
    {
        TextMessage line;
        line.text = text;
        receive(id, line);
    }
    // Joins the ready group through the handler, as a ready client does.
    void ready(std::uint32_t id)
    {
        ReadyToPlay flag;
        flag.ready = 1;
        receive(id, flag);
        host.processAll();  // the group event raised meanwhile
    }
    void complete(std::uint32_t handle, std::uint32_t context)
    {
        net::netSendComplete done;
        done.asyncHandle = handle;
        event(done, context);
    }
    void pass(float seconds)
    {
        clock.seconds += seconds;
        clock.delta = seconds;
        server->update();
    }

    // What the host sent since the last call.
    std::vector<Sent> sent()
    {
        std::vector<Sent> out;
        for (; consumed_ < fake.state.sent.size(); ++consumed_) {
            const nettest::SentMessage& message = fake.state.sent[consumed_];
            Sent entry;
            entry.player = message.player;
            entry.context = static_cast<std::uint32_t>(message.context);
            entry.handle = message.async ? static_cast<std::uint32_t>(handleOf(consumed_)) : 0;
            auto package = decodeOne(message.bytes.data(), static_cast<std::uint32_t>(message.bytes.size()));
            if (package && package->typeId() == net::kCollectionTypeId) {
                net::netQueue queue;
                static_cast<net::netCollectionPackage&>(*package).unpack(queue);
                for (auto& item : queue)
                    entry.packages.push_back(decodeOne(item.buffer->data(), item.buffer->size()));
            } else if (package) {
                entry.packages.push_back(package);
            }
            out.push_back(std::move(entry));
        }
        return out;
    }
    // The sends to `player` among `all`.
    static std::vector<Sent> to(const std::vector<Sent>& all, std::uint32_t player)
    {
        std::vector<Sent> out;
        for (const auto& entry : all)
            if (entry.player == player) out.push_back(entry);
        return out;
    }
    // Every package of kind P in `all`.
    template <class P>
    static std::vector<std::shared_ptr<const P>> packages(const std::vector<Sent>& all)
    {
        std::vector<std::shared_ptr<const P>> out;
        for (const auto& entry : all)
            for (auto& p : entry.template all<P>()) out.push_back(p);
        return out;
    }

    nettest::FakeFactory fake;
    net::netSystem system;
    ConnectionManager connection;
    net::netHost host;
    qrn::ClockReading clock;
    std::unique_ptr<Server> server;

private:
    // The back end numbers asynchronous sends from 100 in send order.
    std::uint32_t handleOf(std::size_t index) const
    {
        std::uint32_t handle = 100;
        for (std::size_t i = 0; i < index; ++i)
            if (fake.state.sent[i].async) ++handle;
        return handle;
    }
    std::size_t consumed_ = 0;
};

// A script global's value as text ("Integer 3", "String x", "Void").
inline std::string global(Server::State& state, const std::string& name)
{
    if (!state._script) return "no script";
    qrn::ValueHandle variable = state._script->context()->lookup(name, false);
    if (!variable) return "undeclared";
    qrn::ValueHandle value = variable->value(variable);
    if (value->is_a(qrn::String::type_id)) return "String " + static_cast<qrn::String&>(*value).text();
    if (value->is_a(qrn::NumberValue::type_id))
        return "Integer " + std::to_string(static_cast<qrn::NumberValue&>(*value).integer_value());
    return "Void";
}

}  // namespace servertest
