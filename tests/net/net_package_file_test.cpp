#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Source/net/netEvents.h"
#include "Source/net/netPackageFile.h"
#include "tests/net/net_support.h"

namespace {

using nettest::NetFixture;
using nettest::WordPackage;
using nettest::words;

class PackageFile : public NetFixture {
protected:
    std::filesystem::path path = nettest::tempPath("netfile", ".net");
    ~PackageFile() override { std::filesystem::remove(path); }
    std::vector<uint8_t> contents() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(PackageFile, TwoRecordedPackagesMakeOneFrame)
{
    net::netPackageFile file(net::netPackageFile::recordMode);
    ASSERT_TRUE(file.open(path.string()));
    WordPackage a(WordPackage::kTypeA, 1, "x");  // body 4 + 2
    WordPackage b(WordPackage::kTypeB, 2);       // body 4 + 1
    b.targetId = 9;
    file.record(a);
    file.record(b);
    file.tick();
    const uint32_t l1 = 8 + 6, l2 = 8 + 5;
    std::vector<uint8_t> expected = words({0x458f38bc, 0, 0, 2, (4 + l1) + (4 + l2), l1, WordPackage::kTypeA, 0, 1});
    expected.insert(expected.end(), {'x', 0});
    const auto second = words({l2, WordPackage::kTypeB, 9, 2});
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back(0);
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(contents().size(), 20u + (4 + l1) + (4 + l2));
}

TEST_F(PackageFile, EmptyTickAppendsTwentyByteFrame)
{
    net::netPackageFile file(net::netPackageFile::recordMode);
    ASSERT_TRUE(file.open(path.string()));
    file.tick();
    file.tick();
    const auto frame = words({0x458f38bc, 0, 0, 0, 0});
    std::vector<uint8_t> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(contents(), expected);
}

TEST_F(PackageFile, ReplayReturnsRecordedPackagesInOrderThenNothing)
{
    {
        net::netPackageFile file(net::netPackageFile::recordMode);
        ASSERT_TRUE(file.open(path.string()));
        for (uint32_t v : {10, 20, 30}) {
            WordPackage p(WordPackage::kTypeC, v);
            p.targetId = v + 1;
            p.senderId = 99;
            file.record(p);
        }
        file.tick();
        file.record(WordPackage(WordPackage::kTypeA, 40));
        file.tick();
    }
    net::netPackageFile file(net::netPackageFile::replayMode);
    ASSERT_TRUE(file.open(path.string()));
    EXPECT_EQ(file.next(), nullptr);
    file.tick();
    for (uint32_t v : {10, 20, 30}) {
        auto package = file.next();
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(static_cast<WordPackage&>(*package).value, v);
        EXPECT_EQ(package->targetId, v + 1);
        EXPECT_EQ(package->senderId, 0u);
    }
    EXPECT_EQ(file.next(), nullptr);
    file.tick();
    auto last = file.next();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<WordPackage&>(*last).value, 40u);
    file.tick();  // end of file
    EXPECT_EQ(file.next(), nullptr);
}

TEST_F(PackageFile, ModesAndOpenFailures)
{
    net::netPackageFile replay(net::netPackageFile::replayMode);
    EXPECT_FALSE(replay.open((path / "missing.net").string()));
    replay.tick();
    EXPECT_EQ(replay.next(), nullptr);
    net::netPackageFile inert(7);
    EXPECT_FALSE(inert.open(path.string()));
    net::netPackageFile recorder(net::netPackageFile::recordMode);
    recorder.record(WordPackage());
    recorder.tick();  // no file: the package stays pending
    EXPECT_EQ(recorder.pendingCount(), 1u);
    EXPECT_EQ(recorder.next(), nullptr);
    replay.record(WordPackage());
    EXPECT_EQ(replay.pendingCount(), 0u);
}

struct DamagedFrame {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> values;  // the WordPackage values replayed after one tick
};

class PackageFileDamage : public PackageFile, public testing::WithParamInterface<DamagedFrame> {};

TEST_P(PackageFileDamage, ReplaysOnlyWholeRecords)
{
    writeFile(GetParam().bytes);
    net::netPackageFile file(net::netPackageFile::replayMode);
    ASSERT_TRUE(file.open(path.string()));
    file.tick();
    std::vector<uint32_t> values;
    while (auto package = file.next()) values.push_back(static_cast<WordPackage&>(*package).value);
    EXPECT_EQ(values, GetParam().values);
}

std::vector<uint8_t> frameOf(uint32_t count, uint32_t bytes, std::vector<uint8_t> records)
{
    std::vector<uint8_t> out = words({0x458f38bc, 0, 0, count, bytes});
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackageFileDamage,
    testing::Values(
        DamagedFrame{"Whole", frameOf(1, 16, words({12, WordPackage::kTypeA, 0, 7})), {7}},
        DamagedFrame{"WrongFrameType", words({0x458f38bd, 0, 0, 1, 16, 12, WordPackage::kTypeA, 0, 7}), {}},
        DamagedFrame{"ShortHeader", words({0x458f38bc, 0, 0}), {}},
        DamagedFrame{"RecordBytesBeyondFile", frameOf(1, 0xFFFFFFF0u, words({12, WordPackage::kTypeA, 0, 7})), {7}},
        DamagedFrame{"RecordLengthBeyondFrame", frameOf(2, 16, words({12, WordPackage::kTypeA, 0, 7, 99})), {7}},
        DamagedFrame{"HugeRecordLength", frameOf(1, 8, words({0xFFFFFFFFu, 1})), {}},
        DamagedFrame{
            "UnknownTypeSkipped", frameOf(2, 28, words({8, 0x0badf00d, 0, 12, WordPackage::kTypeA, 0, 5})), {5}}),
    [](const testing::TestParamInfo<DamagedFrame>& info) { return info.param.name; });

}  // namespace
