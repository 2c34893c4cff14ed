#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "updater/package.h"

namespace updater {
namespace {

using test::get_u32;
using test::PackageWriter;
using test::put_u32;

constexpr std::size_t kTableOffsetField = 20;

class PackageFormat : public ::testing::Test {
protected:
    Package open(const std::string& bytes)
    {
        test::write_file(file_, bytes);
        return Package::open_file(file_);
    }
    PackageError::Kind failure(const std::string& bytes)
    {
        try {
            open(bytes);
        } catch (const PackageError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "the package opened";
        return PackageError::Kind::invalid;
    }
    PackageError::Kind unpack_failure(const std::string& bytes)
    {
        const Package package = open(bytes);
        try {
            package.contents(package.entries().at(0));
        } catch (const PackageError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "the entry unpacked";
        return PackageError::Kind::invalid;
    }

    corvane_test::TempFolder folder_;
    std::filesystem::path file_ = folder_ / "update.pak";
};

PackageWriter sample()
{
    PackageWriter writer;
    writer
        .add(":RegistryKeys",
             test::registry_keys_text("Software\\Pelk\\Corvane", "ProgramPath", "ProgramName", "PatchLevel", 3))
        .add("Corvane", std::string(100000, 'x') + "end", true)
        .add("data\\readme.txt", "stored text");
    return writer;
}

TEST_F(PackageFormat, ReadsStoredAndPackedEntriesUnderEveryTableStorageCode)
{
    // Only the two low bits of the storage code count: 0 and 3 stored, 2 zlib.
    for (const std::uint32_t code : {0u, 3u, 7u, 2u, 6u}) {
        const Package package = open(sample().table_storage(code).bytes());
        ASSERT_EQ(package.entries().size(), 3u) << code;
        EXPECT_EQ(package.entries()[1].name, "Corvane");
        EXPECT_TRUE(package.entries()[1].compressed());
        EXPECT_EQ(package.contents(package.entries()[1]), std::string(100000, 'x') + "end") << code;
        EXPECT_EQ(package.contents(package.entries()[2]), "stored text") << code;
    }
}

TEST_F(PackageFormat, AMagicDifferingInAnyOfItsSixteenBytesIsInvalid)
{
    const std::string good = sample().bytes();
    for (std::size_t i = 0; i < kPackageMagic.size(); ++i) {
        std::string bytes = good;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x20);
        EXPECT_EQ(failure(bytes), PackageError::Kind::invalid) << "byte " << i;
    }
}

TEST_F(PackageFormat, HeadersThatSayNoPackageAreInvalid)
{
    const std::string good = sample().bytes();
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"no entries", 16, 0},
        {"no table offset", 20, 0},
        {"storage code 1", 24, 1},
        {"storage code 5", 24, 5},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        put_u32(bytes, c.offset, c.value);
        EXPECT_EQ(failure(bytes), PackageError::Kind::invalid) << c.what;
    }
    EXPECT_EQ(failure(good.substr(0, 31)), PackageError::Kind::invalid) << "shorter than a header";
    EXPECT_THROW(Package::open_file(folder_ / "missing.pak"), PackageError);
}

TEST_F(PackageFormat, TablesAndEntriesOutsideThePackageAreDamaged)
{
    const std::string good = sample().bytes();
    const std::uint32_t table = get_u32(good, kTableOffsetField);
    const std::size_t second_entry = table + kPackageEntrySize;
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"table offset beyond the end", 20, static_cast<std::uint32_t>(good.size())},
        {"table one entry longer than the file", 16, 4},
        {"entry count whose table size overflows 32 bits", 16, 0x80000000u},
        {"packed data offset beyond the end", second_entry + 32, static_cast<std::uint32_t>(good.size())},
        {"packed size one byte too long", second_entry + 44, get_u32(good, second_entry + 44) + 1000000},
        {"data offset whose end wraps in 32 bits", second_entry + 32, 0xFFFFFFF0u},
        {"stored size beyond the end", table + 2 * kPackageEntrySize + 36, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        put_u32(bytes, c.offset, c.value);
        EXPECT_EQ(failure(bytes), PackageError::Kind::damaged) << c.what;
    }

    std::string unterminated_name = good;
    unterminated_name.replace(table + kPackageEntrySize, kPackageEntryNameSize, kPackageEntryNameSize, 'n');
    EXPECT_EQ(failure(unterminated_name), PackageError::Kind::damaged) << "a name filling all 32 bytes";
}

TEST_F(PackageFormat, APackedTableMustInflateToExactlyTheEntryCount)
{
    std::string short_table = sample().table_storage(2).bytes();
    put_u32(short_table, 16, 4);  // the stream holds three records
    EXPECT_EQ(failure(short_table), PackageError::Kind::damaged);

    std::string long_table = sample().table_storage(2).bytes();
    put_u32(long_table, 16, 2);
    EXPECT_EQ(failure(long_table), PackageError::Kind::damaged);

    std::string corrupt = sample().table_storage(2).bytes();
    corrupt[get_u32(corrupt, kTableOffsetField) + 5] ^= 0x55;
    EXPECT_EQ(failure(corrupt), PackageError::Kind::damaged);
}

TEST_F(PackageFormat, APackedEntryMustInflateExactlyToItsStatedSize)
{
    const std::string contents = "0123456789abcdef0123456789abcdef";
    const std::string good = PackageWriter().add("x", contents, true).bytes();
    const std::size_t record = get_u32(good, kTableOffsetField);
    const std::uint32_t packed = get_u32(good, record + 44);

    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"stated one byte shorter than the stream", record + 36, 31},
        {"stated one byte longer than the stream", record + 36, 33},
        {"packed size cut before the stream ends", record + 44, packed - 3},
        {"packed size of 0", record + 44, 0},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        put_u32(bytes, c.offset, c.value);
        EXPECT_EQ(unpack_failure(bytes), PackageError::Kind::damaged) << c.what;
    }
    std::string corrupt = good;
    corrupt[kPackageHeaderSize + 4] ^= 0x5A;
    EXPECT_EQ(unpack_failure(corrupt), PackageError::Kind::damaged) << "corrupt stream";

    EXPECT_EQ(open(good).contents(open(good).entries()[0]), contents);
}

TEST_F(PackageFormat, EmptyEntriesReadAsEmptyStoredOrPacked)
{
    const Package package = open(PackageWriter().add("stored", "").add("packed", "", true).bytes());
    EXPECT_EQ(package.contents(package.entries()[0]), "");
    EXPECT_EQ(package.contents(package.entries()[1]), "");
}

TEST_F(PackageFormat, ControlNamesMatchWithoutRegardToCaseAndTheFirstMatchWins)
{
    const Package package = open(PackageWriter()
                                     .add(":registrykeys", "first")
                                     .add(":REGISTRYKEYS", "second")
                                     .add(":Other", "unknown control")
                                     .add("file", "data")
                                     .bytes());
    ASSERT_NE(package.find(":RegistryKeys"), nullptr);
    EXPECT_EQ(package.contents(*package.find(":RegistryKeys")), "first");
    EXPECT_EQ(package.find(":Folders"), nullptr);
    EXPECT_TRUE(package.find(":Other")->is_control());
    EXPECT_FALSE(package.find("file")->is_control());
}

TEST_F(PackageFormat, AnAppendedPackageIsFoundThroughItsTrailer)
{
    const std::string program =
        "\x7F"
        "ELF pretend program";
    const std::string package = sample().bytes();
    std::string trailer(8, '\0');
    put_u32(trailer, 0, static_cast<std::uint32_t>(program.size()));
    trailer.replace(4, 4, "LMTX");
    const std::filesystem::path installer = folder_ / "installer";

    test::write_file(installer, program + package + trailer);
    const Package appended = Package::open_appended(installer);
    EXPECT_EQ(appended.contents(appended.entries()[2]), "stored text");

    const struct {
        const char* what;
        std::string file;
    } invalid_cases[] = {
        {"a plain program", program},
        {"no trailer magic", program + package + trailer.substr(0, 4) + "LMTY"},
        {"payload offset beyond the end", program + package + "\xFF\xFF\xFF\x00LMTX"},
        {"shorter than a trailer", "LMTX"},
    };
    for (const auto& c : invalid_cases) {
        test::write_file(installer, c.file);
        try {
            Package::open_appended(installer);
            ADD_FAILURE() << c.what;
        } catch (const PackageError& error) {
            EXPECT_EQ(error.kind(), PackageError::Kind::invalid) << c.what;
        }
    }
}

TEST_F(PackageFormat, AnAppendedPackageCannotReachIntoItsTrailer)
{
    // The last entry's data ends where the package ends; one byte more would be the trailer's.
    std::string package = PackageWriter().add("file", "abc").bytes();
    const std::size_t record = get_u32(package, kTableOffsetField);
    put_u32(package, record + 32, static_cast<std::uint32_t>(package.size() - 2));
    std::string trailer(8, '\0');
    trailer.replace(4, 4, "LMTX");
    test::write_file(folder_ / "installer", package + trailer);
    try {
        Package::open_appended(folder_ / "installer");
        ADD_FAILURE() << "opened";
    } catch (const PackageError& error) {
        EXPECT_EQ(error.kind(), PackageError::Kind::damaged);
    }
}

}  // namespace
}  // namespace updater
