#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "engine/io/file_archive_locator.h"
#include "engine/io/file_data_store.h"
#include "tests/support/temp_folder.h"

namespace qrn {
namespace {

using corvane_test::TempFolder;

std::unique_ptr<Archive> new_file_archive(const std::string& path)
{
    auto store =
        std::make_unique<FileDataStore>(path, win32::CREATE_ALWAYS, win32::GENERIC_WRITE, win32::FILE_SHARE_READ);
    if (!store->is_open()) return nullptr;
    return std::make_unique<Archive>(path, std::move(store), 0, 0, true);
}

TEST(FileDataStore, ANewFileReplacesTheOldOneOnlyWhenWhollyWritten)
{
    TempFolder folder;
    folder.write("Profiles/player.xml", "old profile");

    // Abandoned by an exception half way: the old file stays.
    try {
        auto archive = new_file_archive(folder / "profiles\\PLAYER.xml");
        ASSERT_NE(archive, nullptr);
        archive->checked_write("new pro", 7);
        throw std::runtime_error("the writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(folder.read("Profiles/player.xml"), "old profile");

    // Completed: replaced when the last archive over the store goes.
    {
        auto archive = new_file_archive(folder / "profiles\\PLAYER.xml");
        archive->checked_write("new profile", 11);
        EXPECT_EQ(folder.read("Profiles/player.xml"), "old profile");
    }
    EXPECT_EQ(folder.read("Profiles/player.xml"), "new profile");

    // An explicit commit reports its outcome.
    auto archive = new_file_archive(folder / "profiles\\player.xml");
    archive->checked_write("third", 5);
    archive->commit();
    EXPECT_EQ(folder.read("Profiles/player.xml"), "third");
    EXPECT_EQ(folder.entries("Profiles"), std::vector<std::string>{"player.xml"});
}

TEST(FileDataStore, AWriteToAFullDiskThrows)
{
    auto store = std::make_unique<FileDataStore>("/dev/full", win32::OPEN_EXISTING, win32::GENERIC_WRITE, 0);
    ASSERT_TRUE(store->is_open());
    Archive archive("full", std::move(store), 0, 0, true);
    EXPECT_THROW(archive.checked_write("data", 4), std::runtime_error);
}

TEST(FileDataStore, UpdatesInPlaceAndReportsAMissingFile)
{
    TempFolder folder;
    folder.write("config.xml", "0123456789");
    {
        FileDataStore store(folder / "CONFIG.XML", win32::OPEN_EXISTING, win32::GENERIC_READ | win32::GENERIC_WRITE,
                            win32::FILE_SHARE_READ);
        ASSERT_TRUE(store.is_open());
        EXPECT_EQ(store.size(), 10u);
        EXPECT_EQ(store.write(2, "ab", 2), 2u);
        char bytes[4];
        EXPECT_EQ(store.read(1, bytes, 4), 4u);
        EXPECT_EQ(std::string(bytes, 4), "1ab4");
    }
    EXPECT_EQ(folder.read("config.xml"), "01ab456789");

    FileDataStore missing(folder / "missing.xml", win32::OPEN_EXISTING, win32::GENERIC_READ, win32::FILE_SHARE_READ);
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.handle(), win32::INVALID_HANDLE_VALUE);
}

TEST(FileDataStore, ReadsOfAReadOnlyFileMatchItsBytesWhereverTheyFall)
{
    TempFolder folder;
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    folder.write("big.bin", bytes);
    FileDataStore store(folder / "big.bin", win32::OPEN_EXISTING, win32::GENERIC_READ, win32::FILE_SHARE_READ);
    ASSERT_TRUE(store.is_open());

    const struct {
        std::uint32_t offset, count, expected;
    } reads[] = {
        {0, 10, 10},           {32760, 16, 16},   {5, 3, 3},          // across a block end, then back
        {99990, 500, 10},      {100000, 4, 0},    {200000, 4, 0},     // at and past the end of the file
        {40000, 50000, 50000}, {65530, 600, 600}, {1, 32767, 32767},  // larger than a block, and a whole one
    };
    for (const auto& r : reads) {
        std::string got(r.count, '\0');
        EXPECT_EQ(store.read(r.offset, got.data(), r.count), r.expected) << r.offset;
        got.resize(r.expected);
        EXPECT_EQ(got, bytes.substr(std::min<std::size_t>(r.offset, bytes.size()), r.expected)) << r.offset;
    }
}

TEST(NormalizeName, ReplacesTheLettersAndSignsTheDataFilesDoNotUse)
{
    std::string name = "\xC5k \xC4r\xD6 (x)&y+\xE4\xE5\xF6.tga";
    normalize_name(name);
    EXPECT_EQ(name, "Ak_ArO__x__y_aao.tga");
}

TEST(FileArchiveLocator, KeepsItsFolderEndingInOneBackslash)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"data", "data\\"}, {"data\\d3d\\", "data\\d3d\\"}, {"", ""}};
    for (const auto& c : cases) {
        FileArchiveLocator locator(c.path);
        EXPECT_EQ(locator.folder(), c.folder) << c.path;
        FileArchiveLocator set;
        set.set_folder(c.path);
        EXPECT_EQ(set.folder(), c.folder) << c.path;
    }
    EXPECT_EQ(FileArchiveLocator().folder(), "");
}

class FileArchiveLocatorTest : public ::testing::Test {
protected:
    TempFolder folder_;
    FileArchiveLocator locator_{folder_.path().string()};

    std::string content_of(Archive& archive)
    {
        std::string text(archive.size(), '\0');
        archive.checked_read(text.data(), archive.size());
        return text;
    }
};

TEST_F(FileArchiveLocatorTest, OpensFilesWhateverTheCaseAndSeparators)
{
    folder_.write("Data/Maps/Desert/x.TXT", "desert map");
    auto archive = locator_.open("data\\maps\\desert\\x.txt");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->name(), "data\\maps\\desert\\x.txt");
    EXPECT_EQ(archive->size(), 10u);
    EXPECT_FALSE(archive->growable());
    EXPECT_EQ(content_of(*archive), "desert map");
    EXPECT_THROW(archive->checked_read(nullptr, 1), std::range_error);

    EXPECT_TRUE(locator_.exists("DATA\\MAPS\\desert\\X.txt"));
    EXPECT_TRUE(locator_.exists("data\\maps"));
    EXPECT_FALSE(locator_.exists("data\\maps\\desert\\y.txt"));
    EXPECT_EQ(locator_.open("data\\maps\\desert\\y.txt"), nullptr);
    EXPECT_EQ(locator_.open("data\\maps"), nullptr);  // a folder is no archive
}

TEST_F(FileArchiveLocatorTest, OpensTheNormalisedNameAndExistsLooksForTheNameAsGiven)
{
    folder_.write("Ake_(old).tga", "normalised name");
    folder_.write("Ake__old_.tga", "installed name");
    const std::string name = "\xC5ke (old).tga";
    auto archive = locator_.open(name);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->name(), name);
    EXPECT_EQ(content_of(*archive), "installed name");
    EXPECT_FALSE(locator_.exists(name));
    EXPECT_TRUE(locator_.exists("Ake_(old).tga"));
}

TEST_F(FileArchiveLocatorTest, RefusesNamesThatLeadOutOfItsFolder)
{
    folder_.write("inside/secret.txt", "secret");
    FileArchiveLocator inside(folder_ / "inside");
    for (const char* name : {"..\\inside\\secret.txt", "maps\\..\\..\\x", "a/../../x", "..", "\\etc\\passwd",
                             "/etc/passwd", "c:\\windows\\win.ini", "C:x"}) {
        EXPECT_THROW(inside.open(name), std::runtime_error) << name;
        EXPECT_THROW(inside.exists(name), std::runtime_error) << name;
    }
    // Dots that are not a whole ".." component are ordinary names.
    folder_.write("inside/a..b.txt", "dots");
    EXPECT_NE(inside.open("a..b.txt"), nullptr);
}

TEST(FileArchiveLocatorWorkingFolder, AnEmptyFolderOpensNamesRelativeToTheWorkingFolder)
{
    TempFolder folder;
    folder.write("Data/d3d/render_methods.txt", "methods");
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    auto archive = FileArchiveLocator().open("data\\d3d\\render_methods.txt");
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->size(), 7u);
}

}  // namespace
}  // namespace qrn
