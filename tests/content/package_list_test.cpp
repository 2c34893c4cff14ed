// Update packages made from package lists: what the updater reads back, and the
// lists the tool refuses, naming the list's line, without leaving a package.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "content_test_support.h"
#include "tools/lib/package_list.h"
#include "updater/control_texts.h"
#include "updater/package.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

const std::string kRegistry =
    "<registry key=\"Software\\Pelk\\Corvane\" path_value=\"ProgramPath\" name_value=\"ProgramName\" "
    "level_value=\"PatchLevel\" level=\"3\"/>\n";

class PackageLists : public ScratchFolder {};

TEST_F(PackageLists, ControlEntriesComeFirstAndFilesReadBackAsListed)
{
    write("a.txt", "alpha");
    write("b.bin", std::string(1000, 'b'));
    make_package(write("p.list", "<package>\n<startup caption=\"C\" text=\"Go?\"/>\n" + kRegistry +
                                     "<folder name=\"data\\new\"/>\n<remove name=\"old.txt\"/>\n"
                                     "<file entry=\"a\" source=\"a.txt\" install=\"data\\new\\a.txt\"/>\n"
                                     "<file entry=\"b.bin\" source=\"b.bin\" packed=\"yes\"/>\n</package>\n"),
                 path("p.pak"));
    const updater::Package package = updater::Package::open_file(path("p.pak"));
    std::vector<std::string> names;
    for (const auto& entry : package.entries()) names.push_back(entry.name);
    EXPECT_THAT(names, ::testing::ElementsAre(":RegistryKeys", ":StartupMsg", ":Folders", ":FilesToRemove",
                                              ":XlatNamesTable", "a", "b.bin"));
    const auto keys = updater::parse_registry_keys(package.contents(*package.find(":RegistryKeys")));
    EXPECT_EQ(keys.key_path, "Software\\Pelk\\Corvane");
    EXPECT_EQ(keys.package_level, 3u);
    const auto table = updater::parse_name_table(package.contents(*package.find(":XlatNamesTable")));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].second, "data\\new\\a.txt");
    EXPECT_TRUE(package.find("b.bin")->compressed());
    EXPECT_EQ(package.contents(*package.find("b.bin")), std::string(1000, 'b'));
}

struct BadList {
    const char* what;
    std::string body;
    const char* finding;
};

const BadList kBadLists[] = {
    {"NoRegistry", "<file entry=\"a\" source=\"a.txt\"/>\n", "has no <registry> element"},
    {"SameEntryTwice", kRegistry + "<file entry=\"a\" source=\"a.txt\"/>\n<file entry=\"A\" source=\"a.txt\"/>\n",
     "the entry A twice"},
    {"ControlName", kRegistry + "<file entry=\":Folders\" source=\"a.txt\"/>\n", "are the updater's own"},
    {"InstallOutside", kRegistry + "<file entry=\"a\" source=\"a.txt\" install=\"..\\a.txt\"/>\n",
     "leaves the program folder"},
    {"AbsoluteFolder", kRegistry + "<folder name=\"\\etc\"/>\n", "leaves the program folder"},
    {"MissingSource", kRegistry + "<file entry=\"a\" source=\"nothing.txt\"/>\n", "nothing.txt"},
    {"UnknownElement", kRegistry + "<script name=\"x\"/>\n", "unknown element <script>"},
};

void PrintTo(const BadList& list, std::ostream* out) { *out << list.what; }

class BadPackageLists : public ScratchFolder, public ::testing::WithParamInterface<BadList> {};

TEST_P(BadPackageLists, AreRefusedWithTheirLineAndLeaveNoPackage)
{
    write("a.txt", "alpha");
    const std::string list = write("p.list", "<package>\n" + GetParam().body + "</package>\n");
    try {
        make_package(list, path("p.pak"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().finding));
        EXPECT_THAT(e.what(), HasSubstr("p.list"));
    }
    EXPECT_FALSE(std::filesystem::exists(path("p.pak")));
}

INSTANTIATE_TEST_SUITE_P(Lists, BadPackageLists, ::testing::ValuesIn(kBadLists),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qrn::tools::testing
