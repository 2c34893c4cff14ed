#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "engine/io/archive.h"

namespace {

net::netBuffer bufferOf(std::vector<uint8_t> bytes)
{
    net::netBuffer buffer(0);
    buffer.assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

TEST(ArchiveStore, ReadsAreCutAtTheSize)
{
    std::vector<uint8_t> bytes(50);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    ArchivePackage::ndbds store(bufferOf(bytes));
    uint8_t out[100] = {};
    struct {
        uint32_t offset, count, expected;
    } cases[] = {{50, 1, 0}, {40, 100, 10}, {0, 50, 50}, {60, 4, 0}, {0xFFFFFFFF, 4, 0}};
    for (const auto& c : cases) EXPECT_EQ(store.read(c.offset, out, c.count), c.expected) << c.offset;
    EXPECT_EQ(store.read(40, out, 100), 10u);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[9], 49);
}

TEST(ArchiveStore, WritePastTheEndFillsTheGapWithZeros)
{
    ArchivePackage::ndbds store(bufferOf({1, 2}));
    const uint8_t tail[2] = {8, 9};
    EXPECT_EQ(store.write(6, tail, 2), 2u);
    EXPECT_EQ(store.size(), 8u);
    uint8_t out[8];
    ASSERT_EQ(store.read(0, out, 8), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 8, 9}));
    // Inside the bytes: overwritten in place, size kept.
    EXPECT_EQ(store.write(0, tail, 1), 1u);
    EXPECT_EQ(store.size(), 8u);
    // An end beyond 32 bits writes nothing.
    EXPECT_EQ(store.write(0xFFFFFFFF, tail, 2), 0u);
    EXPECT_EQ(store.size(), 8u);
}

TEST(ArchivePackage, OpenedArchivesAreIndependentCopies)
{
    ArchivePackage package;
    package.archiveName = "cars.zml";
    const uint8_t data[4] = {'a', 'b', 'c', 0};
    package.data.assign(data, 4);
    std::unique_ptr<qrn::Archive> first = package.openArchive();
    std::unique_ptr<qrn::Archive> second = package.openArchive();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "cars.zml");
    EXPECT_EQ(first->size(), 4u);
    first->checked_write("x", 1);
    std::string text;
    second->read_string(text);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(package.data.data()[0], 'a');
}

TEST(ArchivePackage, SetDataTakesTheWholeArchiveFromItsStart)
{
    ArchivePackage source;
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    source.data.assign(data, 5);
    std::unique_ptr<qrn::Archive> archive = source.openArchive();
    archive->set_position(3);
    ArchivePackage copy;
    copy.setData(*archive);
    ASSERT_EQ(copy.data.size(), 5u);
    EXPECT_EQ(std::memcmp(copy.data.data(), data, 5), 0);

    ArchivePackage empty;
    std::unique_ptr<qrn::Archive> none = empty.openArchive();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->size(), 0u);
    copy.setData(*none);
    EXPECT_EQ(copy.data.size(), 0u);
}

}  // namespace
