#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/ui/dialog_view.h"

namespace ui {
namespace {

constexpr int kButton = 1;
constexpr int kText = 1000;

DialogTemplate sample_dialog()
{
    return DialogTemplate{"Sample",
                          300,
                          110,
                          {
                              {kButton, ControlKind::default_push_button, 128, 93, 50, 14, "Done"},
                              {-1, ControlKind::group_box, 13, 17, 274, 70, ""},
                              {kText, ControlKind::static_text, 25, 27, 251, 16, "Static1"},
                          }};
}

// Draws the view in an ImGui context of its own without any window: input is set
// on ImGuiIO directly, frame by frame.
class DialogViewDrawing : public ::testing::Test {
protected:
    DialogViewDrawing()
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
        io.KeyMap[ImGuiKey_KeyPadEnter] = kEnterKey + 1;
        io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The dialog's own size in the units of ImGui's built-in font.
        units_ = font_dialog_units();
        io.DisplaySize = ImVec2(300 * units_.x, 110 * units_.y);
    }
    ~DialogViewDrawing() override { ImGui::DestroyContext(context_); }

    std::vector<int> frame(ImVec2 mouse = ImVec2(-1, -1), bool mouse_down = false, int key = -1)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        for (bool& down : io.KeysDown) down = false;
        if (key >= 0) io.KeysDown[key] = true;
        ImGui::NewFrame();
        std::vector<int> clicked = view_.draw();
        ImGui::Render();
        return clicked;
    }

    // A press and a release of the mouse at `at`, with a frame to settle before.
    std::vector<int> click(ImVec2 at)
    {
        frame(at);
        std::vector<int> clicked = frame(at, true);
        const std::vector<int> released = frame(at, false);
        clicked.insert(clicked.end(), released.begin(), released.end());
        return clicked;
    }

    std::vector<int> key(int which)
    {
        frame();
        std::vector<int> pressed = frame(ImVec2(-1, -1), false, which);
        const std::vector<int> after = frame();
        pressed.insert(pressed.end(), after.begin(), after.end());
        return pressed;
    }

    // The middle of the button, from its place in dialog units.
    ImVec2 button_centre() const { return ImVec2((128 + 25) * units_.x, (93 + 7) * units_.y); }

    static constexpr int kEnterKey = 10;
    static constexpr int kEscapeKey = 20;
    ImGuiContext* context_;
    DialogUnits units_;
    DialogView view_{sample_dialog()};
};

TEST_F(DialogViewDrawing, AClickOnAVisibleButtonGivesItsId)
{
    EXPECT_EQ(click(button_centre()), std::vector<int>{kButton});
    EXPECT_TRUE(click(ImVec2(5, 5)).empty()) << "a click beside the button";
    view_.show_item(kButton, false);
    EXPECT_TRUE(click(button_centre()).empty()) << "a hidden button";
}

TEST_F(DialogViewDrawing, EnterPressesTheDefaultButtonAndEscapeDoesNothing)
{
    EXPECT_EQ(key(kEnterKey), std::vector<int>{kButton});
    EXPECT_TRUE(key(kEscapeKey).empty());
}

TEST_F(DialogViewDrawing, AMessageBoxTakesTheInputAndIsAnsweredByItsKeys)
{
    std::vector<bool> answers;
    view_.open_message_box("!", "Continue?\r\n", MessageBoxIcon::exclamation, [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(click(button_centre()).empty()) << "the dialog's button under the box";
    EXPECT_TRUE(key(kEnterKey).empty()) << "Enter answers the box, not the dialog";
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(view_.message_box_open());

    view_.open_message_box("!", "Continue?", MessageBoxIcon::exclamation, [&](bool ok) { answers.push_back(ok); });
    key(kEscapeKey);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(DialogViewDrawing, ALongMessageWidensTheDialogWhileItIsOpen)
{
    frame();
    const int width = view_.pixel_width();
    const int height = view_.pixel_height();
    EXPECT_EQ(width, static_cast<int>(300 * units_.x));
    EXPECT_EQ(height, static_cast<int>(110 * units_.y));
    std::string text;
    for (int line = 0; line < 20; ++line) text += "A line of a long start-up message that wraps.\r\n";
    view_.open_message_box("Caption", text, MessageBoxIcon::information, [](bool) {});
    frame();
    EXPECT_GT(view_.pixel_height(), height);
    view_.answer_message_box(true);
    EXPECT_EQ(view_.pixel_height(), height);
}

TEST(DialogView, TextsAndVisibilityByControlId)
{
    DialogView view(sample_dialog());
    EXPECT_EQ(view.item_text(kText), "Static1");
    view.set_item_text(kText, "Line one\r\nLine two");
    EXPECT_EQ(view.item_text(kText), "Line one\r\nLine two");
    view.set_item_text(4242, "unknown id");
    EXPECT_EQ(view.item_text(4242), "");
    EXPECT_TRUE(view.item_visible(kButton));
    view.show_item(kButton, false);
    EXPECT_FALSE(view.item_visible(kButton));
}

TEST(DialogView, OpeningASecondMessageBoxCancelsTheFirst)
{
    DialogView view(sample_dialog());
    std::vector<int> answers;
    view.open_message_box("a", "first", MessageBoxIcon::information, [&](bool ok) { answers.push_back(ok ? 1 : 0); });
    view.open_message_box("b", "second", MessageBoxIcon::information,
                          [&](bool ok) { answers.push_back(ok ? 11 : 10); });
    view.answer_message_box(true);
    EXPECT_EQ(answers, (std::vector<int>{0, 11}));
}

}  // namespace
}  // namespace ui
