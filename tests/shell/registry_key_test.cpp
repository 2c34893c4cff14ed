#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Source/Shell/registry_key.h"
#include "tests/support/temp_folder.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    corvane_test::TempFolder folder;
    win32::RegistryStore store{folder.path().string()};
};

std::string error_of(win32::RegistryStore& store, const std::string& path, bool create)
{
    try {
        RegistryKey key(store, path, create);
    } catch (const RegistryKey::KeyNotFound& error) {
        return error.what();
    }
    return "";
}

TEST_F(RegistryKeyTest, PathWalkAcceptsOnlySlashPathsBelowTheTwoRoots)
{
    store.create_key(win32::HKEY_CURRENT_USER, "Software");
    const struct {
        const char* path;
        bool create;
        const char* error;
    } cases[] = {
        {"HKCU/Software", true, "Registry: Malformatted key"},
        {"", true, "Registry: Malformatted key"},
        {"/hkcu/Software", true, "Registry: First key not found (must be HKCU or HKLM)"},
        {"/HKCR/Software", false, "Registry: First key not found (must be HKCU or HKLM)"},
        {"/HKCU/Software/Pelk/Corvane", false, "Registry: Error opening key (probably not found)"},
        {"/HKCU/Software", false, ""},
        {"\\HKCU\\Software", false, ""},
        {"/HKCU/software/", false, ""},
        {"/HKCU//Software", false, ""},
        {"/HKCU", false, ""},
        {"/HKLM", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(store, c.path, c.create), c.error) << c.path;
}

TEST_F(RegistryKeyTest, CreateMakesEveryMissingKeyAlongThePath)
{
    RegistryKey made(store, "/HKCU/Software/Pelk/Corvane", true);
    EXPECT_FALSE(made.predefined());
    EXPECT_TRUE(store.key_exists(win32::HKEY_CURRENT_USER, "Software\\Pelk\\Corvane"));
    EXPECT_EQ(error_of(store, "/HKCU/Software/Pelk/Corvane", false), "");
    EXPECT_TRUE(RegistryKey(store, "/HKLM", false).predefined());
}

TEST_F(RegistryKeyTest, BackslashAndSlashPathsOpenTheSameKey)
{
    RegistryKey(store, "/HKCU/Software", true).set_string("d3d_options", "windowed");
    EXPECT_EQ(RegistryKey(store, "\\HKCU\\Software", false).get_string("d3d_options", true), "windowed");
    EXPECT_EQ(RegistryKey(store, "/HKCU/SOFTWARE", false).get_string("D3D_OPTIONS", true), "windowed");
}

// get_string's answer, or the text of what it threw.
std::string read_or_error(const RegistryKey& key, const std::string& name, bool must_exist)
{
    try {
        return key.get_string(name, must_exist);
    } catch (const RegistryKey::KeyNotFound& error) {
        return std::string("threw ") + error.what();
    }
}

TEST_F(RegistryKeyTest, StringsAreReadThroughAKilobyteBuffer)
{
    RegistryKey key(store, "/HKCU/Software/Pelk/Corvane", true);
    key.set_string("edge", std::string(1023, 'x'));
    key.set_string("fits", std::string(1022, 'y'));
    key.set_string("long", std::string(2000, 'z'));
    const struct {
        const char* name;
        bool must_exist;
        std::string answer;
    } cases[] = {
        {"edge", false, "threw Registry: String length owerflow"},
        {"edge", true, "threw Registry: String length owerflow"},
        {"fits", true, std::string(1022, 'y')},
        {"long", false, ""},
        {"long", true, "threw Registry: Value not retrived error"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_or_error(key, c.name, c.must_exist), c.answer) << c.name;
}

TEST_F(RegistryKeyTest, ValuesOfOtherTypesAreNoStrings)
{
    RegistryKey key(store, "/HKCU/Software/Pelk/Corvane", true);
    store.set_value(win32::HKEY_CURRENT_USER, "Software\\Pelk\\Corvane", "aspect", win32::RegistryValue::dword(3));
    store.set_value(win32::HKEY_CURRENT_USER, "Software\\Pelk\\Corvane", "path",
                    win32::RegistryValue{win32::REG_EXPAND_SZ, std::string("%TEMP%\0", 7)});
    const struct {
        const char* name;
        bool has_string;
        const char* quiet;  // get_string with must_exist clear
        const char* loud;   // with must_exist set
    } cases[] = {
        {"aspect", false, "", "threw Registry: Value not string"},
        {"missing", false, "", "threw Registry: Value not retrived error"},
        {"path", true, "%TEMP%", "%TEMP%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key.has_string(c.name), c.has_string) << c.name;
        EXPECT_EQ(read_or_error(key, c.name, false), c.quiet) << c.name;
        EXPECT_EQ(read_or_error(key, c.name, true), c.loud) << c.name;
    }
}

TEST_F(RegistryKeyTest, EmptyTextIsStoredAsItsTerminatorAlone)
{
    RegistryKey key(store, "/HKCU/Software/Pelk/Corvane", true);
    key.set_string("display_d3d_options", "");
    const auto stored = store.value(win32::HKEY_CURRENT_USER, "Software\\Pelk\\Corvane", "display_d3d_options");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, win32::REG_SZ);
    EXPECT_EQ(stored->data, std::string(1, '\0'));
    EXPECT_TRUE(key.has_string("display_d3d_options"));
    EXPECT_EQ(key.get_string("display_d3d_options", true), "");
}

TEST_F(RegistryKeyTest, ValuesPersistInTheStoreFolder)
{
    RegistryKey(store, "/HKLM/Software/Pelk/Corvane", true).set_string("gamedir", "/games/corvane");
    win32::RegistryStore reopened(folder.path().string());
    EXPECT_EQ(RegistryKey(reopened, "/HKLM/Software/Pelk/Corvane", false).get_string("gamedir", true),
              "/games/corvane");
}

// Keys made without a store use the game's registry, kept in $CORVANE_REGISTRY_DIR.
TEST(GameRegistryKey, LivesInTheFolderTheEnvironmentNames)
{
    corvane_test::TempFolder folder;
    ::setenv("CORVANE_REGISTRY_DIR", folder.path().c_str(), 1);
    ASSERT_EQ(win32::registry().folder(), folder.path().string()) << "the game's registry was made before this test";
    RegistryKey(std::string("/HKCU/Software/Pelk/Corvane"), true).set_string("aspect_id", "3");
    win32::RegistryStore reopened(folder.path().string());
    EXPECT_EQ(RegistryKey(reopened, "/HKCU/Software/Pelk/Corvane", false).get_string("aspect_id", true), "3");
}

}  // namespace
