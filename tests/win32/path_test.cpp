#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/file.h"
#include "platform/win32/path.h"
#include "tests/support/temp_folder.h"

namespace {

using corvane_test::TempFolder;

class ResolvePath : public ::testing::Test {
protected:
    TempFolder folder_;
    // The folder itself exists exactly as spelled; the names below it are the game's.
    std::string windows_name(const std::string& relative) const { return folder_.path().string() + "/" + relative; }
};

TEST_F(ResolvePath, MatchesEveryComponentWithoutRegardToCase)
{
    folder_.write("Data/Maps/Desert/x.TXT", "sand");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"data\\maps\\desert\\x.txt", "Data/Maps/Desert/x.TXT"},
        {"DATA/MAPS/DESERT/X.TXT", "Data/Maps/Desert/x.TXT"},
        {"Data\\Maps\\Desert\\x.TXT", "Data/Maps/Desert/x.TXT"},
        {"data\\maps\\", "Data/Maps/"},
        // Components that match nothing keep their spelling, so new files land in the found folder.
        {"data\\MAPS\\New.txt", "Data/Maps/New.txt"},
        {"data\\Nowhere\\Deep\\x.txt", "Data/Nowhere/Deep/x.txt"},
        {"data\\maps\\..\\maps\\desert", "Data/Maps/../Maps/Desert"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::resolve_path(windows_name(c.name)), windows_name(c.expected)) << c.name;
    EXPECT_EQ(win32::resolve_path(""), "");
}

TEST_F(ResolvePath, PrefersTheExactSpellingAmongNamesDifferingInCase)
{
    folder_.write("Pick/abc.txt", "lower");
    folder_.write("Pick/ABC.txt", "upper");
    EXPECT_EQ(win32::resolve_path(windows_name("pick\\abc.txt")), windows_name("Pick/abc.txt"));
    EXPECT_EQ(win32::resolve_path(windows_name("pick\\ABC.txt")), windows_name("Pick/ABC.txt"));
    // Neither spelled exactly: the byte-wise first of the matches, every time.
    EXPECT_EQ(win32::resolve_path(windows_name("pick\\Abc.txt")), windows_name("Pick/ABC.txt"));
}

TEST_F(ResolvePath, FindsFilesMadeByOthersAfterTheFolderWasListed)
{
    folder_.write("Late/first.txt", "1");
    // Listing the folder through a miss caches it...
    EXPECT_EQ(win32::resolve_path(windows_name("late\\second.txt")), windows_name("Late/second.txt"));
    // ...and a file made afterwards behind the layer's back is still found.
    folder_.write("Late/Second.TXT", "2");
    EXPECT_EQ(win32::resolve_path(windows_name("late\\second.txt")), windows_name("Late/Second.TXT"));

    // A cached match that was renamed since is looked up afresh.
    std::filesystem::rename(folder_ / "Late/Second.TXT", folder_ / "Late/SECOND.txt");
    EXPECT_EQ(win32::resolve_path(windows_name("late\\second.txt")), windows_name("Late/SECOND.txt"));
}

TEST_F(ResolvePath, FileAccessGoesThroughIt)
{
    folder_.write("Data/Maps/Desert/x.TXT", "sand");
    const win32::HANDLE file = win32::create_file(windows_name("data\\maps\\desert\\x.txt"), win32::GENERIC_READ,
                                                  win32::FILE_SHARE_READ, win32::OPEN_EXISTING);
    ASSERT_NE(file, win32::INVALID_HANDLE_VALUE);
    char bytes[4];
    EXPECT_EQ(win32::read_file_at(file, 0, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "sand");
    win32::close_handle(file);

    EXPECT_TRUE(win32::file_exists(windows_name("DATA\\maps")));
    EXPECT_TRUE(win32::file_exists(windows_name("data\\maps\\DESERT\\X.txt")));
    EXPECT_FALSE(win32::file_exists(windows_name("data\\maps\\desert\\y.txt")));
}

}  // namespace
