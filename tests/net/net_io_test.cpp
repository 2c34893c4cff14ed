#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include <stdexcept>
#include <thread>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "Source/net/netIoInterface.h"
#include "tests/net/net_support.h"

namespace {

using nettest::messageOf;
using nettest::NetFixture;
using nettest::WordPackage;

// The queue and handlers of the base, without a transport.
class QueueOnly : public net::netIoInterface {
public:
    void cancelAll() override {}
    void cancel(uint32_t) override {}
    void send(net::netPackage&, uint32_t*, uint32_t) override {}
    void sendTo(uint32_t, net::netPackage&, uint32_t*, uint32_t) override {}
};

// Records every package it is handed as {handler tag, type, target, sender, value}.
struct Delivery {
    int tag;
    uint32_t type, target, sender, value;
    bool operator==(const Delivery&) const = default;
};

struct Recorder {
    explicit Recorder(std::vector<Delivery>& log, int tag = 0) : log(log), tag(tag) {}
    void onPackage(net::netPackage* package)
    {
        const auto* word = dynamic_cast<WordPackage*>(package);
        log.push_back({tag, package->typeId(), package->targetId, package->senderId, word ? word->value : 0});
        if (onCall) onCall();
    }
    std::vector<Delivery>& log;
    int tag;
    std::function<void()> onCall;
};

class Delivering : public NetFixture {
protected:
    void queue(const net::netPackage& package, uint32_t sender = 0, net::netOrigin origin = net::netOrigin::local)
    {
        io.queueBuffer(messageOf(package), sender, origin);
    }
    QueueOnly io;
    std::vector<Delivery> log;
};

TEST_F(Delivering, HandlersOfOneKeyRunInRegistrationOrderOnlyForTheirTarget)
{
    Recorder first(log, 1), second(log, 2), otherTarget(log, 3);
    io.addHandler(WordPackage::kTypeA, 5, &first, &Recorder::onPackage);
    io.addHandler(WordPackage::kTypeA, 6, &otherTarget, &Recorder::onPackage);
    io.addHandler(WordPackage::kTypeA, 5, &second, &Recorder::onPackage);
    WordPackage p(WordPackage::kTypeA, 42);
    p.targetId = 5;
    queue(p, 9);
    io.processAll();
    EXPECT_EQ(log, (std::vector<Delivery>{{1, WordPackage::kTypeA, 5, 9, 42}, {2, WordPackage::kTypeA, 5, 9, 42}}));
}

TEST_F(Delivering, HandlerAddedDuringPassReceivesFromNextPass)
{
    Recorder late(log, 2);
    Recorder first(log, 1);
    first.onCall = [&] {
        if (log.size() == 1) io.addHandler(WordPackage::kTypeA, 0, &late, &Recorder::onPackage);
    };
    io.addHandler(WordPackage::kTypeA, 0, &first, &Recorder::onPackage);
    queue(WordPackage(WordPackage::kTypeA, 1));
    queue(WordPackage(WordPackage::kTypeA, 2));
    io.processAll();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].tag, 1);
    queue(WordPackage(WordPackage::kTypeA, 3));
    io.processAll();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].tag, 1);
    EXPECT_EQ(log[3].tag, 2);
}

TEST_F(Delivering, HandlerRetiredInItsOwnCallGetsNothingMore)
{
    Recorder once(log, 1);
    net::netIoPackageHandler* handler = io.addHandler(WordPackage::kTypeA, 0, &once, &Recorder::onPackage);
    once.onCall = [&] { handler->active = 0; };
    queue(WordPackage(WordPackage::kTypeA, 1));
    queue(WordPackage(WordPackage::kTypeA, 2));
    io.processAll();
    queue(WordPackage(WordPackage::kTypeA, 3));
    io.processAll();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Delivering, CollectionEntriesFollowEarlierMessagesWithCollectionSender)
{
    Recorder r(log);
    for (uint32_t type : {WordPackage::kTypeA, WordPackage::kTypeB, WordPackage::kTypeC}) {
        io.addHandler(type, 0, &r, &Recorder::onPackage);
    }
    net::netCollectionPackage collection;
    collection.add(WordPackage(WordPackage::kTypeA, 1));
    collection.add(WordPackage(WordPackage::kTypeB, 2));
    collection.add(WordPackage(WordPackage::kTypeC, 3));
    queue(collection, 8, net::netOrigin::received);
    queue(WordPackage(WordPackage::kTypeA, 0), 4, net::netOrigin::received);
    io.processAll();
    EXPECT_EQ(log, (std::vector<Delivery>{{0, WordPackage::kTypeA, 0, 4, 0},
                                          {0, WordPackage::kTypeA, 0, 8, 1},
                                          {0, WordPackage::kTypeB, 0, 8, 2},
                                          {0, WordPackage::kTypeC, 0, 8, 3}}));
    EXPECT_EQ(io.deliveredPackages(), 4u);
}

TEST_F(Delivering, ProcessTypeLeavesOtherTypesAndCollectionsQueued)
{
    Recorder r(log);
    io.addHandler(WordPackage::kTypeA, 0, &r, &Recorder::onPackage);
    io.addHandler(WordPackage::kTypeB, 0, &r, &Recorder::onPackage);
    net::netCollectionPackage collection;
    collection.add(WordPackage(WordPackage::kTypeA, 1));
    queue(collection);
    queue(WordPackage(WordPackage::kTypeB, 2));
    queue(WordPackage(WordPackage::kTypeA, 3));
    io.processType(WordPackage::kTypeA);
    EXPECT_EQ(log, (std::vector<Delivery>{{0, WordPackage::kTypeA, 0, 0, 3}}));
    io.processAll();
    ASSERT_EQ(log.size(), 3u);
    // The collection stayed queued; its entry follows the rest of the pass.
    EXPECT_EQ(log[1].value, 2u);
    EXPECT_EQ(log[2].value, 1u);
}

TEST_F(Delivering, MessageWithoutFactoryCountsQueuedBytesOnly)
{
    WordPackage unknown(0x0badf00d, 1);
    auto buffer = messageOf(unknown);
    const uint32_t size = buffer->size();
    io.queueBuffer(std::move(buffer), 0, net::netOrigin::received);
    io.queueBuffer(nettest::received({1, 2, 3}), 0, net::netOrigin::received);  // shorter than a header
    io.processAll();
    EXPECT_EQ(io.queuedBytes(), size + 3);
    EXPECT_EQ(io.deliveredPackages(), 0u);
}

TEST_F(Delivering, ReceivedLibraryEventsAreRefusedLocalOnesDelivered)
{
    Recorder r(log);
    for (uint32_t type : net::kEventTypeIds) io.addHandler(type, 0, &r, &Recorder::onPackage);
    for (uint32_t type : net::kEventTypeIds) {
        // A header-only message of each event id, as a peer could send it.
        io.queueBuffer(nettest::received(nettest::words({type, 0})), 3, net::netOrigin::received);
    }
    net::netCollectionPackage forged;
    net::netDestroyPlayer leave;
    leave.playerId = 12;
    forged.add(leave);
    forged.add(net::netSendComplete());
    queue(forged, 3, net::netOrigin::received);
    io.processAll();
    EXPECT_TRUE(log.empty());

    queue(leave, 0, net::netOrigin::local);
    io.processAll();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, net::kDestroyPlayerTypeId);
}

TEST_F(Delivering, ThrowingHandlerLosesNothing)
{
    Recorder r(log);
    r.onCall = [&] {
        if (log.size() == 2) throw std::runtime_error("handler failed");
    };
    io.addHandler(WordPackage::kTypeA, 0, &r, &Recorder::onPackage);
    Recorder late(log, 5);
    net::netCollectionPackage collection;
    collection.add(WordPackage(WordPackage::kTypeA, 4));
    for (uint32_t v : {1, 2, 3}) queue(WordPackage(WordPackage::kTypeA, v));
    queue(collection);
    io.addHandler(WordPackage::kTypeB, 0, &late, &Recorder::onPackage);  // joins at the first purge
    EXPECT_THROW(io.processAll(), std::runtime_error);
    queue(WordPackage(WordPackage::kTypeA, 5));
    queue(WordPackage(WordPackage::kTypeB, 6));
    io.processAll();
    std::vector<uint32_t> values;
    for (const Delivery& d : log) values.push_back(d.value);
    // 3 and the collection went back in front of 5 and 6; the collection's
    // entry is unpacked at the end of its pass.
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 3, 5, 6, 4}));
}

TEST_F(Delivering, DeliverHandsPackageStraightToHandlers)
{
    Recorder r(log);
    io.addHandler(WordPackage::kTypeA, 7, &r, &Recorder::onPackage);
    WordPackage p(WordPackage::kTypeA, 11);
    p.targetId = 7;
    p.senderId = 2;
    io.deliver(p);
    EXPECT_EQ(log, (std::vector<Delivery>{{0, WordPackage::kTypeA, 7, 2, 11}}));
    EXPECT_EQ(io.deliveredPackages(), 1u);
    EXPECT_EQ(io.queuedBytes(), 0u);
}

TEST_F(Delivering, NestedProcessingFromHandlerIsSafe)
{
    Recorder inner(log, 2);
    Recorder outer(log, 1);
    outer.onCall = [&] {
        queue(WordPackage(WordPackage::kTypeB, 9));
        io.processType(WordPackage::kTypeB);
    };
    net::netIoPackageHandler* retired = io.addHandler(WordPackage::kTypeA, 0, &inner, &Recorder::onPackage);
    io.addHandler(WordPackage::kTypeA, 0, &outer, &Recorder::onPackage);
    io.addHandler(WordPackage::kTypeB, 0, &inner, &Recorder::onPackage);
    io.processAll();  // registers the handlers
    retired->active = 0;
    queue(WordPackage(WordPackage::kTypeA, 1));
    io.processAll();
    EXPECT_EQ(log, (std::vector<Delivery>{{1, WordPackage::kTypeA, 0, 0, 1}, {2, WordPackage::kTypeB, 0, 0, 9}}));
}

TEST_F(Delivering, OversizedBufferIsDropped)
{
    auto big = std::make_unique<net::netBuffer>(0);
    big->setSize(net::kMaxMessageSize + 1);
    io.queueBuffer(std::move(big), 0, net::netOrigin::received);
    io.queueBuffer(nullptr, 0, net::netOrigin::received);
    EXPECT_EQ(io.queuedBytes(), 0u);
}

// A peer that sends faster than the program delivers fills the queue only up
// to its bound: later received messages are dropped and counted, local ones
// and a message alone always queue, and delivering makes room again.
TEST_F(Delivering, ReceivedMessagesBeyondTheQueuedBytesBoundAreDroppedAndCounted)
{
    Recorder r(log);
    io.addHandler(WordPackage::kTypeA, 0, &r, &Recorder::onPackage);
    const auto megabytes = [](std::uint32_t count) {
        auto buffer = messageOf(WordPackage(WordPackage::kTypeA, count));
        buffer->setSize(count * 1024u * 1024u);
        return buffer;
    };
    // One message alone fits, whatever its size below the transport's cap.
    io.queueBuffer(megabytes(12), 1, net::netOrigin::received);
    io.queueBuffer(megabytes(1), 1, net::netOrigin::received);
    EXPECT_EQ(io.droppedPackages(), 1u);
    io.processAll();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value, 12u);
    const std::uint32_t fits = net::kMaxQueuedReceivedBytes / (1024u * 1024u);
    for (std::uint32_t i = 0; i < fits + 3; ++i) io.queueBuffer(megabytes(1), 1, net::netOrigin::received);
    EXPECT_EQ(io.droppedPackages(), 4u);
    // The program's own messages are never dropped.
    queue(WordPackage(WordPackage::kTypeA, 77));
    // Taking out a type that is not queued makes no room; delivering does.
    io.processType(WordPackage::kTypeB);
    io.queueBuffer(megabytes(1), 1, net::netOrigin::received);
    EXPECT_EQ(io.droppedPackages(), 5u);
    io.processType(WordPackage::kTypeA);
    EXPECT_EQ(log.size(), 1u + fits + 1u);
    io.queueBuffer(megabytes(1), 1, net::netOrigin::received);
    EXPECT_EQ(io.droppedPackages(), 5u);
}

// A transport thread queues while the main thread delivers: every message
// arrives exactly once, in the order queued.
TEST_F(Delivering, ConcurrentQueueingLosesAndDuplicatesNothing)
{
    constexpr uint32_t kCount = 20000;
    Recorder r(log);
    io.addHandler(WordPackage::kTypeA, 0, &r, &Recorder::onPackage);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            io.queueBuffer(messageOf(WordPackage(WordPackage::kTypeA, i)), 1, net::netOrigin::received);
        }
        done = true;
    });
    while (!done) io.processAll();
    producer.join();
    io.processAll();
    ASSERT_EQ(log.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(log[i].value, i);
    EXPECT_EQ(io.deliveredPackages(), kCount);
}

// A reusable package kind (registered with its reset): a word, a text and a
// counted list, each read only when it is all there.
class ListPackage : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x7e570010;
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override
    {
        buffer.write(value);
        buffer.writeString(text);
        buffer.write(static_cast<uint32_t>(entries.size()));
        for (uint32_t e : entries) buffer.write(e);
    }
    void read(net::netBuffer& buffer) override
    {
        buffer.read(value);
        buffer.readString(text);
        uint32_t count = 0;
        if (!buffer.read(count)) return;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t e = 0;
            if (!buffer.read(e)) return;
            entries.push_back(e);
        }
    }
    uint32_t value = 3;
    std::string text = "default";
    std::vector<uint32_t> entries;
};

struct ListSeen {
    const net::netPackage* instance;
    uint32_t value;
    std::string text;
    std::vector<uint32_t> entries;
};

class ReusingPackages : public Delivering {
protected:
    ReusingPackages() { system.registerPackage<ListPackage>(ListPackage::kTypeId); }
    void listen() { io.addHandler(ListPackage::kTypeId, 0, this, &ReusingPackages::onList); }
    // Records what each handled package holds, then scribbles over it as a
    // careless handler might.
    void onList(net::netPackage* package)
    {
        auto& list = static_cast<ListPackage&>(*package);
        seen.push_back({package, list.value, list.text, list.entries});
        if (onCall) onCall();
        list.value = 99;
        list.text = "left by the handler";
        list.entries.push_back(77);
    }
    // The message of a list package, cut to `bodyBytes` of its body.
    void queueCut(const ListPackage& package, uint32_t bodyBytes)
    {
        auto message = messageOf(package);
        message->setSize(net::kMessageHeaderSize + bodyBytes);
        io.queueBuffer(std::move(message), 1, net::netOrigin::received);
    }
    std::vector<ListSeen> seen;
    std::function<void()> onCall;
};

ListPackage listOf(uint32_t value, std::string text, std::vector<uint32_t> entries)
{
    ListPackage p;
    p.value = value;
    p.text = std::move(text);
    p.entries = std::move(entries);
    return p;
}

TEST_F(ReusingPackages, EveryMessageDecodesIntoDefaultsWhateverTheOneBeforeLeft)
{
    listen();
    const ListPackage full = listOf(7, "the first message's text", {1, 2, 3, 4});
    queue(full, 1, net::netOrigin::received);
    queueCut(listOf(8, "cut off", {5}), 4);  // the word alone
    queue(listOf(9, "", {6}), 1, net::netOrigin::received);
    queueCut(full, 0);  // an empty body
    for (int pass = 0; pass < 2; ++pass) io.processAll();  // also across passes
    queue(listOf(10, "x", {}), 1, net::netOrigin::received);
    io.processAll();

    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].value, 7u);
    EXPECT_EQ(seen[0].text, "the first message's text");
    EXPECT_EQ(seen[0].entries, (std::vector<uint32_t>{1, 2, 3, 4}));
    const struct {
        uint32_t value;
        const char* text;
        std::vector<uint32_t> entries;
    } expected[] = {{8, "default", {}}, {9, "", {6}}, {3, "default", {}}, {10, "x", {}}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(seen[i + 1].value, expected[i].value);
        EXPECT_EQ(seen[i + 1].text, expected[i].text);
        EXPECT_EQ(seen[i + 1].entries, expected[i].entries);
    }
    // One instance served them all, so the checks above are about reuse.
    for (const ListSeen& s : seen) EXPECT_EQ(s.instance, seen[0].instance);
}

TEST_F(ReusingPackages, NestedDeliveryOfTheSameTypeLeavesTheOuterPackageAlone)
{
    listen();
    io.processAll();  // registers the handler
    const ListPackage* outer = nullptr;
    ListSeen outerAfter{};
    onCall = [&] {
        if (seen.size() != 1) return;
        outer = static_cast<const ListPackage*>(seen[0].instance);
        queue(listOf(2, "inner", {20}), 1, net::netOrigin::received);
        io.processAll();
        outerAfter = {outer, outer->value, outer->text, outer->entries};
    };
    queue(listOf(1, "outer", {10, 11}), 1, net::netOrigin::received);
    io.processAll();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].instance, outer);
    EXPECT_EQ(seen[1].text, "inner");
    EXPECT_EQ(outerAfter.value, 1u);
    EXPECT_EQ(outerAfter.text, "outer");
    EXPECT_EQ(outerAfter.entries, (std::vector<uint32_t>{10, 11}));
}

TEST_F(ReusingPackages, CollectionEntriesAndThrowingHandlersStillDecodeCleanly)
{
    onCall = [&] {
        if (seen.size() == 1) throw std::runtime_error("handler failed");
    };
    listen();
    io.processAll();
    net::netCollectionPackage collection;
    collection.add(listOf(1, "first", {1}));
    collection.add(listOf(2, "second", {2, 2}));
    queue(collection, 1, net::netOrigin::received);
    EXPECT_THROW(io.processAll(), std::runtime_error);
    queueCut(listOf(4, "cut", {4}), 4);
    io.processAll();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "second");
    EXPECT_EQ(seen[1].entries, (std::vector<uint32_t>{2, 2}));
    EXPECT_EQ(seen[2].value, 4u);
    EXPECT_EQ(seen[2].text, "default");
    EXPECT_TRUE(seen[2].entries.empty());
}

// The first field of a list package alone, under the list's type id.
class ListHead : public net::netPackage {
public:
    explicit ListHead(uint32_t value) : value(value) {}
    uint32_t typeId() const override { return ListPackage::kTypeId; }
    void write(net::netBuffer& buffer) const override { buffer.write(value); }
    void read(net::netBuffer& buffer) override { buffer.read(value); }
    uint32_t value;
};

// The entries of a collection are unpacked into buffers kept from earlier
// messages: each entry reads only its own bytes, never what a longer
// message left in the buffer.
TEST_F(ReusingPackages, CollectionEntriesInKeptBuffersReadOnlyTheirOwnBytes)
{
    listen();
    io.processAll();
    net::netCollectionPackage first;
    for (uint32_t i = 0; i < 3; ++i) first.add(listOf(i, std::string(500 + i, 'a' + i), {i, i + 1, i + 2}));
    queue(first, 1, net::netOrigin::received);
    io.processAll();
    net::netCollectionPackage second;
    second.add(ListHead(5));
    second.add(ListHead(6));
    second.add(listOf(7, "seven", {7}));
    queue(second, 1, net::netOrigin::received);
    queue(ListHead(8), 1, net::netOrigin::received);
    io.processAll();

    ASSERT_EQ(seen.size(), 7u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].text, std::string(500 + i, 'a' + i));
        EXPECT_EQ(seen[i].entries, (std::vector<uint32_t>{i, i + 1, i + 2}));
    }
    // The lone message comes first: collections are unpacked at the end of the pass.
    const struct {
        uint32_t value;
        const char* text;
        std::vector<uint32_t> entries;
    } expected[] = {{8, "default", {}}, {5, "default", {}}, {6, "default", {}}, {7, "seven", {7}}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 3);
        EXPECT_EQ(seen[i + 3].value, expected[i].value);
        EXPECT_EQ(seen[i + 3].text, expected[i].text);
        EXPECT_EQ(seen[i + 3].entries, expected[i].entries);
    }
}

}  // namespace
