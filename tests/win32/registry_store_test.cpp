#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win32/debug_output.h"
#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"

namespace {

using corvane_test::TempFolder;
using namespace win32;

constexpr const char* kGameKey = "Software\\Pelk\\Corvane";

class RegistryStoreTest : public ::testing::Test {
protected:
    TempFolder folder_;
    RegistryStore store_{folder_.path().string()};
};

TEST_F(RegistryStoreTest, ValuesRoundTripThroughTheFile)
{
    const struct {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"d3d_options", RegistryValue::string("1 0 640 480 22 \"quoted\" back\\slash")},
        {"empty", RegistryValue::string("")},
        {"latin", RegistryValue::string("\xC5ngstr\xF6m")},
        {"two lines", RegistryValue::string("line one\r\nline two")},
        {"patch", RegistryValue::dword(0x01020304)},
        {"blob", RegistryValue{REG_BINARY, std::string("\x00\xFF\x10", 3)}},
        {"expand", RegistryValue{REG_EXPAND_SZ, std::string("%HOME%\0", 7)}},
        {"not terminated", RegistryValue{REG_SZ, "no nul"}},
        {"odd dword", RegistryValue{REG_DWORD, "12"}},
        {"", RegistryValue::string("the default value")},
    };
    store_.create_key(HKEY_CURRENT_USER, kGameKey);
    for (const auto& c : cases) store_.set_value(HKEY_CURRENT_USER, kGameKey, c.name, c.value);

    RegistryStore reopened(folder_.path().string());
    for (const auto& c : cases) {
        const std::optional<RegistryValue> read = reopened.value(HKEY_CURRENT_USER, kGameKey, c.name);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.value) << c.name;
    }
    EXPECT_FALSE(reopened.value(HKEY_CURRENT_USER, kGameKey, "never set").has_value());
}

TEST_F(RegistryStoreTest, WritesOnePlainTextFilePerRoot)
{
    store_.create_key(HKEY_LOCAL_MACHINE, "Software/Pelk/Corvane");
    store_.set_value(HKEY_LOCAL_MACHINE, "software\\pelk\\corvane", "gamedir", RegistryValue::string("/opt/corvane"));
    store_.set_value(HKEY_LOCAL_MACHINE, "Software\\Pelk\\Corvane", "Patch", RegistryValue::dword(7));

    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"HKEY_LOCAL_MACHINE.reg"});
    EXPECT_EQ(folder_.read("HKEY_LOCAL_MACHINE.reg"),
              "REGEDIT4\n"
              "\n[HKEY_LOCAL_MACHINE]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Pelk]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Pelk\\Corvane]\n"
              "\"gamedir\"=\"/opt/corvane\"\n"
              "\"Patch\"=dword:00000007\n");
}

TEST_F(RegistryStoreTest, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    store_.create_key(HKEY_CURRENT_USER, "Software\\Pelk");
    store_.create_key(HKEY_CURRENT_USER, "SOFTWARE\\PELK\\Corvane");
    EXPECT_TRUE(store_.key_exists(HKEY_CURRENT_USER, "software/pelk/corvane"));
    EXPECT_TRUE(store_.key_exists(HKEY_CURRENT_USER, "\\Software\\\\Pelk\\"));  // empty components are skipped
    EXPECT_TRUE(store_.key_exists(HKEY_CURRENT_USER, ""));                      // the root itself
    EXPECT_FALSE(store_.key_exists(HKEY_LOCAL_MACHINE, "Software"));            // the roots are apart

    store_.set_value(HKEY_CURRENT_USER, kGameKey, "Aspect_ID", RegistryValue::string("1"));
    store_.set_value(HKEY_CURRENT_USER, kGameKey, "aspect_id", RegistryValue::string("2"));
    EXPECT_EQ(store_.value(HKEY_CURRENT_USER, kGameKey, "ASPECT_ID"), RegistryValue::string("2"));
    EXPECT_NE(folder_.read("HKEY_CURRENT_USER.reg")
                  .find("[HKEY_CURRENT_USER\\Software\\Pelk\\Corvane]\n"
                        "\"Aspect_ID\"=\"2\"\n"),
              std::string::npos);
}

TEST_F(RegistryStoreTest, AMissingKeyIsTheStoresError)
{
    EXPECT_THROW(store_.value(HKEY_CURRENT_USER, kGameKey, "d3d_options"), RegistryError);
    try {
        store_.set_value(HKEY_CURRENT_USER, kGameKey, "d3d_options", RegistryValue::string("x"));
        FAIL() << "set_value on a missing key";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Registry: key not found: HKEY_CURRENT_USER\\Software\\Pelk\\Corvane");
    }
    EXPECT_TRUE(folder_.entries().empty());
}

TEST_F(RegistryStoreTest, RefusesNamesWithControlCharacters)
{
    EXPECT_THROW(store_.create_key(HKEY_CURRENT_USER, "Software\\bad\nname"), RegistryError);
    store_.create_key(HKEY_CURRENT_USER, "Software");
    EXPECT_THROW(store_.set_value(HKEY_CURRENT_USER, "Software", "bad\tname", RegistryValue::dword(1)), RegistryError);
}

int rename_failing_with_disk_full(const char*, const char*)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(RegistryStoreTest, AnInterruptedWriteLeavesTheOldFileAndValues)
{
    store_.create_key(HKEY_CURRENT_USER, kGameKey);
    store_.set_value(HKEY_CURRENT_USER, kGameKey, "aspect_width", RegistryValue::string("1.333333"));
    const std::string before = folder_.read("HKEY_CURRENT_USER.reg");

    RegistryStore failing(folder_.path().string(), &rename_failing_with_disk_full);
    EXPECT_THROW(failing.set_value(HKEY_CURRENT_USER, kGameKey, "aspect_width", RegistryValue::string("1.6")),
                 RegistryError);
    EXPECT_THROW(failing.create_key(HKEY_CURRENT_USER, "Software\\Other"), RegistryError);

    EXPECT_EQ(folder_.read("HKEY_CURRENT_USER.reg"), before);
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});  // no temporary file left
    EXPECT_EQ(failing.value(HKEY_CURRENT_USER, kGameKey, "aspect_width"), RegistryValue::string("1.333333"));
    EXPECT_FALSE(failing.key_exists(HKEY_CURRENT_USER, "Software\\Other"));
}

TEST_F(RegistryStoreTest, SeesWhatAnotherProgramWrote)
{
    RegistryStore updater(folder_.path().string());
    store_.create_key(HKEY_LOCAL_MACHINE, kGameKey);
    EXPECT_FALSE(updater.value(HKEY_LOCAL_MACHINE, kGameKey, "patch").has_value());
    store_.set_value(HKEY_LOCAL_MACHINE, kGameKey, "patch", RegistryValue::dword(3));
    EXPECT_EQ(updater.value(HKEY_LOCAL_MACHINE, kGameKey, "patch"), RegistryValue::dword(3));
    updater.set_value(HKEY_LOCAL_MACHINE, kGameKey, "patch", RegistryValue::dword(4));
    EXPECT_EQ(store_.value(HKEY_LOCAL_MACHINE, kGameKey, "patch"), RegistryValue::dword(4));
}

TEST_F(RegistryStoreTest, ABrokenFileIsReportedAndNeverOverwritten)
{
    const struct {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER]\n", "line 1: not a registry file"},
        {"value before a key", "REGEDIT4\n\"a\"=\"b\"\n", "line 2: a value before the first key"},
        {"other root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", "line 2: the key is not under"},
        {"bad dword", "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=dword:12\n", "line 3: a dword needs eight"},
        {"bad hex", "REGEDIT4\n[HKEY_CURRENT_USER]\n\r\n\"a\"=hex:1,02\n", "line 4: expected two hexadecimal"},
        {"open quote", "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=\"b\n", "line 3: unterminated quoted text"},
        {"trailing text", "REGEDIT4\n[HKEY_CURRENT_USER]\n@=\"b\" x\n", "line 3: unexpected text after"},
    };
    std::vector<std::string> debug_lines;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug_lines.emplace_back(text); });
    const std::string file = folder_.path().string() + "/HKEY_CURRENT_USER.reg";
    for (const auto& c : cases) {
        folder_.write("HKEY_CURRENT_USER.reg", c.text);
        RegistryStore store(folder_.path().string());
        debug_lines.clear();
        try {
            store.create_key(HKEY_CURRENT_USER, "Software");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RegistryError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
        EXPECT_THROW(store.set_value(HKEY_CURRENT_USER, "", "a", RegistryValue::dword(1)), RegistryError) << c.what;
        EXPECT_THROW(store.value(HKEY_CURRENT_USER, "", "a"), RegistryError) << c.what;
        EXPECT_EQ(folder_.read("HKEY_CURRENT_USER.reg"), c.text) << c.what;
        // One line for the damaged file, however often it is asked for, naming it and the step.
        ASSERT_EQ(debug_lines.size(), 1u) << c.what;
        EXPECT_EQ(debug_lines[0].rfind("Registry: cannot parse " + file + ": " + c.message, 0), 0u) << debug_lines[0];
        EXPECT_TRUE(debug_lines[0].ends_with("\n")) << c.what;
    }
    win32::testing::set_debug_output_sink({});
}

TEST_F(RegistryStoreTest, AFileThatCannotBeOpenedIsNeverTakenForAnEmptyStore)
{
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser opens any file";
    store_.create_key(HKEY_CURRENT_USER, kGameKey);
    const std::string file = folder_.path().string() + "/HKEY_CURRENT_USER.reg";
    const std::string before = folder_.read("HKEY_CURRENT_USER.reg");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    RegistryStore other(folder_.path().string());
    EXPECT_THROW(other.create_key(HKEY_CURRENT_USER, "Software\\Other"), RegistryError);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(folder_.read("HKEY_CURRENT_USER.reg"), before);
}

TEST(RegistryStoreFolder, ComesFromTheEnvironment)
{
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const auto registry_dir = saved("CORVANE_REGISTRY_DIR");
    const auto config_home = saved("XDG_CONFIG_HOME");
    const auto home = saved("HOME");

    ::setenv("HOME", "/home/player", 1);
    ::setenv("CORVANE_REGISTRY_DIR", "/tmp/registry", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(RegistryStore::default_folder(), "/tmp/registry");
    ::unsetenv("CORVANE_REGISTRY_DIR");
    EXPECT_EQ(RegistryStore::default_folder(), "/cfg/corvane");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(RegistryStore::default_folder(), "/home/player/.config/corvane");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::default_folder(), "/home/player/.config/corvane");

    restore("CORVANE_REGISTRY_DIR", registry_dir);
    restore("XDG_CONFIG_HOME", config_home);
    restore("HOME", home);
}

}  // namespace
