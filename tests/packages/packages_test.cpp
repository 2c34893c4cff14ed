#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bodyOf(const net::netPackage& package)
{
    net::netBuffer buffer(0);
    package.write(buffer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Reads `bytes` into `package` as a received body.
void readInto(net::netPackage& package, const Bytes& bytes)
{
    net::netBuffer buffer(0);
    if (!bytes.empty()) {
        buffer.assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
        buffer.seek(0);
    }
    package.read(buffer);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes word(uint32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<net::netPackage>()> make;
    Bytes expected;
};

class GoldenBytes : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenBytes, BodyIsExactlyTheseBytesAndReadsBack)
{
    const auto package = GetParam().make();
    const Bytes body = bodyOf(*package);
    EXPECT_EQ(body, GetParam().expected);
    // A fresh package read from those bytes writes the same bytes again.
    auto fresh = GetParam().make();
    readInto(*fresh, body);
    if (package->typeId() != TextMessage::kTypeId) {
        EXPECT_EQ(bodyOf(*fresh), body);
    }
}

template <class T>
std::function<std::unique_ptr<net::netPackage>()> made(std::function<void(T&)> fill = {})
{
    return [fill] {
        auto p = std::make_unique<T>();
        if (fill) fill(*p);
        return std::unique_ptr<net::netPackage>(std::move(p));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoldenBytes,
    testing::Values(
        GoldenCase{"HeartBeatIsEmpty", made<HeartBeat>(), {}}, GoldenCase{"WhoAmIIsEmpty", made<WhoAmI>(), {}},
        GoldenCase{"RespawnMeIsEmpty", made<RespawnMe>(), {}},
        GoldenCase{"PlayerInfoNameThenHandle", made<PlayerInfoPackage>([](auto& p) {
                       p.playerName = "Cornholio";
                       p.playerHandle = 5;
                   }),
                   cat({text("Cornholio"), {0}, word(5)})},
        GoldenCase{"ChangePlayerNameHandleThenName", made<ChangePlayerName>([](auto& p) {
                       p.playerName = "Cornholio";
                       p.playerHandle = 5;
                   }),
                   cat({word(5), text("Cornholio"), {0}})},
        GoldenCase{"TeamScoreDeathsBeforeKills", made<TeamScorePackage>([](auto& p) {
                       p.score = 7;
                       p.kills = 3;
                       p.deaths = 2;
                       p.team = 1;
                   }),
                   cat({word(7), word(2), word(3), word(1)})},
        GoldenCase{"PlayerScoreFiveWords", made<PlayerScorePackage>([](auto& p) {
                       p.playerHandle = 9;
                       p.score = 4;
                       p.kills = 3;
                       p.deaths = 1;
                   }),
                   cat({word(9), word(4), word(1), word(3), word(0xFFFFFFFF)})},
        GoldenCase{"RadarFlagThenRange",
                   made<RadarPackage>([](auto& p) {
                       p.enabled = 1;
                       p.range = 25000.0f;
                   }),
                   {0x01, 0x00, 0x50, 0xc3, 0x46}},
        GoldenCase{"FreeForAllMapIsTwelveBytes", made<CurrentMapPackage>([](auto& p) {
                       p.mapName = "desert";
                       p.setTeamName(0, "never sent");
                   }),
                   cat({text("desert"), {0, 0}, word(0)})},
        GoldenCase{"TeamMapCarriesTeamCountNames", made<CurrentMapPackage>([](auto& p) {
                       p.mapName = "m";
                       p.teamPlay = 1;
                       p.teamCount = 2;
                       p.setTeamName(0, "Red");
                       p.setTeamName(1, "Blue");
                       p.setTeamName(2, "Green");
                   }),
                   cat({text("m"), {0, 1}, word(2), text("Red"), {0}, text("Blue"), {0}})},
        GoldenCase{"DefaultAddCarControllerIs24Bytes", made<AddCarController>(),
                   cat({word(0), Bytes(8, 0), Bytes(8, 0), word(0xFFFFFFFF)})},
        GoldenCase{"AddCarControllerPairsXAndZ", made<AddCarController>([](auto& p) {
                       p.playerHandle = 3;
                       p.car = "buggy";
                       p.weapons[5] = "mine";
                       p.x = 1.0f;
                       p.z = 25000.0f;
                       p.team = 2;
                   }),
                   cat({word(3),
                        text("buggy"),
                        {0, 0, 0, 0, 0, 0, 0},
                        text("mine"),
                        {0},
                        word(0x3f800000),
                        word(0x46c35000),
                        word(2)})},
        GoldenCase{"ChangeableCommandTwoIsFiveBytes",
                   made<ChangeableInfoPackage>([](auto& p) {
                       p.command = 2;
                       p.changeableName = "not sent";
                       p.changeableHandle = 0x01020304;
                   }),
                   {2, 4, 3, 2, 1}},
        GoldenCase{"ChangeableAnnounceCarriesName", made<ChangeableInfoPackage>([](auto& p) {
                       p.command = 5;
                       p.changeableName = "gate";
                       p.changeableHandle = 7;
                   }),
                   cat({{5}, text("gate"), {0}, word(7)})},
        GoldenCase{"PickUpStateHandleThenThirteenFloats", made<PickUpStatePackage>(),
                   cat({word(0xFFFFFFFF), Bytes(52, 0)})},
        GoldenCase{"CarConfigSevenStrings", made<CarConfigPackage>([](auto& p) {
                       p.car = "tank";
                       p.weapons[4] = "x";
                   }),
                   cat({text("tank"), {0, 0, 0, 0, 0, 0}, text("x"), {0}})},
        GoldenCase{"ReadyToPlayOneByte", made<ReadyToPlay>([](auto& p) { p.ready = 1; }), {1}},
        GoldenCase{"JoinTeamSignedWord", made<JoinTeamPackage>([](auto& p) { p.team = -1; }), word(0xFFFFFFFF)},
        GoldenCase{"MapCompleteNameThenReason", made<MapCompletePackage>([](auto& p) {
                       p.nextMap = "ab";
                       p.reason = 3;
                   }),
                   cat({text("ab"), {0}, word(3)})},
        GoldenCase{"YouAreHandle", made<YouAre>([](auto& p) { p.playerHandle = 0x55; }), word(0x55)},
        GoldenCase{"RequestArchiveName", made<RequestArchivePackage>([](auto& p) { p.archiveName = "a.zml"; }),
                   cat({text("a.zml"), {0}})},
        GoldenCase{"ArchiveNameFoundCountBytes", made<ArchivePackage>([](auto& p) {
                       p.archiveName = "f";
                       p.found = 1;
                       const uint8_t data[3] = {9, 8, 7};
                       p.data.assign(data, 3);
                   }),
                   cat({text("f"), {0, 1}, word(3), {9, 8, 7}})},
        GoldenCase{"MissingArchiveHasNoBytes", made<ArchivePackage>([](auto& p) { p.archiveName = "gone"; }),
                   cat({text("gone"), {0, 0}, word(0)})},
        GoldenCase{"InputStateTwentyBytes", made<InteractiveInputState>([](auto& p) { p.values[4] = 1; }),
                   cat({Bytes(16, 0), word(1)})}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

TEST(TextMessage, ReceivedTextHasOnlyLowerCaseLettersRaised)
{
    struct {
        std::string sent, received;
    } cases[] = {{"Hello, World 42! zz_{}", "HELLO, WORLD 42! ZZ_{}"}, {"", ""}, {"\xe4\xfc ok", "\xe4\xfc OK"}};
    for (const auto& c : cases) {
        TextMessage out;
        out.text = c.sent;
        EXPECT_EQ(bodyOf(out), cat({text(c.sent), {0}}));  // written unchanged
        TextMessage in;
        readInto(in, bodyOf(out));
        EXPECT_EQ(in.text, c.received);
    }
}

TEST(TextMessage, ReceivedTextIsCutToItsLimitSoAMegabyteLineCannotStallTheChat)
{
    for (const std::size_t length : {TextMessage::kMaxReceivedLength, TextMessage::kMaxReceivedLength + 1,
                                     std::size_t(1) << 20}) {
        TextMessage out;
        out.text.assign(length, 'q');
        EXPECT_EQ(bodyOf(out).size(), length + 1) << length;  // the sender's text travels whole
        TextMessage in;
        readInto(in, bodyOf(out));
        EXPECT_EQ(in.text, std::string(std::min(length, TextMessage::kMaxReceivedLength), 'Q')) << length;
    }
}

TEST(AbsoluteCarState, BodyIsAlways101BytesAndAllOrNothing)
{
    AbsoluteCarState state;
    double values[22];
    for (int i = 0; i < 22; ++i) values[i] = 0.1 * (i + 1);
    state.setState(values);
    state.aimPoint[1] = 4.0f;
    state.setControls(true, false, 3);
    const Bytes body = bodyOf(state);
    ASSERT_EQ(body.size(), 101u);
    EXPECT_EQ(body[100], 0x19);

    AbsoluteCarState full;
    readInto(full, body);
    double back[22];
    full.getState(back);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(back[i], static_cast<double>(static_cast<float>(values[i]))) << i;
    EXPECT_EQ(full.aimPoint[1], 4.0f);
    EXPECT_TRUE(full.primaryFire());
    EXPECT_FALSE(full.secondaryFire());
    EXPECT_EQ(full.secondarySlot(), 3);
    EXPECT_TRUE(full.secondarySlotValid());

    AbsoluteCarState cut;
    readInto(cut, Bytes(body.begin(), body.end() - 1));
    EXPECT_EQ(bodyOf(cut), Bytes(101, 0));
}

TEST(AbsoluteCarState, SlotIsTheUnsignedByteShiftedRightByThree)
{
    struct {
        uint8_t controls;
        int slot;
        bool valid;
    } cases[] = {{0x19, 3, true}, {0x20, 4, true}, {0x28, 5, false}, {0xff, 31, false}, {0x07, 0, true}};
    for (const auto& c : cases) {
        AbsoluteCarState state;
        state.controls = c.controls;
        EXPECT_EQ(state.secondarySlot(), c.slot) << int(c.controls);
        EXPECT_EQ(state.secondarySlotValid(), c.valid) << int(c.controls);
    }
}

TEST(CurrentMapPackage, TeamNameIndexesOutsideSixAreIgnored)
{
    CurrentMapPackage map;
    map.setTeamName(6, "x");
    map.setTeamName(-1, "x");
    map.setTeamName(5, "last");
    EXPECT_EQ(map.teamName(6), "");
    EXPECT_EQ(map.teamName(-1), "");
    EXPECT_EQ(map.teamName(5), "last");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(map.teamName(i), "");
}

TEST(CurrentMapPackage, HugeTeamCountStoresSixNamesAndStopsAtEndOfData)
{
    Bytes body = cat({text("m"), {0, 1}, word(0x7FFFFFFF)});
    for (int i = 0; i < 8; ++i) body = cat({body, text("T" + std::to_string(i)), {0}});
    CurrentMapPackage map;
    readInto(map, body);
    EXPECT_EQ(map.teamCount, 0x7FFFFFFF);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map.teamName(i), "T" + std::to_string(i));
}

TEST(ShortBodies, KeepDefaultsOfUnreadFields)
{
    PlayerScorePackage score;
    readInto(score, cat({word(4), word(9)}));
    EXPECT_EQ(score.playerHandle, 4);
    EXPECT_EQ(score.score, 9);
    EXPECT_EQ(score.deaths, 0);
    EXPECT_EQ(score.kills, 0);
    EXPECT_EQ(score.team, -1);

    AddCarController car;
    readInto(car, cat({word(1), text("c"), {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0x80}}));  // x and z cut
    EXPECT_EQ(car.car, "c");
    EXPECT_EQ(car.x, 0.0f);
    EXPECT_EQ(car.team, -1);

    ChangeableInfoPackage changeable;
    changeable.changeableHandle = 77;
    readInto(changeable, {});
    EXPECT_EQ(changeable.command, 0);
    EXPECT_EQ(changeable.changeableHandle, 77u);
}

TEST(ArchivePackage, ByteCountBeyondDataCarriesNoData)
{
    struct {
        const char* name;
        Bytes body;
        uint32_t dataSize;
    } cases[] = {
        {"whole", cat({text("a"), {0, 1}, word(2), {5, 6}}), 2},
        {"count beyond data", cat({text("a"), {0, 1}, word(3), {5, 6}}), 0},
        {"huge count", cat({text("a"), {0, 1}, word(0xFFFFFFFF), {5, 6}}), 0},
        {"count missing", cat({text("a"), {0, 1}, {3, 0}}), 0},
    };
    for (const auto& c : cases) {
        ArchivePackage archive;
        const uint8_t old[1] = {1};
        archive.data.assign(old, 1);
        readInto(archive, c.body);
        EXPECT_EQ(archive.data.size(), c.dataSize) << c.name;
        EXPECT_EQ(archive.archiveName, "a") << c.name;
    }
}

}  // namespace
