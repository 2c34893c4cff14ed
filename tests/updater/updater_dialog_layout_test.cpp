#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_view.h"
#include "updater/updater_dialog.h"
#include "updater/updater_texts.h"

namespace updater {
namespace {

// What the updater's dialog shows at one moment: its status line, the second text
// and the button (hidden while the worker runs).
struct DialogMoment {
    const char* name;
    std::string status;
    std::string second;
    const char* button;  // null: hidden
};

// The captions that do not fit their controls and the controls that overlap, one
// line each; a group box may hold other controls whole.
std::vector<std::string> layout_faults(const std::vector<ui::DrawnControl>& drawn, float width, float height)
{
    std::vector<std::string> faults;
    constexpr float kSlack = 0.5f;
    for (const ui::DrawnControl& c : drawn) {
        const std::string id = "control " + std::to_string(c.id);
        if (c.left < -kSlack || c.top < -kSlack || c.right > width + kSlack || c.bottom > height + kSlack)
            faults.push_back(id + " leaves the dialog");
        if (c.drawn_left < c.left - kSlack || c.drawn_right > c.right + kSlack || c.drawn_top < c.top - kSlack ||
            c.drawn_bottom > c.bottom + kSlack)
            faults.push_back(id + "'s caption (" + std::to_string(c.drawn_right - c.drawn_left) + " x " +
                             std::to_string(c.drawn_bottom - c.drawn_top) + ") leaves its control (" +
                             std::to_string(c.right - c.left) + " x " + std::to_string(c.bottom - c.top) + ")");
    }
    const auto inside = [](const ui::DrawnControl& outer, const ui::DrawnControl& inner) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    };
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const ui::DrawnControl& a = drawn[i];
            const ui::DrawnControl& b = drawn[j];
            if (a.kind == ui::ControlKind::group_box && inside(a, b)) continue;
            if (b.kind == ui::ControlKind::group_box && inside(b, a)) continue;
            if (a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top) continue;
            faults.push_back("controls " + std::to_string(a.id) + " and " + std::to_string(b.id) + " overlap");
        }
    return faults;
}

// The updater's dialog drawn in an ImGui context of its own with the dialogs' font.
class UpdaterDialogLayout : public ::testing::Test {
protected:
    UpdaterDialogLayout()
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        ui::add_dialog_font();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~UpdaterDialogLayout() override { ImGui::DestroyContext(context_); }

    // Shows `moment` and draws one frame the dialog's own size.
    std::vector<ui::DrawnControl> draw(const DialogMoment& moment)
    {
        view_.set_item_text(kStatusId, moment.status);
        view_.set_item_text(kSecondStaticId, moment.second);
        view_.show_item(kButtonId, moment.button != nullptr);
        if (moment.button != nullptr) view_.set_item_text(kButtonId, moment.button);
        view_.take_font_units();
        ImGui::GetIO().DisplaySize =
            ImVec2(static_cast<float>(view_.pixel_width()), static_cast<float>(view_.pixel_height()));
        std::vector<ui::DrawnControl> drawn;
        ImGui::NewFrame();
        view_.draw(&drawn);
        ImGui::Render();
        return drawn;
    }

    ImGuiContext* context_;
    ui::DialogView view_{updater_dialog()};
};

class UpdaterDialogMoments : public UpdaterDialogLayout, public ::testing::WithParamInterface<DialogMoment> {};

TEST_P(UpdaterDialogMoments, EveryCaptionFitsItsControlAndNoControlsOverlap)
{
    const DialogMoment& moment = GetParam();
    ImFont* font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    ASSERT_NE(font, nullptr) << "the dialogs' font (DejaVu Sans) is missing";
    // Every letter shown has a glyph of its own, so the sizes measured are the drawn ones.
    for (const std::string& text : {moment.status, moment.second, std::string(moment.button ? moment.button : "")}) {
        for (const char* at = text.c_str(); *at != '\0';) {
            unsigned int letter = 0;
            at += ImTextCharFromUtf8(&letter, at, nullptr);
            if (letter != '\r' && letter != '\n') {
                EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(letter)), nullptr) << "U+" << std::hex << letter;
            }
        }
    }

    const std::vector<ui::DrawnControl> drawn = draw(moment);
    const ui::DialogUnits units = ui::font_dialog_units();
    EXPECT_EQ(view_.pixel_width(), static_cast<int>(300 * units.x));
    EXPECT_EQ(view_.pixel_height(), static_cast<int>(110 * units.y));
    EXPECT_EQ(drawn.size(), moment.button != nullptr ? 4u : 3u);
    const std::vector<std::string> faults =
        layout_faults(drawn, static_cast<float>(view_.pixel_width()), static_cast<float>(view_.pixel_height()));
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// A path of the length a player's game folder has.
const std::string kGameFile = "/home/player/games/corvane/data/d3d/nvlinker.dll";

INSTANTIATE_TEST_SUITE_P(
    EnglishAndRussian, UpdaterDialogMoments,
    ::testing::Values(
        DialogMoment{"AsDesigned", "Static1", "Static2", texts::kDone},
        DialogMoment{"Usage", texts::kUsage, "", texts::kOk},
        DialogMoment{"ProgramNotFound", texts::kProgramNotFound, "", texts::kOk},
        DialogMoment{"RegistryKeyError", texts::format(texts::kRegistryKeyError, "SOFTWARE\\Lumetrix\\Corvane"), "",
                     texts::kOk},
        DialogMoment{"UpdatingFile", texts::format(texts::kUpdatingFile, "data/d3d/nvlinker.dll"), "", nullptr},
        DialogMoment{"FileInstalled", texts::format(texts::kFileInstalled, kGameFile), "", nullptr},
        DialogMoment{"FileError", texts::format(texts::kFileError, kGameFile), "", texts::kOk},
        DialogMoment{"PackageDamaged",
                     texts::format(texts::kPackageDamaged,
                                   "Package: the entry table reaches beyond the end of the package"),
                     "", texts::kOk},
        DialogMoment{"FolderBusy", texts::format(texts::kFolderBusy, "/home/player/games/corvane"), "", texts::kOk},
        DialogMoment{"Installed", texts::kInstalled, "", texts::kOk}),
    [](const ::testing::TestParamInfo<DialogMoment>& info) { return std::string(info.param.name); });

TEST_F(UpdaterDialogLayout, TheCheckFindsAStatusTooLongForItsLine)
{
    // Three lines where the status line holds two.
    const std::vector<ui::DrawnControl> drawn = draw({"ThreeLines", "one\r\ntwo\r\nthree", "", texts::kOk});
    EXPECT_EQ(layout_faults(drawn, static_cast<float>(view_.pixel_width()), static_cast<float>(view_.pixel_height()))
                  .size(),
              1u);
}

}  // namespace
}  // namespace updater
