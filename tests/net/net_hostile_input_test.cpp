// Mutated messages and recordings, as a hostile peer or a damaged file could
// present them: every one is read without a crash (the sanitizer build checks
// the memory accesses), and nothing forged reaches a handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "Source/net/netIoInterface.h"
#include "Source/net/netPackageFile.h"
#include "tests/net/net_support.h"

namespace {

using nettest::NetFixture;
using nettest::WordPackage;

class Sink : public net::netIoInterface {
public:
    void cancelAll() override {}
    void cancel(uint32_t) override {}
    void send(net::netPackage&, uint32_t*, uint32_t) override {}
    void sendTo(uint32_t, net::netPackage&, uint32_t*, uint32_t) override {}
};

struct Counter {
    void onPackage(net::netPackage* package) { types.push_back(package->typeId()); }
    std::vector<uint32_t> types;
};

std::vector<uint8_t> bytesOf(const net::netPackage& package)
{
    auto buffer = nettest::messageOf(package);
    return std::vector<uint8_t>(buffer->data(), buffer->data() + buffer->size());
}

// Flips, overwrites, cuts or extends a few bytes of `bytes`.
std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, std::mt19937& random)
{
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        switch (random() % 5) {
            case 0:
                if (!bytes.empty()) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                if (!bytes.empty()) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
                break;
            case 2:
                if (!bytes.empty()) bytes.resize(random() % bytes.size());
                break;
            case 3:
                for (int i = static_cast<int>(random() % 16); i > 0; --i)
                    bytes.push_back(static_cast<uint8_t>(random()));
                break;
            default:
                // A large length or count word at a word boundary.
                if (bytes.size() >= 4) {
                    const size_t at = (random() % (bytes.size() / 4)) * 4;
                    const uint32_t big = random() % 2 ? 0xFFFFFFFFu : 0x7FFFFFF0u + (random() % 16);
                    std::memcpy(&bytes[at], &big, 4);
                }
                break;
        }
    }
    return bytes;
}

std::vector<std::vector<uint8_t>> seedMessages()
{
    net::netCollectionPackage collection;
    collection.add(WordPackage(WordPackage::kTypeA, 1, "alpha"));
    collection.add(WordPackage(WordPackage::kTypeB, 2, ""));
    net::netCollectionPackage nested;
    nested.add(WordPackage(WordPackage::kTypeC, 3, "x"));
    collection.add(nested);
    net::netEnumHostResponse host;
    host.hostAddress = "127.0.0.1";
    host.sessionName = "session";
    net::netDestroyPlayer leave;
    return {bytesOf(collection), bytesOf(WordPackage(WordPackage::kTypeA, 7, "text")), bytesOf(host), bytesOf(leave)};
}

TEST_F(NetFixture, MutatedReceivedMessagesAreReadSafelyAndNeverDeliverEvents)
{
    Sink io;
    Counter counter;
    for (uint32_t type : {WordPackage::kTypeA, WordPackage::kTypeB, WordPackage::kTypeC}) {
        for (uint32_t target : {0u, 1u}) io.addHandler(type, target, &counter, &Counter::onPackage);
    }
    for (uint32_t type : net::kEventTypeIds) io.addHandler(type, 0, &counter, &Counter::onPackage);
    const auto seeds = seedMessages();
    std::mt19937 random(20261214);
    for (int round = 0; round < 4000; ++round) {
        const auto bytes = mutate(seeds[round % seeds.size()], random);
        io.queueBuffer(nettest::received(bytes), 5, net::netOrigin::received);
        if (round % 16 == 15) io.processAll();
    }
    io.processAll();
    for (uint32_t type : counter.types) EXPECT_FALSE(net::isEventTypeId(type)) << std::hex << type;
    EXPECT_FALSE(counter.types.empty());  // the unharmed parts still arrive
}

TEST_F(NetFixture, MutatedRecordingsReplaySafely)
{
    const auto path = nettest::tempPath("hostile", ".net");
    std::vector<uint8_t> original;
    {
        net::netPackageFile recorder(net::netPackageFile::recordMode);
        ASSERT_TRUE(recorder.open(path.string()));
        for (uint32_t frame = 0; frame < 3; ++frame) {
            for (uint32_t i = 0; i <= frame; ++i) recorder.record(WordPackage(WordPackage::kTypeA, i, "rec"));
            recorder.tick();
        }
    }
    {
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::mt19937 random(7);
    size_t replayed = 0;
    for (int round = 0; round < 2000; ++round) {
        const auto bytes = mutate(original, random);
        {
            // A new file each round: truncating one in place can force a
            // disk flush on some file systems.
            std::filesystem::remove(path);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        net::netPackageFile replay(net::netPackageFile::replayMode);
        ASSERT_TRUE(replay.open(path.string()));
        for (int tick = 0; tick < 5; ++tick) {
            replay.tick();
            while (auto package = replay.next()) ++replayed;
        }
    }
    std::filesystem::remove(path);
    EXPECT_GT(replayed, 0u);
}

}  // namespace
