#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/net/netBuffer.h"

namespace {

using net::netBuffer;

std::vector<uint8_t> bytesOf(const netBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// Field writes grow only when the free room is not strictly larger than the
// field, and growth doubles unless the request is larger than the capacity.
struct GrowthCase {
    const char* name;
    uint32_t initialCapacity;
    uint32_t prefill;  // bytes written before the checked field
    uint32_t field;
    uint32_t expectedCapacity;
};

class BufferGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(BufferGrowth, FieldWriteGrowsToExpectedCapacity)
{
    const GrowthCase& c = GetParam();
    netBuffer buffer(c.initialCapacity);
    const std::vector<uint8_t> pre(c.prefill, 0xAB), field(c.field, 0xCD);
    if (c.prefill) {
        ASSERT_TRUE(buffer.writeField(pre.data(), c.prefill));
    }
    ASSERT_TRUE(buffer.writeField(field.data(), c.field));
    EXPECT_EQ(buffer.capacity(), c.expectedCapacity);
    EXPECT_EQ(buffer.size(), c.prefill + c.field);
    EXPECT_EQ(buffer.cursor(), c.prefill + c.field);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferGrowth,
                         testing::Values(GrowthCase{"EmptyReservesExactly", 0, 0, 4, 4},
                                         GrowthCase{"FullBufferDoubles", 0, 4, 4, 8},
                                         GrowthCase{"RoomEqualToFieldGrows", 8, 4, 4, 16},
                                         GrowthCase{"RoomLargerThanFieldKeeps", 8, 3, 4, 8},
                                         GrowthCase{"LargeFieldAddsItsSize", 8, 7, 100, 108},
                                         GrowthCase{"OneByteOnEight", 8, 7, 1, 16}),
                         [](const testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

TEST(Buffer, ReserveAddsTheLargerOfCapacityAndRequest)
{
    netBuffer a(8), b(8), c;
    ASSERT_TRUE(a.reserve(100));
    ASSERT_TRUE(b.reserve(3));
    ASSERT_TRUE(c.reserve(0));
    EXPECT_EQ(a.capacity(), 108u);
    EXPECT_EQ(b.capacity(), 16u);
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(c.data(), nullptr);
}

TEST(Buffer, GrowthKeepsContentsAndZeroesNewBytes)
{
    netBuffer buffer(8);
    ASSERT_TRUE(buffer.write(uint32_t{0x11223344}));
    ASSERT_TRUE(buffer.reserve(12));
    ASSERT_EQ(buffer.capacity(), 20u);
    uint32_t first = 0;
    std::memcpy(&first, buffer.data(), 4);
    EXPECT_EQ(first, 0x11223344u);
    for (uint32_t i = 4; i < 20; ++i) EXPECT_EQ(buffer.data()[i], 0) << i;
}

TEST(Buffer, AssignRefusesNullAndEmptyAndKeepsContents)
{
    netBuffer buffer;
    const uint8_t source[3] = {1, 2, 3};
    ASSERT_TRUE(buffer.assign(source, 3));
    struct {
        const void* source;
        uint32_t length;
    } refused[] = {{nullptr, 5}, {source, 0}, {nullptr, 0}};
    for (const auto& r : refused) {
        EXPECT_FALSE(buffer.assign(r.source, r.length));
        EXPECT_EQ(bytesOf(buffer), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(buffer.capacity(), 3u);
        EXPECT_EQ(buffer.cursor(), 3u);
    }
}

TEST(Buffer, AssignLeavesCursorAtEndSoHeaderReadsNeedSeek)
{
    const uint32_t words[3] = {0x50B13D8B, 7, 9};
    netBuffer buffer;
    ASSERT_TRUE(buffer.assign(words, 12));
    EXPECT_EQ(buffer.capacity(), 12u);
    uint32_t type = 0xDEAD;
    EXPECT_FALSE(buffer.read(type));
    EXPECT_EQ(type, 0xDEADu);
    ASSERT_TRUE(buffer.seek(0));
    ASSERT_TRUE(buffer.read(type));
    EXPECT_EQ(type, 0x50B13D8Bu);
}

TEST(Buffer, SeekRefusedWithoutStorageOrAtCapacity)
{
    netBuffer empty;
    EXPECT_FALSE(empty.seek(0));
    netBuffer buffer(8);
    EXPECT_TRUE(buffer.seek(7));
    EXPECT_EQ(buffer.cursor(), 7u);
    EXPECT_FALSE(buffer.seek(8));
    EXPECT_EQ(buffer.cursor(), 7u);
}

// A locally built buffer has capacity beyond its size: reads must stop at
// the bytes actually written, never return the unwritten tail.
TEST(Buffer, ReadsStopAtWrittenSizeNotCapacity)
{
    netBuffer buffer(64);
    ASSERT_TRUE(buffer.write(uint32_t{5}));
    ASSERT_TRUE(buffer.seek(0));
    uint32_t a = 0, b = 77;
    EXPECT_TRUE(buffer.read(a));
    EXPECT_FALSE(buffer.read(b));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 77u);
    EXPECT_EQ(buffer.cursor(), 4u);
}

TEST(Buffer, ShortReadKeepsFieldAndCursor)
{
    const uint8_t three[3] = {1, 2, 3};
    netBuffer buffer;
    ASSERT_TRUE(buffer.assign(three, 3));
    ASSERT_TRUE(buffer.seek(0));
    float f = 2.5f;
    EXPECT_FALSE(buffer.read(f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(buffer.cursor(), 0u);
    uint8_t byte = 0;
    EXPECT_TRUE(buffer.read(byte));
    EXPECT_EQ(byte, 1);
}

TEST(Buffer, ValuesAreRawLittleEndian)
{
    netBuffer buffer;
    buffer.write(uint32_t{0x04030201});
    buffer.write(int32_t{-2});
    buffer.write(25000.0f);
    buffer.write(uint8_t{0x7F});
    EXPECT_EQ(bytesOf(buffer),
              (std::vector<uint8_t>{1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x50, 0xC3, 0x46, 0x7F}));
}

struct StringCase {
    const char* name;
    std::vector<uint8_t> wire;
    std::string expected;
    uint32_t cursorAfter;
};

class BufferStringRead : public testing::TestWithParam<StringCase> {};

TEST_P(BufferStringRead, ReadsUpToNulOrEnd)
{
    const StringCase& c = GetParam();
    netBuffer buffer;
    ASSERT_TRUE(buffer.assign(c.wire.data(), static_cast<uint32_t>(c.wire.size())));
    ASSERT_TRUE(buffer.seek(0));
    std::string text = "old";
    EXPECT_TRUE(buffer.readString(text));
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(buffer.cursor(), c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferStringRead,
                         testing::Values(StringCase{"EmptyIsOneByte", {0, 'x'}, "", 1},
                                         StringCase{"StopsAtFirstNul", {'a', 'b', 0, 'c', 0}, "ab", 3},
                                         StringCase{"UnterminatedEndsAtData", {'a', 'b', 'c'}, "abc", 3}),
                         [](const testing::TestParamInfo<StringCase>& info) { return info.param.name; });

TEST(Buffer, StringWritesBytesAndOneNul)
{
    netBuffer buffer;
    ASSERT_TRUE(buffer.writeString(""));
    ASSERT_TRUE(buffer.writeString("Cornholio"));
    const std::string expected("\0Cornholio\0", 11);
    EXPECT_EQ(bytesOf(buffer), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST(Buffer, StringReadAtEndFailsAndKeepsText)
{
    netBuffer buffer;
    buffer.writeString("ab");
    std::string text = "keep";
    EXPECT_FALSE(buffer.readString(text));
    EXPECT_EQ(text, "keep");
}

TEST(Buffer, SetSizeZeroesNewBytesAndRewinds)
{
    netBuffer buffer;
    buffer.write(uint32_t{0xFFFFFFFF});
    buffer.setSize(12);
    EXPECT_EQ(buffer.size(), 12u);
    EXPECT_EQ(buffer.cursor(), 0u);
    EXPECT_GE(buffer.capacity(), 12u);
    EXPECT_EQ(bytesOf(buffer), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Buffer, ResetRewindsAndKeepsSize)
{
    netBuffer buffer;
    buffer.write(uint32_t{1});
    buffer.reset(32);
    EXPECT_EQ(buffer.cursor(), 0u);
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_GE(buffer.capacity(), 32u);
}

TEST(Buffer, ReleaseFreesEverything)
{
    netBuffer buffer(16);
    buffer.write(uint32_t{1});
    buffer.release();
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.cursor(), 0u);
}

TEST(Buffer, WriteWordReservesFourWhenFewerThanFiveFree)
{
    netBuffer buffer(8);
    ASSERT_TRUE(buffer.writeWord(1));  // 8 free: no growth
    EXPECT_EQ(buffer.capacity(), 8u);
    ASSERT_TRUE(buffer.writeWord(2));  // 4 free: grows to 16
    EXPECT_EQ(buffer.capacity(), 16u);
    EXPECT_EQ(buffer.size(), 8u);
}

TEST(Buffer, CopyIsIndependent)
{
    netBuffer a;
    a.write(uint32_t{1});
    netBuffer b(a);
    b.write(uint32_t{2});
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.size(), 8u);
    EXPECT_NE(a.data(), b.data());
}

TEST(Buffer, GrowthBeyondThirtyTwoBitsIsRefused)
{
    netBuffer buffer(8);
    EXPECT_FALSE(buffer.reserve(0xFFFFFFFFu));
    EXPECT_EQ(buffer.capacity(), 8u);
}

}  // namespace
