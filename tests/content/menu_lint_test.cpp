// The lint rules of the menus, run over a copy of the built data with one fault
// put in per case, and the tagged text files' rules on their own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "engine/scene/engine_context.h"
#include "tools/lib/menu_check.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"

namespace qrn::tools::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct MenuFault {
    const char* what;
    std::function<void(const std::filesystem::path&)> apply;
    const char* menu;
    const char* finding;
};

const std::string kMain = "data/menu/main/main.qsf";

// The options scene again with one more node named as the loader's list box.
void add_reserved_node(const std::filesystem::path& root)
{
    const ZmlSource source("options.scene", "<scene>\n<camera name=\"menu_cam\"/>\n<material name=\"paint\"/>\n"
                                            "<model name=\"mouse\" primitive=\"quad\" size=\"1 1\" materials=\"paint\"/>\n"
                                            "<model name=\"BindingsListBox\" primitive=\"quad\" size=\"1 1\" materials=\"paint\"/>\n"
                                            "</scene>\n");
    const SceneObjects scene = build_scene(source);
    write_file((root / "data/menu/options/options.quorin").string(), model_file(scene.file_order()));
    write_file((root / "data/menu/options/options.qsf").string(), "import Menu, mouse;\r\n");
}

const MenuFault kMenuFaults[] = {
    {"ReservedNodeName", add_reserved_node, "options", "the node name BindingsListBox is reserved"},
    {"UnknownImport", [](const auto& root) { write_file((root / kMain).string(), "import Menu, Ghost;\r\n"); }, "main",
     "Object \"Ghost\" not found to import"},
    {"ParseFault", [](const auto& root) { write_file((root / kMain).string(), "init( {\r\n"); }, "main", "main.qsf"},
    {"LfInAScript", [](const auto& root) { write_file((root / kMain).string(), "import Menu;\n"); }, "main",
     "a line ends without CR LF"},
    {"MissingSound", [](const auto& root) { std::filesystem::remove(root / "data/sound/click.wav"); }, "main",
     "names Data\\Sound\\click.wav, which does not exist"},
    {"MissingTexts", [](const auto& root) { std::filesystem::remove(root / "data/menu/main/texts.txt"); }, "main",
     "names Data\\Menu\\main\\texts.txt, which does not exist"},
    {"MissingFont", [](const auto& root) { std::filesystem::remove(root / "data/graphics/fonts/verbose/headline.tga"); },
     "main", "names the font headline, which does not exist"},
    {"UnclosedText",
     [](const auto& root) { write_file((root / "data/menu/main/texts.txt").string(), "<text:\"welcome\">\nHi\n"); },
     "main", "the last section is not closed"},
    {"MissingScene", [](const auto& root) { std::filesystem::remove(root / "data/menu/options/options.quorin"); },
     "options", "options.quorin: cannot read"},
    {"MissingScript", [](const auto& root) { std::filesystem::remove(root / "data/menu/options/options.qsf"); },
     "options", "cannot read"},
    {"UnknownMenuName",
     [](const auto& root) {
         std::string script = read_file(std::string(CORVANE_CONTENT_DIR) + "/test/lint/menu_unknown_name.qsf");
         for (std::size_t at = 0; (at = script.find('\n', at)) != std::string::npos; at += 2) script.insert(at, "\r");
         write_file((root / kMain).string(), script);
     },
     "main", "changes to the menu nowhere, which does not exist"},
    {"LobbyWithoutItsMenuFolder",
     [](const auto& root) { std::filesystem::remove_all(root / "data/menu/multiplayer"); }, "main",
     "changes to the menu multiplayer, which does not exist"},
};

class MenuFaults : public ScratchFolder, public ::testing::WithParamInterface<MenuFault> {};

TEST_P(MenuFaults, AreFoundInTheBuiltMenus)
{
    qrn::EngineContext context("");
    std::filesystem::copy(CORVANE_GAMEDATA_DIR, folder_, std::filesystem::copy_options::recursive);
    ASSERT_THAT(check_menu(folder_.string(), GetParam().menu), IsEmpty());
    GetParam().apply(folder_);
    const std::vector<std::string> findings = check_menu(folder_.string(), GetParam().menu);
    ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
    EXPECT_THAT(findings[0], HasSubstr(GetParam().finding));
}

INSTANTIATE_TEST_SUITE_P(Lint, MenuFaults, ::testing::ValuesIn(kMenuFaults),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(MenuLint, TheBuiltMenusPassWithTheLobbysListBoxesAndMenuNames)
{
    qrn::EngineContext context("");
    for (const char* menu : {"main", "options", "multiplayer"})
        EXPECT_THAT(check_menu(CORVANE_GAMEDATA_DIR, menu), IsEmpty()) << menu;
}

TEST(TaggedTextLint, SectionsLineEndsAndBytes)
{
    EXPECT_THAT(check_tagged_text("t.txt", "<text:\"a\">\nHi\n</text:\n<text:\"b\">\n</text:\n"), IsEmpty());
    EXPECT_THAT(check_tagged_text("t.txt", "<text:\"a\">\r\nHi\r\n</text:\r\n"),
                ElementsAre("t.txt(1): a CR in a file of LF line ends", "t.txt(2): a CR in a file of LF line ends",
                            "t.txt(3): a CR in a file of LF line ends"));
    EXPECT_THAT(check_tagged_text("t.txt", "<text:\"a\">\n<text:\"b\">\n</text:\n</text:\n"),
                ElementsAre("t.txt(2): a section opens inside another", "t.txt(4): a section closes that is not open"));
    EXPECT_THAT(check_tagged_text("t.txt", "<text:\"a\">\nK\xE4se\n</text:"),
                ElementsAre("t.txt: the last line has no line end", "t.txt(2): a byte of 128 or above"));
    EXPECT_THAT(check_tagged_text("t.txt", std::string(1024, 'x') + "\n"), ElementsAre("t.txt(1): longer than 1023 bytes"));
}

}  // namespace
}  // namespace qrn::tools::testing
