#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Source/Shell/data_file_index.h"
#include "tests/support/temp_folder.h"

namespace {

class DataFileIndexTest : public ::testing::Test {
protected:
    void make_folders(const std::vector<std::string>& paths)
    {
        for (const auto& path : paths) std::filesystem::create_directories(folder.path() / path);
    }
    std::string find(const std::string& region, const std::string& name)
    {
        std::string out = "stale";
        return DataFileIndex::find_file(region, name, out) ? out : "<none:" + out + ">";
    }

    corvane_test::TempFolder folder;
};

TEST_F(DataFileIndexTest, FindsFoldersByNameBelowARegion)
{
    make_folders({"Data/Maps/Desert", "Data/graphics/vehicles/buggy", "Data/graphics/vehicles/old/buggy",
                  "Data/graphics/vehicles/Trucks/Hauler", "Data/Maps/a/x/y/k", "Data/Maps/b/k"});
    folder.write("Data/Maps/arena/readme.txt", "");
    folder.write("Data/Maps/lonely", "a file, not a folder");
    DataFileIndex index(folder / "data");
    ASSERT_EQ(DataFileIndex::instance(), &index);

    const struct {
        const char* region;
        const char* name;
        const char* found;
    } cases[] = {
        {"MAPS", "DESERT", "data\\maps\\desert\\"},
        {"graphics\\vehicles", "buggy", "data\\graphics\\vehicles\\buggy\\"},
        {"graphics\\vehicles", "hauler", "data\\graphics\\vehicles\\trucks\\hauler\\"},
        {"maps", "k", "data\\maps\\a\\x\\y\\k\\"},
        {"graphics/vehicles", "buggy", "data\\graphics\\vehicles\\buggy\\"},
        {"graphics\\vehicles\\", "buggy", "data\\graphics\\vehicles\\buggy\\"},
        {"graphics\\\\vehicles", "buggy", "<none:>"},
        {"\\graphics\\vehicles", "buggy", "<none:>"},
        {"maps", "lonely", "<none:>"},
        {"maps", "readme.txt", "<none:>"},
        {"maps", "", "<none:>"},
        {"weapons", "buggy", "<none:>"},
        {"", "anything", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(find(c.region, c.name), c.found) << c.region << " / " << c.name;
}

TEST_F(DataFileIndexTest, WithoutADataFolderNothingIsFound)
{
    {
        DataFileIndex index(folder / "data");
        EXPECT_EQ(find("maps", "desert"), "<none:>");
        EXPECT_EQ(find("", "desert"), "");
    }
    EXPECT_EQ(DataFileIndex::instance(), nullptr);
    EXPECT_EQ(find("maps", "desert"), "<none:>");
}

TEST_F(DataFileIndexTest, LinkLoopsBelowTheDataFolderEnd)
{
    make_folders({"data/maps/desert", "data/other/city"});
    std::filesystem::create_directory_symlink(folder.path() / "data", folder.path() / "data/maps/desert/loop");
    std::filesystem::create_directory_symlink(folder.path() / "data/other/city", folder.path() / "data/maps/town");
    DataFileIndex index(folder / "data");
    EXPECT_EQ(index.lookup("maps", "desert"), "data\\maps\\desert\\");
    EXPECT_EQ(index.lookup("maps", "loop"), "");
    // A link to a folder not yet indexed is indexed under the link's name.
    EXPECT_EQ(index.lookup("maps", "town"), "data\\maps\\town\\");
    EXPECT_EQ(index.lookup("other", "city"), "");
}

TEST_F(DataFileIndexTest, FindFilesListsBareNamesThatMatchIgnoringCase)
{
    folder.write("data/fonts/Big.TGA", "");
    folder.write("data/fonts/small.tga", "");
    folder.write("data/fonts/.hidden.tga", "");
    folder.write("data/fonts/readme.txt", "");
    folder.write("data/fonts/noext", "");
    make_folders({"data/fonts/set.tga", "data/fonts/.git.tga", "data/fonts/Extra"});
    const std::string fonts = (folder / "data") + "\\fonts";

    const struct {
        std::string pattern;
        bool with_folders;
        std::vector<std::string> names;
    } cases[] = {
        {fonts + "\\*.tga", false, {".hidden.tga", "Big.TGA", "small.tga"}},
        {fonts + "\\*.tga", true, {".hidden.tga", "Big.TGA", "set.tga", "small.tga"}},
        {fonts + "\\*.", true, {"Extra", "noext"}},
        {fonts + "\\*.", false, {"noext"}},
        {fonts + "\\?ig.*", false, {"Big.TGA"}},
        {fonts + "\\*.*", false, {".hidden.tga", "Big.TGA", "noext", "readme.txt", "small.tga"}},
        {fonts + "\\*.bmp", true, {}},
        {(folder / "data") + "\\missing\\*.tga", true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(find_files(c.pattern, c.with_folders), c.names) << c.pattern;
}

TEST_F(DataFileIndexTest, FileExistsForFilesFoldersAndMatchingPatterns)
{
    folder.write("data/scripts/Menu.qsf.enc", "");
    const std::string data = folder / "data";
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {data + "\\scripts", true},
        {data + "\\SCRIPTS\\menu.qsf.enc", true},
        {data + "\\scripts\\menu.qsf", false},
        {data + "\\scripts\\*.enc", true},
        {data + "\\scripts\\*.txt", false},
        {data + "\\nothing\\*.*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(file_exists(c.path), c.exists) << c.path;
}

}  // namespace
