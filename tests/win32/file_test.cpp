#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/win32/file.h"
#include "platform/win32/replacement_file.h"
#include "tests/support/temp_folder.h"

namespace {

using corvane_test::TempFolder;
using namespace win32;

TEST(CreateFile, OpensAndCreatesByDisposition)
{
    TempFolder folder;
    const std::string existing = folder.write("old.txt", "old data");
    const std::string missing = folder / "new.txt";
    const struct {
        const char* what;
        std::string path;
        DWORD access;
        DWORD disposition;
        bool opens;
        std::uint64_t size_after;
    } cases[] = {
        {"open existing for reading", existing, GENERIC_READ, OPEN_EXISTING, true, 8},
        {"open missing", missing, GENERIC_READ, OPEN_EXISTING, false, 0},
        {"update in place", existing, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true, 8},
        {"create new over existing", existing, GENERIC_WRITE, CREATE_NEW, false, 0},
        {"open always keeps data", existing, GENERIC_WRITE, OPEN_ALWAYS, true, 8},
        {"truncate without write access", existing, GENERIC_READ, TRUNCATE_EXISTING, false, 0},
        {"unknown disposition", existing, GENERIC_READ, 99, false, 0},
        {"a folder is no file", folder.path().string(), GENERIC_READ, OPEN_EXISTING, false, 0},
        {"create always truncates", existing, GENERIC_WRITE, CREATE_ALWAYS, true, 0},
    };
    for (const auto& c : cases) {
        const HANDLE file = create_file(c.path, c.access, FILE_SHARE_READ, c.disposition);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.what;
        EXPECT_EQ(get_file_size(file), c.size_after) << c.what;
        close_handle(file);
    }
}

TEST(CreateFile, ReadsAndWritesAtAbsoluteOffsets)
{
    TempFolder folder;
    const HANDLE file = create_file(folder / "data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write_file_at(file, 4, "tail", 4), 4u);
    EXPECT_EQ(write_file_at(file, 0, "head", 4), 4u);
    EXPECT_EQ(get_file_size(file), 8u);

    char bytes[16] = {};
    EXPECT_EQ(read_file_at(file, 2, bytes, 16), 6u);  // short at the end of the file
    EXPECT_EQ(std::string(bytes, 6), "adtail");
    EXPECT_EQ(read_file_at(file, 100, bytes, 4), 0u);
    close_handle(file);
    EXPECT_EQ(read_file_at(INVALID_HANDLE_VALUE, 0, bytes, 4), 0u);
}

TEST(CreateFile, AFullDiskGivesAShortWriteCount)
{
    const HANDLE full = create_file("/dev/full", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    EXPECT_EQ(write_file_at(full, 0, "data", 4), 0u);
    close_handle(full);
}

TEST(FileFunctions, MakeRemoveAndRenameEntries)
{
    TempFolder folder;
    EXPECT_TRUE(create_directory(folder / "Saves"));
    EXPECT_FALSE(create_directory(folder / "saves"));  // exists already, whatever the case
    EXPECT_FALSE(create_directory(folder / "missing/child"));

    folder.write("Saves/a.txt", "a");
    folder.write("Saves/b.txt", "b");
    EXPECT_FALSE(move_file(folder / "saves/a.txt", folder / "SAVES/B.TXT"));  // target exists
    EXPECT_TRUE(move_file(folder / "saves/a.txt", folder / "saves/a.bak"));
    EXPECT_EQ(folder.entries("Saves"), (std::vector<std::string>{"a.bak", "b.txt"}));

    EXPECT_TRUE(delete_file(folder / "SAVES/A.BAK"));
    EXPECT_FALSE(delete_file(folder / "saves/a.bak"));
    EXPECT_FALSE(delete_file(folder / "saves"));  // not a file
    EXPECT_FALSE(file_exists(folder / "saves/a.bak"));
    EXPECT_TRUE(file_exists(folder / "saves/B.txt"));
}

int rename_failing_with_io_error(const char*, const char*)
{
    errno = EIO;
    return -1;
}

TEST(ReplacementFile, PutsTheNewVersionInPlaceOnlyOnCommit)
{
    TempFolder folder;
    const std::string target = folder.write("Settings.xml", "old");
    ::chmod(target.c_str(), 0640);
    {
        ReplacementFile replacement(folder / "settings.xml");
        ASSERT_TRUE(replacement.is_open());
        EXPECT_EQ(replacement.target(), target);
        EXPECT_EQ(write_file_at(replacement.handle(), 0, "new version", 11), 11u);
        EXPECT_EQ(folder.read("Settings.xml"), "old");  // readers still see the old file
        replacement.commit();
    }
    EXPECT_EQ(folder.read("Settings.xml"), "new version");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Settings.xml"});
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ReplacementFile, LeavesTheOldFileWholeWhenNotCommittedOrTheRenameFails)
{
    TempFolder folder;
    folder.write("bindings.xml", "old");
    {
        ReplacementFile abandoned(folder / "bindings.xml");
        write_file_at(abandoned.handle(), 0, "half", 4);
    }
    EXPECT_EQ(folder.read("bindings.xml"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"bindings.xml"});

    ReplacementFile failing(folder / "bindings.xml", &rename_failing_with_io_error);
    write_file_at(failing.handle(), 0, "whole new", 9);
    EXPECT_THROW(failing.commit(), std::runtime_error);
    EXPECT_FALSE(failing.committed());
    EXPECT_EQ(folder.read("bindings.xml"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"bindings.xml"});
}

TEST(ReplacementFile, CannotBeMadeInAMissingFolder)
{
    TempFolder folder;
    ReplacementFile replacement(folder / "no/such/folder/file.txt");
    EXPECT_FALSE(replacement.is_open());
    EXPECT_THROW(replacement.commit(), std::runtime_error);
}

}  // namespace
