#include <gtest/gtest.h>

#include "Source/Menu/KeyCapture.h"
#include "platform/win32/performance_counter.h"
#include "tests/menu/menu_support.h"

namespace menu_test {
namespace {

using Texts = std::vector<std::string>;

class MenuKeyBinding : public ::testing::Test, public MenuFixture {};

TEST_F(MenuKeyBinding, TheListShowsTheActionsAndARebindingReachesTheBindingsFileWhenTheMenuCloses)
{
    auto menu = make_menu("m", kCameraScene);
    ScriptListBox& list = menu->bindings_list_box();
    ASSERT_EQ(list.lineCount(), KeyCapture::kActionCount);
    EXPECT_EQ(list.line(0).texts, (Texts{"Turn Left/Right", "KEBD 1 - A", "KEBD 1 - D"}));
    EXPECT_EQ(list.line(7).texts, (Texts{"Secondary Weapon 2", "KEBD 1 - 2", ""}));

    // A frame without a selected line leaves the bindings alone.
    menu->frame();
    EXPECT_EQ(bindings_of(*context->controll(7)), (Texts{"KEBD 1/2"}));

    // The player holds T when the frame finds the line selected; the capture
    // then settles for a quarter of a second on the real clock.
    win32::testing::release_performance_counter();
    set_key("Keys", dinput8::DIK_T, true);
    list.setSelected(7, true);
    menu->frame();
    EXPECT_EQ(bindings_of(*context->controll(7)), (Texts{"KEBD 1/T"}));
    EXPECT_EQ(bindings_of(*context->controll(24)), (Texts{}));  // "Chat Message" had T
    EXPECT_EQ(list.line(7).texts, (Texts{"Secondary Weapon 2", "KEBD 1 - T", ""}));
    EXPECT_EQ(list.selectedLine(), -1);

    menu.reset();
    const std::string saved = folder.read("bindings.xml");
    const std::size_t control = saved.find("name=\"Secondary Weapon 2\"");
    ASSERT_NE(control, std::string::npos) << saved;
    const std::size_t end = saved.find("</controll>", control);
    EXPECT_NE(saved.substr(control, end - control).find("object=\"T\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace menu_test
