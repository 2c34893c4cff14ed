#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Server.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Multiplayer/FakeServer.h"
#include "tests/fakes/Multiplayer/RecordingClient.h"
#include "tests/rules/rules_support.h"
#include "tests/support/wire_bytes.h"

namespace {

using rules_test::Recorder;
using Log = std::vector<std::string>;

// A recording receiver that may also act when it gets a ranged miss.
class Hooked : public Recorder {
public:
    using Recorder::Recorder;
    std::function<void(RangedMissMessage&)> on_miss;
    void on_ranged_miss(RangedMissMessage& m) override
    {
        Recorder::on_ranged_miss(m);
        if (on_miss) on_miss(m);
    }
};

RangedMissMessage miss(float time) { return RangedMissMessage(time, 7); }

// One program: its connection manager (offline unless a case switches a
// session on), the router, and receivers that write into one log.
struct Program {
    ConnectionManager connection;
    MessageRouter router;
    Log log;
    std::deque<Hooked> receivers;  // stable addresses

    Hooked& receiver(const std::string& tag) { return receivers.emplace_back(log, tag); }
    void flush()
    {
        log.push_back("flush");
        router.flush();
    }
    // A message package from the session host arriving at client.
    void arrive(net::netIoInterface& client, const Message& message)
    {
        log.push_back("arrive");
        MessagePackage package;
        package.addMessage(message);
        client.deliver(package);
    }
};

struct RouterCase {
    const char* behaviour;
    friend void PrintTo(const RouterCase& c, std::ostream* os) { *os << c.behaviour; }
    std::function<void(Program&)> steps;
    Log expected;
};

const RouterCase kRouterCases[] = {
    {"a receiver registered twice gets every message twice and one removal drops both entries",
     [](Program& p) {
         Hooked& a = p.receiver("A");
         Hooked& b = p.receiver("B");
         p.router.add_receiver(&a);
         p.router.add_receiver(&b);
         p.router.add_receiver(&a);
         p.router.send(miss(1));
         p.flush();
         p.router.remove_receiver(&a);
         p.router.send(miss(2));
         p.flush();
     },
     {"flush", "A:miss t1 7", "B:miss t1 7", "A:miss t1 7", "flush", "B:miss t2 7"}},
    {"messages go out in send order and each reaches every receiver before the next",
     [](Program& p) {
         Hooked& a = p.receiver("A");
         Hooked& b = p.receiver("B");
         p.router.add_receiver(&a);
         p.router.add_receiver(&b);
         p.router.send(miss(1));
         p.router.send(DeathMessage(2, 0x0102, -1, 30, 2));
         p.flush();
     },
     {"flush", "A:miss t1 7", "B:miss t1 7", "A:death t2 258 -1 30 2", "B:death t2 258 -1 30 2"}},
    {"a message sent during a flush arrives at the next flush",
     [](Program& p) {
         Hooked& a = p.receiver("A");
         a.on_miss = [&p](RangedMissMessage& m) {
             if (m.time == 1) p.router.send(miss(2));
         };
         p.router.add_receiver(&a);
         p.router.send(miss(1));
         p.flush();
         p.flush();
         p.flush();
     },
     {"flush", "A:miss t1 7", "flush", "A:miss t2 7", "flush"}},
    {"an empty flush calls no receiver",
     [](Program& p) {
         p.router.add_receiver(&p.receiver("A"));
         p.flush();
         p.router.send(miss(1));
         p.flush();
         p.flush();
     },
     {"flush", "flush", "A:miss t1 7", "flush"}},
    {"a receiver removed during a dispatch gets none of the messages still pending",
     [](Program& p) {
         Hooked& b = p.receiver("B");
         Hooked& a = p.receiver("A");
         Hooked& c = p.receiver("C");
         a.on_miss = [&](RangedMissMessage& m) {
             if (m.time != 1) return;
             p.router.remove_receiver(&c);
             p.router.remove_receiver(&b);
         };
         p.router.add_receiver(&b);
         p.router.add_receiver(&a);
         p.router.add_receiver(&c);
         p.router.send(miss(1));
         p.router.send(miss(2));
         p.flush();
         p.log.push_back(std::to_string(p.router.receivers().size()) + " left");
     },
     {"flush", "B:miss t1 7", "A:miss t1 7", "A:miss t2 7", "1 left"}},
    {"a receiver added during a dispatch starts with the next message",
     [](Program& p) {
         Hooked& a = p.receiver("A");
         Hooked& d = p.receiver("D");
         a.on_miss = [&](RangedMissMessage& m) {
             if (m.time == 1) p.router.add_receiver(&d);
         };
         p.router.add_receiver(&a);
         p.router.send(miss(1));
         p.router.send(miss(2));
         p.flush();
     },
     {"flush", "A:miss t1 7", "A:miss t2 7", "D:miss t2 7"}},
    {"what a receiver throws leaves the flush and the router goes on with the next pass",
     [](Program& p) {
         Hooked& a = p.receiver("A");
         Hooked& b = p.receiver("B");
         a.on_miss = [&](RangedMissMessage& m) {
             if (m.time == 1) {
                 p.router.remove_receiver(&b);
                 throw std::runtime_error("script error");
             }
         };
         p.router.add_receiver(&a);
         p.router.add_receiver(&b);
         p.router.send(miss(1));
         p.router.send(miss(2));
         try {
             p.flush();
         } catch (const std::runtime_error& error) {
             p.log.push_back(error.what());
         }
         p.log.push_back(std::to_string(p.router.receivers().size()) + " left");
         p.router.send(miss(3));
         p.flush();
     },
     {"flush", "A:miss t1 7", "script error", "1 left", "flush", "A:miss t3 7"}},
    {"in a client session a local message never arrives while one from the host does",
     [](Program& p) {
         fake(p.connection).state = ConnectionManager::kConnected;
         RecordingClient& client = install_recording_client(p.connection);
         p.router.add_receiver(&p.receiver("A"));
         p.router.attach(&client);
         p.router.send(miss(1));
         p.flush();
         p.arrive(client, miss(5));
         p.flush();
     },
     {"flush", "arrive", "A:miss t5 7", "flush"}},
    {"hosting, a sent message goes to the server and nothing is delivered locally",
     [](Program& p) {
         fake(p.connection).state = ConnectionManager::kHosting;
         Server server;
         p.router.add_receiver(&p.receiver("A"));
         p.router.send(miss(1));
         p.router.send(RemoveMessage(2, 0x0102, true));
         p.flush();
         for (std::uint8_t kind : fake(server).posted_kinds) p.log.push_back("posted " + std::to_string(kind));
     },
     {"flush", "posted 2", "posted 8"}},
    {"attaching twice to one client object leaves one active handler",
     [](Program& p) {
         fake(p.connection).state = ConnectionManager::kConnected;
         RecordingClient& client = install_recording_client(p.connection);
         p.router.add_receiver(&p.receiver("A"));
         p.router.attach(&client);
         p.router.attach(&client);
         p.arrive(client, miss(5));
         p.log.push_back(std::to_string(fake(p.connection).log.count("addHandler")) + " registration");
     },
     {"arrive", "A:miss t5 7", "1 registration"}},
    {"attaching to another client object switches the first one's handler off",
     [](Program& p) {
         fake(p.connection).state = ConnectionManager::kConnected;
         CallLog first_log;
         CallLog second_log;
         RecordingClient first(first_log);
         RecordingClient second(second_log);
         p.router.add_receiver(&p.receiver("A"));
         p.router.attach(&first);
         p.router.attach(&second);
         p.arrive(first, miss(5));
         p.arrive(second, miss(6));
         p.router.attach(nullptr);
         p.arrive(second, miss(7));
     },
     {"arrive", "arrive", "A:miss t6 7", "arrive"}},
};

class Router : public ::testing::TestWithParam<RouterCase> {};

TEST_P(Router, DeliversAsTheCaseSays)
{
    Program program;
    GetParam().steps(program);
    EXPECT_EQ(program.log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Router, ::testing::ValuesIn(kRouterCases));

TEST(Router, IsTheInstanceWhileItLives)
{
    EXPECT_EQ(MessageRouter::instance(), nullptr);
    {
        MessageRouter router;
        EXPECT_EQ(MessageRouter::instance(), &router);
    }
    EXPECT_EQ(MessageRouter::instance(), nullptr);
}

// ---- the wire, through the router ----

using corvane_test::Bytes;
using corvane_test::put_float;
using corvane_test::put_word;

// A package body: kind bytes, words and floats in the order given.
struct Body {
    Bytes bytes;
    Body& kind(std::uint8_t k)
    {
        bytes.push_back(k);
        return *this;
    }
    Body& word(std::uint32_t v)
    {
        put_word(bytes, v);
        return *this;
    }
    Body& real(float f)
    {
        put_float(bytes, f);
        return *this;
    }
    Body& byte(std::uint8_t b)
    {
        bytes.push_back(b);
        return *this;
    }
};

struct WireCase {
    const char* behaviour;
    friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.behaviour; }
    Body body;
    Log expected;
};

const WireCase kWireCases[] = {
    {"a death carries the killer before the victim",
     Body().kind(5).real(0.5f).word(0xFFFFFFFF).word(0x0102).real(30).word(2),
     {"death t0.5 258 -1 30 2"}},
    {"a remove body is nine bytes: its flag is one byte",
     Body().kind(8).real(1).word(0x0102).byte(1).kind(2).real(2).word(7),
     {"remove t1 258 1", "miss t2 7"}},
    {"a ranged hit cut after the target reads damage 0 and hit kind -1",
     Body().kind(3).real(1).word(0x0101).word(0x0102),
     {"hit t1 257 258 0 -1"}},
    {"a kind byte 11 ends the package: the messages before it are delivered, none after",
     Body().kind(2).real(1).word(7).kind(11).kind(2).real(2).word(7),
     {"miss t1 7"}},
    {"a package starting with an unknown kind delivers nothing", Body().kind(0).kind(2).real(1).word(7), {}},
};

class RouterWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(RouterWire, DispatchesWhatThePackageHolds)
{
    ConnectionManager connection;  // offline: network ids are the handles
    MessageRouter router;
    Log log;
    Recorder recorder(log, "");
    router.add_receiver(&recorder);
    MessagePackage package;
    const Bytes& bytes = GetParam().body.bytes;
    package.messages.assign(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    router.on_package(package);
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, RouterWire, ::testing::ValuesIn(kWireCases));

TEST(RouterWire, EveryKindSentOfflineArrivesWithItsFields)
{
    ConnectionManager connection;
    MessageRouter router;
    Log log;
    Recorder recorder(log, "");
    router.add_receiver(&recorder);
    SpawnPickUpMessage spawn;
    spawn.time = 9;
    spawn.type_index = 4;
    spawn.pickup_id = 77;
    router.send(RangedMissMessage(1, 0x0101));
    router.send(RangedHitMessage(2, 0x0101, 0x0102, 4, 12.5f));
    router.send(CloseHitMessage(3, 0x0101, 0x0102, 6));
    router.send(DeathMessage(4, 0x0102, -1, 30, 2));
    router.send(ArmorBrokenMessage(5, 0x0102));
    router.send(PickUpMessage(6, 0x0101, 33));
    router.send(RemoveMessage(7, 0x0102, false));
    router.send(spawn);
    router.send(RemovePickUpMessage(10, 77, true));
    router.flush();
    EXPECT_EQ(log, (Log{"miss t1 257", "hit t2 257 258 12.5 4", "close t3 257 258 6", "death t4 258 -1 30 2",
                        "armor t5 258", "pickup t6 257 33", "remove t7 258 0", "spawn_pickup t9 4 77",
                        "remove_pickup t10 77 1"}));
}

}  // namespace
