#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/io/archive.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

using corvane_test::fixed_archive;
using corvane_test::growable_archive;
using corvane_test::MemoryDataStore;

// Runs `action` and answers the what() of the std::range_error it throws ("" when none).
template <class Action>
std::string range_error_of(Action action)
{
    try {
        action();
    } catch (const std::range_error& error) {
        return error.what();
    }
    return "";
}

TEST(Archive, SetPositionByModeWithinAFixedArchive)
{
    const struct {
        std::uint32_t start, offset;
        int mode;
        std::uint32_t expected;
    } cases[] = {
        {40, 0, Archive::kFromEnd, 100},    {40, 30, Archive::kFromEnd, 70},
        {40, 100, Archive::kAbsolute, 100}, {40, 7, 9, 7},
        {40, 10, Archive::kRelative, 50},   {40, 0u - 15u, Archive::kRelative, 25},
    };
    for (const auto& c : cases) {
        Archive archive = fixed_archive("N", std::string(100, 'x'));
        archive.set_position(c.start);
        archive.set_position(c.offset, c.mode);
        EXPECT_EQ(archive.position(), c.expected) << c.start << " " << c.offset << " mode " << c.mode;
    }
}

TEST(Archive, SeekPastTheEndKeepsThePositionOfAFixedArchiveAndGrowsAGrowableOne)
{
    Archive fixed = fixed_archive("N", std::string(100, 'x'));
    fixed.set_position(60);
    EXPECT_EQ(range_error_of([&] { fixed.set_position(101); }),
              "Archive::set_position() Attempt to seek past end of archive 'N'");
    EXPECT_EQ(range_error_of([&] { fixed.set_position(41, Archive::kRelative); }),
              "Archive::set_position() Attempt to seek past end of archive 'N'");
    EXPECT_EQ(fixed.position(), 60u);
    EXPECT_EQ(fixed.size(), 100u);

    Archive growable = growable_archive("G", std::make_shared<std::string>(std::string(100, 'x')));
    growable.set_position(101);
    EXPECT_EQ(growable.position(), 101u);
    EXPECT_EQ(growable.size(), 101u);
}

TEST(Archive, ReadsAndWritesStopAtTheEndOfAFixedArchive)
{
    auto bytes = std::make_shared<std::string>(std::string(100, 'x'));
    Archive fixed = fixed_archive("N", bytes);
    fixed.set_position(98);
    char buffer[10] = {};
    EXPECT_EQ(range_error_of([&] { fixed.checked_read(buffer, 4); }),
              "Archive::checked_read() Attempt to read past end of archive 'N'");
    EXPECT_EQ(range_error_of([&] { fixed.checked_write("abcd", 4); }),
              "Archive::checked_write() Attempt to write past end of archive 'N'");
    EXPECT_EQ(fixed.position(), 98u);
    EXPECT_EQ(*bytes, std::string(100, 'x'));
    EXPECT_EQ(fixed.checked_read(buffer, 2), 2u);
    EXPECT_EQ(fixed.position(), 100u);

    auto written = std::make_shared<std::string>();
    Archive growable = growable_archive("G", written);
    growable.checked_write("0123456789", 10);
    EXPECT_EQ(growable.size(), 10u);
    EXPECT_EQ(growable.position(), 10u);
    EXPECT_EQ(*written, "0123456789");
}

TEST(Archive, AShortWriteThrowsInsteadOfReportingSuccess)
{
    auto bytes = std::make_shared<std::string>();
    auto store = std::make_unique<MemoryDataStore>(bytes);
    store->capacity = 6;  // a full disk after six bytes
    Archive archive("full", std::move(store), 0, 0, true);
    archive.checked_write("abcd", 4);
    try {
        archive.checked_write("efgh", 4);
        FAIL() << "no error for a short write";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Archive::checked_write() Could not write to archive 'full'");
    }
    EXPECT_EQ(archive.position(), 6u);  // stands after what did reach the store
    EXPECT_EQ(*bytes, "abcdef");
}

TEST(Archive, WindowsMustFitInAFixedParent)
{
    Archive fixed = fixed_archive("N", std::string(30, 'x'));
    Archive growable = growable_archive("G", std::make_shared<std::string>());
    const struct {
        const Archive* parent;
        std::uint32_t offset, size;
        bool growable, accepted;
    } cases[] = {
        {&fixed, 10, 20, false, true},
        {&fixed, 11, 20, false, false},
        {&fixed, 0, 30, false, true},
        {&fixed, 0, 0, true, false},
        {&fixed, 0xFFFFFFF0u, 0x20, false, false},  // would wrap around in 32 bits
        {&growable, 1000, 5000, true, true},
        {&growable, 7, 0, false, true},
    };
    for (const auto& c : cases) {
        const std::string error = range_error_of([&] { Archive window(*c.parent, c.offset, c.size, c.growable); });
        EXPECT_EQ(error, c.accepted ? "" : "Attempt to grow archive beyond limits")
            << c.parent->name() << " " << c.offset << "+" << c.size;
    }
}

TEST(Archive, AWindowReadsItsPartOfTheSharedStoreAndOutlivesItsParent)
{
    auto parent = std::make_unique<Archive>(fixed_archive("model", std::string("headerBODYtrailer")));
    Archive window(*parent, 6, 4, false);
    parent.reset();
    EXPECT_EQ(window.name(), "model");
    char body[4];
    EXPECT_EQ(window.checked_read(body, 4), 4u);
    EXPECT_EQ(std::string(body, 4), "BODY");
    EXPECT_THROW(window.checked_read(body, 1), std::range_error);
}

TEST(Archive, ReadStringStopsPastItsNul)
{
    const std::string long_text(700, 's');
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
        std::uint32_t position;
    } cases[] = {
        {"short", std::string("abc\0de", 6), "abc", 4},
        {"across the 512-byte chunk", long_text + std::string(1, '\0') + "next", long_text, 701},
        {"no NUL before the end", "abcdef", "abcdef", 6},
        {"empty", std::string(1, '\0'), "", 1},
        {"at the end", "", "", 0},
    };
    for (const auto& c : cases) {
        Archive archive = fixed_archive("N", c.bytes);
        std::string out = "stale";
        archive.read_string(out);
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_EQ(archive.position(), c.position) << c.what;
    }
}

TEST(Archive, ReadLineDropsOnlyTheCarriageReturnOfALineEnd)
{
    const std::string long_line(600, 'l');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "ab\r\ncd", {"ab", "cd", ""}},
        {"LF only loses nothing", "import Math;\nx\n", {"import Math;", "x", ""}},
        {"600 bytes then CR LF", long_line + "\r\nz", {long_line, "z"}},
        {"a bare line feed", "\n\r\n", {"", "", ""}},
        {"a CR inside the line stays", "a\rb\r\n", {"a\rb", ""}},
        {"a NUL ends a line and keeps its CR", std::string("ab\r\0cd", 6), {"ab\r", "cd"}},
    };
    for (const auto& c : cases) {
        Archive archive = fixed_archive("N", c.bytes);
        for (const std::string& expected : c.lines) {
            std::string line;
            archive.read_line(line);
            EXPECT_EQ(line, expected) << c.what;
        }
        EXPECT_EQ(archive.position(), archive.size()) << c.what;
    }
}

TEST(Archive, StringAndLineReadsStayInsideTheWindow)
{
    Archive parent = fixed_archive("db", std::string("nameWITHOUTnul\0next record\n", 27));
    Archive window(parent, 0, 4, false);
    std::string out;
    window.read_string(out);
    EXPECT_EQ(out, "name");
    EXPECT_EQ(window.position(), 4u);

    Archive line_window(parent, 4, 7, false);
    line_window.read_line(out);
    EXPECT_EQ(out, "WITHOUT");
    EXPECT_EQ(line_window.position(), 7u);
}

TEST(Archive, ReadsCountedVectorsAndRefusesCountsBeyondTheData)
{
    const auto archive_of = [](std::uint32_t count, std::string elements) {
        std::string bytes(reinterpret_cast<const char*>(&count), 4);
        return fixed_archive("v", bytes + elements);
    };
    std::vector<std::uint16_t> values = {9};
    Archive empty = archive_of(0, "tail");
    empty.read(values);
    EXPECT_TRUE(values.empty());

    Archive two = archive_of(2, std::string("\x01\x00\x02\x01", 4));
    two.read(values);
    EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 0x102}));
    EXPECT_EQ(two.position(), 8u);

    for (std::uint32_t count : {3u, 0x80000000u, 0xFFFFFFFFu}) {
        Archive too_many = archive_of(count, std::string(4, '\0'));
        EXPECT_EQ(range_error_of([&] { too_many.read(values); }), "Archive::read(std::vector<T>*) Invalid vector size")
            << count;
    }
    Archive no_count = fixed_archive("v", "ab");
    EXPECT_THROW(no_count.read(values), std::range_error);
}

}  // namespace
}  // namespace qrn
