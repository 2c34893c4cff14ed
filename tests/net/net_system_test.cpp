#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "Source/net/netLog.h"
#include "Source/net/netSystem.h"
#include "tests/net/net_support.h"

namespace {

using nettest::NetFixture;
using nettest::WordPackage;

struct FactoryCase {
    uint32_t typeId;
    const char* name;
};

class LibraryFactories : public NetFixture, public testing::WithParamInterface<FactoryCase> {};

TEST_P(LibraryFactories, MakeTheirPackageWithDefaultBaseFields)
{
    const FactoryCase& c = GetParam();
    std::unique_ptr<net::netPackage> package = system.createPackage(c.typeId);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->typeId(), c.typeId);
    EXPECT_EQ(package->name(), c.name);
    EXPECT_EQ(package->targetId, 0u);
    EXPECT_EQ(package->senderId, 0u);
    EXPECT_EQ(package->sendFlags, 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibraryFactories,
    testing::Values(FactoryCase{1, "netCollectionPackage"}, FactoryCase{0x158e7e00, "netEnumHostResponse"},
                    FactoryCase{0x0ec034ce, "netAsynOpComplete"}, FactoryCase{0x425e2522, "netConnectionComplete"},
                    FactoryCase{0x0cdf7922, "netSendComplete"}, FactoryCase{0x12f73639, "netTerminateSession"},
                    FactoryCase{0x299b294b, "netCreatePlayer"}, FactoryCase{0x779c332d, "netDestroyPlayer"},
                    FactoryCase{0x0abf1815, "netClientInfo"}, FactoryCase{0x05026ba2, "netCreateGroup"},
                    FactoryCase{0x4e8763b8, "netDestroyGroup"}, FactoryCase{0x14090739, "netAddPlayerToGroup"},
                    FactoryCase{0x72936b76, "netRemovePlayerFromGroup"}));

TEST_F(NetFixture, DestroyPlayerStartsWithReasonOne)
{
    auto package = system.createPackage(net::kDestroyPlayerTypeId);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(static_cast<net::netDestroyPlayer&>(*package).reason, 1u);
}

TEST_F(NetFixture, FramesAndUnknownIdsHaveNoFactory)
{
    EXPECT_EQ(system.createPackage(0x458f38bc), nullptr);
    EXPECT_EQ(system.createPackage(0x12345678), nullptr);
}

TEST_F(NetFixture, SecondFactoryForPresentTypeIdKeepsTheFirst)
{
    system.registerPackage(WordPackage::kTypeA, &nettest::makeWord<WordPackage::kTypeB>);
    system.registerPackage(1, &nettest::makeWord<WordPackage::kTypeC>);
    EXPECT_EQ(system.createPackage(WordPackage::kTypeA)->typeId(), WordPackage::kTypeA);
    EXPECT_EQ(system.createPackage(1)->name(), "netCollectionPackage");
}

TEST_F(NetFixture, IsTheOneInstanceAndRefusesASecond)
{
    EXPECT_EQ(net::netSystem::instance(), &system);
    EXPECT_THROW(net::netSystem second, std::logic_error);
    EXPECT_EQ(net::netSystem::instance(), &system);
}

TEST(NetSystem, InstanceClearedWhenDestroyed)
{
    {
        net::netSystem system;
    }
    EXPECT_EQ(net::netSystem::instance(), nullptr);
}

TEST_F(NetFixture, HostNameIsSetAndCopied)
{
    EXPECT_EQ(system.hostName(), "");
    system.setHostName("Arena");
    EXPECT_EQ(system.hostName(), "Arena");
    EXPECT_EQ(system.port, 0u);
    EXPECT_EQ(system.maxPlayers, 0u);
}

class NetLogFile : public testing::Test {
protected:
    std::filesystem::path path = nettest::tempPath("netlog", ".txt");
    ~NetLogFile() override { std::filesystem::remove(path); }
    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(NetLogFile, LineFeedsBecomeCrLfAndCarriageReturnsSpaces)
{
    struct {
        const char* text;
        const char* written;
    } cases[] = {{"ends in CR\r", "ends in CR "}, {"one\ntwo", "one\r\ntwo"}, {"\r\n", " \r\n"}, {"", ""}};
    std::string expected;
    net::netLog log(path.string());
    ASSERT_TRUE(log.isOpen());
    for (const auto& c : cases) {
        log.write(c.text);
        expected += c.written;
        EXPECT_EQ(contents(), expected) << "after writing " << c.text;  // each write reaches the file at once
    }
}

TEST_F(NetLogFile, LogWithoutFileIgnoresWrites)
{
    net::netLog log((path / "missing-folder" / "log.txt").string());
    EXPECT_FALSE(log.isOpen());
    log.write("nothing");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(NetLogFile, SystemLogReceivesLibraryLines)
{
    net::netSystem system;
    net::netLogWrite("before");  // no log installed: dropped
    system.setLog(std::make_unique<net::netLog>(path.string()));
    net::netLogWrite("line\n");
    EXPECT_EQ(contents(), "line\r\n");
}

}  // namespace
