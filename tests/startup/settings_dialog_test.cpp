#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Source/Shell/settings_dialog.h"
#include "Source/Shell/settings_dialog_view.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/imgui_window.h"
#include "tests/startup/settings_dialog_support.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace startup_test;
using D = SettingsDialog;

class SettingsDialogTest : public ::testing::Test {
protected:
    ~SettingsDialogTest() override { SettingsDialog::set_presenter({}); }

    // The dialog over `config` (none: no config.xml).
    std::unique_ptr<SettingsDialog> make(const char* config)
    {
        if (config != nullptr) write_file(folder_.path() / "config.xml", config);
        return std::make_unique<SettingsDialog>(folder_.path().string() + "/");
    }
    // Runs the dialog; `act` plays the player, then the dialog ends with `code`.
    bool run(SettingsDialog& dialog, std::function<void(SettingsDialog&)> act, int code = D::kRunGame)
    {
        SettingsDialog::set_presenter([&](SettingsDialog& shown) {
            act(shown);
            return code;
        });
        return dialog.run(handle_);
    }

    corvane_test::TempFolder folder_;
    RecordingBlock* block_ = new RecordingBlock;
    qrn::SmartHandle<qrn::ParameterBlock> handle_{block_};
};

struct AspectCase {
    const char* config;  // null: no file
    std::int32_t select_id;
    std::int32_t expected_id;
    float expected_ratio;
    std::size_t count;
};

class AspectTable : public SettingsDialogTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(AspectTable, SelectedAspectAndItsRatio)
{
    const AspectCase& c = GetParam();
    auto dialog = make(c.config);
    dialog->select_aspect(c.select_id);
    EXPECT_EQ(dialog->aspects().size(), c.count);
    EXPECT_EQ(dialog->aspect_id(), c.expected_id);
    EXPECT_FLOAT_EQ(dialog->aspect_ratio(), c.expected_ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AspectTable,
    ::testing::Values(
        AspectCase{nullptr, 3, 0, 1.0f, 0},
        AspectCase{kThreeAspects, 1, 1, 1.333333f, 3},
        // An id no aspect has selects the first.
        AspectCase{kThreeAspects, 9, 0, 1.0f, 3},
        // Two aspects with the same id: the first is chosen.
        AspectCase{"<c><screen_aspects><aspect id=\"4\" ratio=\"1.5\">a</aspect>"
                   "<aspect id=\"4\" ratio=\"1.7\">b</aspect></screen_aspects></c>",
                   4, 4, 1.5f, 2},
        // Without "ratio" the aspect is skipped; a word for a ratio gives 1.0.
        AspectCase{"<c><screen_aspects><aspect id=\"1\">no ratio</aspect>"
                   "<aspect id=\"2\" ratio=\"wide\">w</aspect><other id=\"3\" ratio=\"2\"/></screen_aspects></c>",
                   2, 2, 1.0f, 1}));

TEST_F(SettingsDialogTest, BrokenConfigGivesAnErrorNamingTheFile)
{
    try {
        make("<config><screen_aspects><aspect id=\"1\" ratio=\"1.2\">x</screen_aspects>");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("config.xml"), std::string::npos) << error.what();
    }
}

TEST_F(SettingsDialogTest, WithoutAspectsThereIsNoScreenAspectEntry)
{
    auto dialog = make(nullptr);
    ASSERT_TRUE(run(*dialog, [](SettingsDialog&) {}));
    const auto& names = dialog->list(D::kProperty).items;
    EXPECT_EQ(names, (std::vector<std::string>{"Z-Buffer Depth", "Texture filtering"}));
    EXPECT_EQ(dialog->aspect_id(), 0);
    EXPECT_FLOAT_EQ(dialog->aspect_ratio(), 1.0f);
}

TEST_F(SettingsDialogTest, OpeningFillsTheControlsFromTheBlock)
{
    block_->windowed = true;
    auto dialog = make(kThreeAspects);
    dialog->show_on_startup = false;
    run(*dialog, [](SettingsDialog& shown) {
        EXPECT_EQ(shown.list(D::kAdapter).items, RecordingBlock::choices(0));
        EXPECT_EQ(shown.list(D::kColors).items, RecordingBlock::choices(4));
        EXPECT_EQ(shown.screen_area_count(), 3);
        EXPECT_EQ(shown.screen_area_position(), 1);
        EXPECT_EQ(shown.screen_area_text(), "not set yet");
        EXPECT_TRUE(shown.check_box(D::kWindowed).checked);
        EXPECT_FALSE(shown.check_box(D::kShowOnStartup).checked);
        EXPECT_FALSE(shown.list(D::kColors).enabled);
        EXPECT_EQ(shown.list(D::kProperty).items.back(), "Screen Aspect");
        EXPECT_EQ(shown.button_text(D::kRunGame), "&Run game");
        EXPECT_EQ(shown.button_text(D::kQuit), "&Quit");
        EXPECT_FALSE(shown.advanced_shown());
        EXPECT_LT(shown.height(), 200);
    });
}

TEST_F(SettingsDialogTest, WindowedDisablesColourAndRefreshListsAndReachesTheBlock)
{
    auto dialog = make(nullptr);
    run(*dialog, [this](SettingsDialog& shown) {
        for (const bool checked : {true, false}) {
            shown.click(D::kWindowed, checked);
            EXPECT_EQ(block_->windowed, checked);
            EXPECT_EQ(shown.list(D::kColors).enabled, !checked);
            EXPECT_EQ(shown.list(D::kRefreshRate).enabled, !checked);
        }
    });
    EXPECT_EQ(std::count(block_->log.begin(), block_->log.end(), "set_boolean 1 1"), 1);
    EXPECT_EQ(std::count(block_->log.begin(), block_->log.end(), "set_boolean 1 0"), 1);
}

TEST_F(SettingsDialogTest, ChoosingAnAspectTouchesOnlyTheSelection)
{
    auto dialog = make(kThreeAspects);
    run(*dialog, [this](SettingsDialog& shown) {
        shown.select(D::kProperty, 2);  // "Screen Aspect"
        EXPECT_EQ(shown.list(D::kValue).items, (std::vector<std::string>{"4:3", "16:9", "16:10"}));
        EXPECT_FALSE(shown.check_box(D::kEnable).visible);
        const std::vector<std::string> before = block_->log;
        shown.select(D::kValue, 2);
        EXPECT_EQ(block_->log, before);
    });
    EXPECT_EQ(dialog->aspect_id(), 2);
    EXPECT_FLOAT_EQ(dialog->aspect_ratio(), 1.2f);
}

TEST_F(SettingsDialogTest, AdvancedEntriesSetTheirPropertyAndAskForEveryValue)
{
    auto dialog = make(nullptr);
    run(*dialog, [this](SettingsDialog& shown) {
        // Entry 0 is the list property "Z-Buffer Depth".
        EXPECT_TRUE(shown.list(D::kValue).visible);
        block_->log.clear();
        shown.select(D::kValue, 1);
        EXPECT_EQ(block_->log, (std::vector<std::string>{"select 5 1", "announce_all"}));
        EXPECT_EQ(shown.list(D::kValue).selection, 1);
        // Entry 1 is the flag "Texture filtering".
        shown.select(D::kProperty, 1);
        EXPECT_TRUE(shown.check_box(D::kEnable).visible);
        EXPECT_FALSE(shown.list(D::kValue).visible);
        EXPECT_TRUE(shown.check_box(D::kEnable).checked);
        shown.click(D::kEnable, false);
        EXPECT_FALSE(block_->filtering);
        // The trackbar's report moves the screen area and names it.
        shown.move_screen_area(2);
        EXPECT_EQ(block_->chosen[2], 2u);
        EXPECT_EQ(shown.screen_area_text(), "1024 x 768");
        shown.move_screen_area(3);  // past the range: nothing
        EXPECT_EQ(shown.screen_area_text(), "1024 x 768");
    });
}

TEST_F(SettingsDialogTest, SetupOnlyRelabelsTheButtonsAndOkRuns)
{
    auto dialog = make(nullptr);
    dialog->setup_only = true;
    EXPECT_TRUE(run(*dialog, [](SettingsDialog& shown) {
        EXPECT_EQ(shown.button_text(D::kRunGame), "&Ok");
        EXPECT_EQ(shown.button_text(D::kQuit), "&Cancel");
    }));
    auto cancelled = make(nullptr);
    EXPECT_FALSE(run(*cancelled, [](SettingsDialog&) {}, D::kQuit));
}

TEST_F(SettingsDialogTest, WithoutWindowedPropertyTheBoxIsDisabledAndWithoutAdvancedTheListIs)
{
    block_->described = {{1, 0, "Adapter"}, {1, 2, "Screen Area"}};
    auto dialog = make(nullptr);
    run(*dialog, [](SettingsDialog& shown) {
        EXPECT_FALSE(shown.check_box(D::kWindowed).enabled);
        EXPECT_FALSE(shown.list(D::kProperty).enabled);
        EXPECT_FALSE(shown.check_box(D::kEnable).visible);
        EXPECT_FALSE(shown.list(D::kValue).visible);
    });
}

TEST_F(SettingsDialogTest, ABlockOutlivingTheDialogAnnouncesToNobody)
{
    auto dialog = make(nullptr);
    run(*dialog, [](SettingsDialog&) {});
    dialog.reset();
    block_->log.clear();
    block_->announce_all();  // would reach the destroyed dialog
    block_->set_boolean(1, true);
    EXPECT_EQ(block_->log, (std::vector<std::string>{"announce_all", "set_boolean 1 1"}));
}

TEST_F(SettingsDialogTest, ScriptedAnswersChooseAnAspectThenEnd)
{
    auto dialog = make(kThreeAspects);
    struct Case {
        const char* entry;
        bool known;
        int end_code;
    };
    for (const Case& c : {Case{"aspect:2", true, 0}, Case{"aspect:3", false, 0}, Case{"aspect:x", false, 0},
                          Case{"maybe", false, 0}, Case{"cancel", true, D::kQuit}, Case{"ok", true, D::kRunGame}}) {
        EXPECT_EQ(dialog->answer(c.entry), c.known) << c.entry;
        EXPECT_EQ(dialog->end_code(), c.end_code) << c.entry;
    }
    EXPECT_EQ(dialog->aspect_id(), 2);
}

TEST_F(SettingsDialogTest, AnswersFromTheEnvironmentWithoutADisplay)
{
    auto dialog = make(kThreeAspects);
    ::setenv("CORVANE_UI_ANSWERS", "aspect:2,ok", 1);
    const bool accepted = dialog->run(handle_);
    ::unsetenv("CORVANE_UI_ANSWERS");
    EXPECT_TRUE(accepted);
    EXPECT_FLOAT_EQ(dialog->aspect_ratio(), 1.2f);
}

// The view drawn by ImGui without a window: a click on "Windowed" reaches the
// dialog and the block.
TEST_F(SettingsDialogTest, ViewClickOnWindowedReachesDialogAndBlock)
{
    auto dialog = make(kThreeAspects);
    run(*dialog, [this](SettingsDialog& shown) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(static_cast<float>(shown.width()), static_cast<float>(shown.height()));
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The check box square sits at the control's top-left corner.
        const ui::DialogUnits units = ui::font_dialog_units();
        const ImVec2 box(105 * units.x + 5, 40 * units.y + 5);
        for (int frame = 0; frame < 4; ++frame) {
            io.MousePos = box;
            io.MouseDown[0] = frame == 1;
            ImGui::NewFrame();
            draw_settings_dialog(shown);
            ImGui::Render();
        }
        ImGui::DestroyContext();
        EXPECT_TRUE(shown.check_box(D::kWindowed).checked);
        EXPECT_TRUE(block_->windowed);
        EXPECT_FALSE(shown.list(D::kColors).enabled);
        // Drawn, the trackbar reported its position.
        EXPECT_EQ(shown.screen_area_text(), "800 x 600");
    });
}

}  // namespace

namespace {

// Drawn with the dialogs' font, the layout in that font's dialog units keeps
// every caption inside its control and no two controls over each other, with
// the advanced part shown or not: a group box holds its controls, a drop-down
// list's dropped part may lie over others, and "Enable" and the value list share
// one place (only one of them shows).
TEST_F(SettingsDialogTest, EveryCaptionFitsItsControlAndNoControlsOverlap)
{
    auto dialog = make(kThreeAspects);
    run(*dialog, [this](SettingsDialog& shown) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        ui::add_dialog_font();
        ASSERT_FALSE(io.Fonts->Fonts.empty());
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        const ui::DialogUnits units = ui::font_dialog_units();
        EXPECT_GT(units.x, 1.0f);
        EXPECT_GT(units.y, 1.0f);
        shown.set_dialog_units(units.x, units.y);
        // Long choices, as a real device names them.
        block_->described[3].name = "Refresh Frequency";
        for (const bool advanced : {false, true}) {
            shown.click(D::kAdvanced, advanced);
            io.DisplaySize = ImVec2(static_cast<float>(shown.width()), static_cast<float>(shown.height()));
            std::vector<DrawnControl> drawn;
            ImGui::NewFrame();
            draw_settings_dialog(shown, &drawn);
            ImGui::Render();
            ASSERT_GE(drawn.size(), advanced ? 15u : 9u);
            for (const DrawnControl& c : drawn) {
                SCOPED_TRACE("control " + std::to_string(c.id) + (advanced ? " (advanced)" : ""));
                // Within the window, and its caption or content within itself.
                EXPECT_LE(c.right, shown.width() + 0.5f);
                EXPECT_LE(c.drop_down ? c.drawn_bottom : c.bottom, shown.height() + 0.5f);
                EXPECT_GE(c.drawn_left, c.left - 0.5f);
                EXPECT_LE(c.drawn_right, c.right + 0.5f);
                EXPECT_GE(c.drawn_top, c.top - 0.5f);
                EXPECT_LE(c.drawn_bottom, c.bottom + 0.5f);
            }
            const auto closed_bottom = [](const DrawnControl& c) { return c.drop_down ? c.drawn_bottom : c.bottom; };
            const auto inside = [&](const DrawnControl& outer, const DrawnControl& inner) {
                return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
                       closed_bottom(inner) <= outer.bottom;
            };
            for (std::size_t i = 0; i < drawn.size(); ++i)
                for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                    const DrawnControl& a = drawn[i];
                    const DrawnControl& b = drawn[j];
                    if (a.kind == ui::ControlKind::group_box && inside(a, b)) continue;
                    if (b.kind == ui::ControlKind::group_box && inside(b, a)) continue;
                    const bool apart = a.right <= b.left || b.right <= a.left || closed_bottom(a) <= b.top ||
                                       closed_bottom(b) <= a.top;
                    EXPECT_TRUE(apart) << a.id << " and " << b.id << (advanced ? " (advanced)" : "");
                }
            // "Enable" and the value list: one of the pair.
            const auto shows = [&](int id) {
                return std::any_of(drawn.begin(), drawn.end(), [id](const DrawnControl& c) { return c.id == id; });
            };
            if (advanced) EXPECT_NE(shows(D::kEnable), shows(D::kValue));
        }
        ImGui::DestroyContext();
    });
}

}  // namespace
