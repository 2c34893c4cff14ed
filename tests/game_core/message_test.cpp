#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/net/netBuffer.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/support/wire_bytes.h"

namespace {

using corvane_test::Bytes;
using corvane_test::put_float;
using corvane_test::put_word;

Bytes written(const Message& message)
{
    net::netBuffer buffer;
    message.write(buffer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// A buffer holding bytes, its cursor at 0, ready to read.
net::netBuffer readable(const Bytes& bytes)
{
    net::netBuffer buffer;
    if (!bytes.empty()) {
        buffer.assign(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        buffer.seek(0);
    }
    return buffer;
}

SpawnPickUpMessage sample_spawn()
{
    SpawnPickUpMessage m;
    m.time = 4.5f;
    m.type_index = 7;
    m.dropped = 1;
    m.silent = 1;
    m.position = {1, 2, 3};
    m.velocity = {4, 5, 6};
    m.impulse = {7, 8, 9};
    m.origin = -1;
    m.pickup_id = 0x1234;
    return m;
}

struct WireCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> make;
    Bytes body;
};

Bytes body(std::initializer_list<std::function<void(Bytes&)>> parts)
{
    Bytes out;
    for (const auto& part : parts) part(out);
    return out;
}
auto w(std::uint32_t v)
{
    return [v](Bytes& b) { put_word(b, v); };
}
auto f(float v)
{
    return [v](Bytes& b) { put_float(b, v); };
}
auto byte(std::uint8_t v)
{
    return [v](Bytes& b) { b.push_back(v); };
}

const WireCase kWireCases[] = {
    {"RangedMiss", [] { return std::make_unique<RangedMissMessage>(1.5f, 0x0201); }, body({f(1.5f), w(0x0201)})},
    // Damage is written before the hit kind.
    {"RangedHit", [] { return std::make_unique<RangedHitMessage>(2.0f, 0x0101, 0x0302, 4, 12.5f); },
     body({f(2.0f), w(0x0101), w(0x0302), f(12.5f), w(4)})},
    {"CloseHit", [] { return std::make_unique<CloseHitMessage>(3.0f, 0x0101, 0x0201, 77); },
     body({f(3.0f), w(0x0101), w(0x0201), w(77)})},
    // The killer is written before the victim.
    {"Death", [] { return std::make_unique<DeathMessage>(0.25f, 0x0102, -1, 30.0f, 2); },
     body({f(0.25f), w(0xFFFFFFFF), w(0x0102), f(30.0f), w(2)})},
    {"ArmorBroken", [] { return std::make_unique<ArmorBrokenMessage>(5.0f, 0x0401); }, body({f(5.0f), w(0x0401)})},
    {"PickUp", [] { return std::make_unique<PickUpMessage>(6.0f, 0x0101, 99); }, body({f(6.0f), w(0x0101), w(99)})},
    // The flag is a single byte.
    {"Remove", [] { return std::make_unique<RemoveMessage>(7.0f, 0x0501, true); }, body({f(7.0f), w(0x0501), byte(1)})},
    // The pickup id is written before the origin.
    {"SpawnPickUp", [] { return std::make_unique<SpawnPickUpMessage>(sample_spawn()); },
     body({f(4.5f), w(7), byte(1), byte(1), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9), w(0x1234),
           w(0xFFFFFFFF)})},
    {"RemovePickUp", [] { return std::make_unique<RemovePickUpMessage>(8.0f, 42, true); },
     body({f(8.0f), w(42), byte(1)})},
};

class MessageWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(MessageWire, WritesItsGoldenBodyAndReadsItBackIntoTheSameFields)
{
    const std::unique_ptr<Message> original = GetParam().make();
    const Bytes bytes = written(*original);
    EXPECT_EQ(bytes, GetParam().body);

    std::unique_ptr<NetworkMessage> copy = make_message(original->kind());
    ASSERT_NE(copy, nullptr);
    net::netBuffer buffer = readable(bytes);
    copy->read(buffer);
    EXPECT_EQ(buffer.cursor(), bytes.size());
    EXPECT_EQ(written(*copy), bytes);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MessageWire, ::testing::ValuesIn(kWireCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageWire, BodySizesFollowTheLayout)
{
    const std::size_t sizes[] = {8, 20, 16, 20, 8, 12, 9, 54, 9};
    for (std::size_t i = 0; i < std::size(kWireCases); ++i)
        EXPECT_EQ(kWireCases[i].body.size(), sizes[i]) << kWireCases[i].name;
}

TEST(MessageWire, ASpawnRoundTripKeepsBothFlagsTheVectorsTheIdAndTheOrigin)
{
    net::netBuffer buffer = readable(written(sample_spawn()));
    SpawnPickUpMessage back;
    back.read(buffer);
    EXPECT_EQ(back.type_index, 7);
    EXPECT_EQ(back.dropped, 1);
    EXPECT_EQ(back.silent, 1);
    EXPECT_EQ(back.position, (qrn::Vector3{1, 2, 3}));
    EXPECT_EQ(back.velocity, (qrn::Vector3{4, 5, 6}));
    EXPECT_EQ(back.impulse, (qrn::Vector3{7, 8, 9}));
    EXPECT_EQ(back.pickup_id, 0x1234);
    EXPECT_EQ(back.origin, -1);
}

TEST(MessageWire, ARangedHitCutAfterTheTargetReadsDamageZeroAndHitKindMinusOne)
{
    Bytes bytes = written(RangedHitMessage(2.0f, 0x0101, 0x0302, 4, 12.5f));
    bytes.resize(12);
    net::netBuffer buffer = readable(bytes);
    RangedHitMessage back;
    back.read(buffer);
    EXPECT_EQ(back.shooter, 0x0101);
    EXPECT_EQ(back.target, 0x0302);
    EXPECT_FLOAT_EQ(back.damage, 0.0f);
    EXPECT_EQ(back.hit_kind, -1);
}

// Every prefix of every body reads without passing the end, and the fields
// whose bytes are missing keep the defaults of a freshly made message.
TEST(MessageWire, EveryTruncatedBodyLeavesTheMissingFieldsAtTheirDefaults)
{
    for (const WireCase& c : kWireCases) {
        const Bytes full = c.body;
        const std::uint8_t kind = c.make()->kind();
        const Bytes defaults = written(*make_message(kind));
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            net::netBuffer buffer = readable(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
            std::unique_ptr<NetworkMessage> back = make_message(kind);
            back->read(buffer);
            EXPECT_LE(buffer.cursor(), cut) << c.name << " cut at " << cut;
            const Bytes again = written(*back);
            ASSERT_EQ(again.size(), full.size()) << c.name;
            // Whole fields that were there come back; the rest are the defaults.
            const std::size_t kept = buffer.cursor();
            EXPECT_TRUE(std::equal(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(kept), full.begin()))
                << c.name << " cut at " << cut;
            EXPECT_TRUE(std::equal(again.begin() + static_cast<std::ptrdiff_t>(kept), again.end(),
                                   defaults.begin() + static_cast<std::ptrdiff_t>(kept)))
                << c.name << " cut at " << cut;
        }
    }
}

TEST(MessageDefaults, AFreshMessageHoldsWhatAShortReadKeeps)
{
    const DeathMessage death;
    EXPECT_EQ(death.victim, -1);
    EXPECT_EQ(death.killer, -1);
    EXPECT_EQ(death.hit_kind, -1);
    EXPECT_FLOAT_EQ(death.damage, 0.0f);
    EXPECT_FLOAT_EQ(death.time, 0.0f);
    const SpawnPickUpMessage spawn;
    EXPECT_EQ(spawn.pickup_id, -1);
    EXPECT_EQ(spawn.origin, 0);
    EXPECT_EQ(spawn.silent, 0);
    EXPECT_EQ(PickUpMessage().pickup_id, -1);
    EXPECT_EQ(RemovePickUpMessage().pickup_id, -1);
    EXPECT_EQ(RangedHitMessage().hit_kind, -1);
}

TEST(MessageKinds, OnlyKindsTwoToTenAreMade)
{
    for (int kind = 0; kind < 256; ++kind) {
        const std::unique_ptr<NetworkMessage> message = make_message(static_cast<std::uint8_t>(kind));
        if (kind >= 2 && kind <= 10) {
            ASSERT_NE(message, nullptr) << kind;
            EXPECT_EQ(message->kind(), kind);
        } else {
            EXPECT_EQ(message, nullptr) << kind;
        }
    }
}

// Records the slot each handler occupies.
class SlotReceiver : public MessageReceiver {
public:
    std::vector<int> slots;
    void on_remove_pickup(RemovePickUpMessage&) override { slots.push_back(0); }
    void on_spawn_pickup(SpawnPickUpMessage&) override { slots.push_back(1); }
    void on_remove(RemoveMessage&) override { slots.push_back(2); }
    void on_pickup(PickUpMessage&) override { slots.push_back(3); }
    void on_armor_broken(ArmorBrokenMessage&) override { slots.push_back(4); }
    void on_death(DeathMessage&) override { slots.push_back(5); }
    void on_close_hit(CloseHitMessage&) override { slots.push_back(6); }
    void on_ranged_hit(RangedHitMessage&) override { slots.push_back(7); }
    void on_ranged_miss(RangedMissMessage&) override { slots.push_back(8); }
};

TEST(MessageDispatch, KindKReachesExactlyTheHandlerOfSlotTenMinusK)
{
    for (int kind = 2; kind <= 10; ++kind) {
        SlotReceiver receiver;
        make_message(static_cast<std::uint8_t>(kind))->dispatch(receiver);
        EXPECT_EQ(receiver.slots, std::vector<int>{10 - kind}) << kind;
    }
}

TEST(MessageNetworkIds, ObjectsTravelAsNetworkIdsInASessionAndUnknownOnesAsMinusOne)
{
    ConnectionManager connection;
    fake(connection).state = ConnectionManager::kHosting;
    fake(connection).to_network = {{0x0102, 0x40001}, {0x0201, 0x40002}};
    fake(connection).from_network = {{0x40001, 0x0102}};

    const Bytes bytes = written(DeathMessage(1.0f, 0x0102, 0x0201, 5.0f, 3));
    EXPECT_EQ(bytes, body({f(1.0f), w(0x40002), w(0x40001), f(5.0f), w(3)}));
    // A raw field is not converted.
    EXPECT_EQ(written(RangedMissMessage(1.0f, 0x0102)), body({f(1.0f), w(0x0102)}));

    net::netBuffer buffer = readable(bytes);
    DeathMessage back;
    back.read(buffer);
    EXPECT_EQ(back.victim, 0x0102);
    EXPECT_EQ(back.killer, -1);  // 0x40002 names no car here

    fake(connection).state = ConnectionManager::kIdle;
    EXPECT_EQ(written(DeathMessage(1.0f, 0x0102, -1, 5.0f, 3)),
              body({f(1.0f), w(0xFFFFFFFF), w(0x0102), f(5.0f), w(3)}));
}

}  // namespace
