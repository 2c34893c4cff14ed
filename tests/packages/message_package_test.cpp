#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/net/netSystem.h"
#include "platform/win32/debug_output.h"

namespace {

// Records every message it gets as {receiver tag, kind, time}.
struct Got {
    int tag;
    int kind;
    float time;
    bool operator==(const Got&) const = default;
};

class Recorder : public MessageReceiver {
public:
    Recorder(std::vector<Got>& log, int tag) : log(log), tag(tag) {}
    void on_death(DeathMessage& m) override { log.push_back({tag, 5, m.time}); }
    void on_remove_pickup(RemovePickUpMessage& m) override { log.push_back({tag, 10, m.time}); }
    void on_ranged_miss(RangedMissMessage& m) override { log.push_back({tag, 2, m.time}); }
    std::vector<Got>& log;
    int tag;
};

// Captures the debug output while it lives.
struct DebugCapture {
    DebugCapture()
    {
        win32::testing::set_debug_output_sink([this](std::string_view text) { written += text; });
    }
    ~DebugCapture() { win32::testing::set_debug_output_sink({}); }
    std::string written;
};

TEST(MessagePackage, DeliversInSendOrderToEveryReceiverInListOrder)
{
    std::vector<Got> log;
    Recorder first(log, 1), second(log, 2);
    MessagePackage package;
    package.addMessage(DeathMessage(1.5f, -1, -1, 10.0f, 3));
    package.addMessage(RemovePickUpMessage(2.5f, 7, false));
    package.dispatchMessages({&first, &second});
    EXPECT_EQ(log, (std::vector<Got>{{1, 5, 1.5f}, {2, 5, 1.5f}, {1, 10, 2.5f}, {2, 10, 2.5f}}));
}

TEST(MessagePackage, UnknownKindWritesDebugLineAndDropsTheRest)
{
    for (uint8_t bad : {uint8_t{11}, uint8_t{0}, uint8_t{1}}) {
        std::vector<Got> log;
        Recorder receiver(log, 0);
        MessagePackage package;
        package.addMessage(DeathMessage(1.0f, -1, -1, 1.0f, 0));
        package.addMessage(RangedMissMessage(2.0f, -1));
        package.messages.write(bad);
        package.addMessage(RangedMissMessage(3.0f, -1));
        DebugCapture capture;
        package.dispatchMessages({&receiver});
        EXPECT_EQ(log, (std::vector<Got>{{0, 5, 1.0f}, {0, 2, 2.0f}})) << int(bad);
        EXPECT_EQ(capture.written, "\nFubar - dispatchMessages\n\n");
    }
}

TEST(MessagePackage, AMessageWithATimeOrDamageThatIsNoNumberIsDroppedWithALineAndTheRestGoOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Got> log;
    Recorder receiver(log, 0);
    MessagePackage package;
    package.addMessage(DeathMessage(1.0f, -1, -1, nan, 0));
    package.addMessage(DeathMessage(2.0f, -1, -1, -inf, 0));
    package.addMessage(RangedHitMessage(3.0f, -1, 4, 3, inf));
    package.addMessage(RangedMissMessage(nan, -1));
    package.addMessage(DeathMessage(5.0f, -1, -1, 20.0f, 0));
    DebugCapture capture;
    package.dispatchMessages({&receiver});
    EXPECT_EQ(log, (std::vector<Got>{{0, 5, 5.0f}}));
    for (int kind : {5, 3, 2})
        EXPECT_NE(capture.written.find("MessagePackage: dropped a message of kind " + std::to_string(kind) +
                                       " whose time or damage is not a finite number\n"),
                  std::string::npos)
            << capture.written;
}

TEST(MessagePackage, WireFormIsCountThenBytesAndSurvivesTheNetwork)
{
    net::netSystem system;
    registerGamePackages(system);
    MessagePackage empty;
    net::netBuffer emptyBody(0);
    empty.write(emptyBody);
    ASSERT_EQ(emptyBody.size(), 4u);
    EXPECT_EQ(emptyBody.data()[0] | emptyBody.data()[1] | emptyBody.data()[2] | emptyBody.data()[3], 0);

    MessagePackage package;
    package.addMessage(RangedMissMessage(4.0f, 12));
    net::netBuffer message(8);
    net::writeMessage(package, message);
    EXPECT_EQ(message.size(), 8u + 4u + package.messages.size());
    auto back = net::readMessage(message);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->typeId(), MessagePackage::kTypeId);
    std::vector<Got> log;
    Recorder receiver(log, 0);
    static_cast<MessagePackage&>(*back).dispatchMessages({&receiver});
    EXPECT_EQ(log, (std::vector<Got>{{0, 2, 4.0f}}));
}

TEST(MessagePackage, CountBeyondTheDataLeavesMessagesAsTheyWere)
{
    struct {
        const char* name;
        std::vector<uint8_t> body;
        uint32_t size;
    } cases[] = {{"count beyond data", {3, 0, 0, 0, 2, 0}, 1},
                 {"huge count", {0xff, 0xff, 0xff, 0xff, 2}, 1},
                 {"count missing", {1, 0}, 1},
                 {"zero count", {0, 0, 0, 0}, 1},
                 {"whole", {2, 0, 0, 0, 7, 7}, 2}};
    for (const auto& c : cases) {
        MessagePackage package;
        package.messages.write(uint8_t{9});
        net::netBuffer buffer(0);
        buffer.assign(c.body.data(), static_cast<uint32_t>(c.body.size()));
        buffer.seek(0);
        package.read(buffer);
        EXPECT_EQ(package.messages.size(), c.size) << c.name;
    }
}

TEST(MessagePackage, AddingAfterDispatchAppends)
{
    std::vector<Got> log;
    Recorder receiver(log, 0);
    MessagePackage package;
    package.addMessage(RangedMissMessage(1.0f, -1));
    package.dispatchMessages({&receiver});
    package.addMessage(RangedMissMessage(2.0f, -1));
    log.clear();
    package.dispatchMessages({&receiver});
    EXPECT_EQ(log, (std::vector<Got>{{0, 2, 1.0f}, {0, 2, 2.0f}}));
}

TEST(GamePackages, RegisteredInTableOrderWithTheirNames)
{
    struct {
        uint32_t id;
        const char* name;
    } table[] = {{0x36b41df9, "HeartBeat"},
                 {0x538e4380, "WhoAmI"},
                 {0x2efa5aa4, "YouAre"},
                 {0x6d2a4057, "SetPlayerName"},
                 {0x32440893, "ChangePlayerName"},
                 {0x255c2b39, "TextMessage"},
                 {0x580e1cba, "PlayerInfoPackage"},
                 {0x24b2177b, "RemovePlayerPackage"},
                 {0x2be84169, "AbsoluteCarState"},
                 {0x6af96b54, "InteractiveInputState"},
                 {0x322434c6, "AddCarController"},
                 {0x50cc1967, "ReadyToPlay"},
                 {0x74b86aa7, "RespawnMe"},
                 {0x50b13d8b, "MessagePackage"},
                 {0x5625693c, "CurrentMapPackage"},
                 {0x098c2ecc, "MapCompletePackage"},
                 {0x46941455, "PlayerScorePackage"},
                 {0x1b94231d, "TeamScorePackage"},
                 {0x649a2d72, "ChangeableInfoPackage"},
                 {0x179a10b4, "PickUpStatePackage"},
                 {0x28037820, "ArchivePackage"},
                 {0x3e720db4, "RequestArchivePackage"},
                 {0x777453b8, "InvalidateArchivePackage"},
                 {0x70c3197d, "CarConfigPackage"},
                 {0x5feb0298, "RadarPackage"},
                 {0x31be5d41, "JoinTeamPackage"}};
    ASSERT_EQ(std::size(table), kGamePackageTypeIds.size());
    net::netSystem system;
    registerGamePackages(system);
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(kGamePackageTypeIds[i], table[i].id) << i;
        auto package = system.createPackage(table[i].id);
        ASSERT_NE(package, nullptr) << table[i].name;
        EXPECT_EQ(package->typeId(), table[i].id);
        EXPECT_EQ(package->name(), table[i].name);
        EXPECT_EQ(package->targetId, 0u);
        EXPECT_EQ(package->senderId, 0u);
        EXPECT_EQ(package->sendFlags, 8u);
    }
}

}  // namespace
