#include <gtest/gtest.h>

#include "tests/updater/package_writer.h"
#include "updater/control_texts.h"
#include "updater/package.h"

namespace updater {
namespace {

TEST(ControlTexts, ThePatchLevelIsReadRightAfterTheFourthStringAtAnyAlignment)
{
    // Key paths of lengths 1 to 4 put the level at four different alignments.
    for (const char* key : {"K", "Ke", "Key", "Keys"}) {
        const std::string text = test::registry_keys_text(key, "ProgramPath", "ProgramName", "PatchLevel", 0x01020304);
        const RegistryKeys keys = parse_registry_keys(text + "ignored tail");
        EXPECT_EQ(keys.key_path, key);
        EXPECT_EQ(keys.program_path_value, "ProgramPath");
        EXPECT_EQ(keys.program_name_value, "ProgramName");
        EXPECT_EQ(keys.patch_level_value, "PatchLevel");
        EXPECT_EQ(keys.package_level, 0x01020304u) << key;
    }
}

TEST(ControlTexts, TextsCutShortAreDamaged)
{
    const std::string full = test::registry_keys_text("Key", "A", "B", "C", 7);
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, full.size() - 5, full.size() - 1}) {
        try {
            parse_registry_keys(full.substr(0, length));
            ADD_FAILURE() << "parsed " << length << " bytes";
        } catch (const PackageError& error) {
            EXPECT_EQ(error.kind(), PackageError::Kind::damaged);
        }
    }
    EXPECT_THROW(parse_startup_message("caption without end"), PackageError);
    EXPECT_THROW(parse_name_table(std::string("entry", 5)), PackageError);
}

TEST(ControlTexts, StringListsEndAtAnEmptyStringOrAtTheEndOfTheContents)
{
    using List = std::vector<std::string>;
    const struct {
        std::string text;
        List expected;
    } cases[] = {
        {test::string_list({"data", "data\\d3d"}), List{"data", "data\\d3d"}},
        {test::string_list({"data", "data\\d3d"}, false), List{"data", "data\\d3d"}},
        {test::string_list({"a"}) + test::string_list({"after the end"}), List{"a"}},
        {std::string("last without NUL"), List{"last without NUL"}},
        {std::string(), List{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_string_list(c.text), c.expected);
}

TEST(ControlTexts, NameTablePairsEndAtAnEmptyEntryName)
{
    const auto pairs = parse_name_table(test::string_list({"a.new", "a.dll", "b.new", "sub\\b.dll", "", "c", "d"}));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, "b.new");
    EXPECT_EQ(pairs[1].second, "sub\\b.dll");
}

TEST(ControlTexts, StartupMessageHasCaptionThenText)
{
    const StartupMessage message = parse_startup_message(test::string_list({"Caption", "Install now?"}, false));
    EXPECT_EQ(message.caption, "Caption");
    EXPECT_EQ(message.text, "Install now?");
}

}  // namespace
}  // namespace updater
