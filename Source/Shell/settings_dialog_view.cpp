#include "Source/Shell/settings_dialog_view.h"

#include <imgui.h>

#include <cstdio>
#include <string>

#include "Source/Shell/settings_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/imgui_window.h"
#include "platform/win32/debug_output.h"

namespace {

using D = SettingsDialog;

// Dialog units of the dialog's layout to pixels.
ImVec2 at(float x, float y) { return {x * ui::kPixelsPerDialogUnitX, y * ui::kPixelsPerDialogUnitY}; }

// A control's label without its "&" access-key marks, with the control id as ImGui id.
std::string label(const std::string& text, int id)
{
    std::string shown;
    for (char c : text)
        if (c != '&') shown += c;
    return shown + "##" + std::to_string(id);
}

void static_text(float x, float y, const char* text)
{
    ImGui::SetCursorPos(at(x, y));
    ImGui::TextUnformatted(text);
}

void check_box(D& dialog, int id, const char* text, float x, float y)
{
    const D::CheckBox& box = dialog.check_box(id);
    if (!box.visible) return;
    ImGui::SetCursorPos(at(x, y));
    bool checked = box.checked;
    ImGui::BeginDisabled(!box.enabled);
    if (ImGui::Checkbox(label(text, id).c_str(), &checked)) dialog.click(id, checked);
    ImGui::EndDisabled();
}

void drop_down(D& dialog, int id, float x, float y, float width)
{
    const D::List& list = dialog.list(id);
    if (!list.visible) return;
    ImGui::SetCursorPos(at(x, y));
    ImGui::SetNextItemWidth(width * ui::kPixelsPerDialogUnitX);
    const bool selected = list.selection >= 0 && static_cast<std::size_t>(list.selection) < list.items.size();
    const std::string preview = selected ? list.items[static_cast<std::size_t>(list.selection)] : std::string();
    ImGui::BeginDisabled(!list.enabled);
    if (ImGui::BeginCombo(label("", id).c_str(), preview.c_str())) {
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const std::string item = list.items[i] + "##" + std::to_string(i);
            if (ImGui::Selectable(item.c_str(), static_cast<std::int32_t>(i) == list.selection))
                dialog.select(id, static_cast<std::int32_t>(i));
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

}  // namespace

void draw_settings_dialog(SettingsDialog& dialog)
{
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Corvane settings dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);

    static_text(5, 5, "Screen area");
    // The trackbar: its range is 0 to count - 1; it reports its position while drawn.
    ImGui::SetCursorPos(at(10, 15));
    ImGui::SetNextItemWidth(85 * ui::kPixelsPerDialogUnitX);
    int position = dialog.screen_area_position();
    const int last = dialog.screen_area_count() - 1;
    ImGui::SliderInt("##1006", &position, 0, last < 0 ? 0 : last, "");
    if (last >= 0) dialog.move_screen_area(position);
    ImGui::SetCursorPos(at(10, 35));
    ImGui::TextUnformatted(dialog.screen_area_text().c_str());

    static_text(105, 5, "Colors");
    drop_down(dialog, D::kColors, 110, 15, 78);
    check_box(dialog, D::kWindowed, "&Windowed", 105, 40);
    check_box(dialog, D::kShowOnStartup, "&Show settings on startup", 5, 55);
    check_box(dialog, D::kAdvanced, "&Advanced settings", 5, 65);

    ImGui::SetCursorPos(at(105, 60));
    if (ImGui::Button(label(dialog.button_text(D::kRunGame), D::kRunGame).c_str(), at(45, 14))) dialog.click(D::kRunGame);
    ImGui::SetCursorPos(at(155, 60));
    if (ImGui::Button(label(dialog.button_text(D::kQuit), D::kQuit).c_str(), at(40, 14))) dialog.click(D::kQuit);

    if (dialog.advanced_shown()) {
        ImGui::SetCursorPos(at(5, 80));
        ImGui::Separator();
        static_text(10, 92, "Graphics adaptor");
        drop_down(dialog, D::kAdapter, 75, 90, 119);
        static_text(21, 111, "Refresh rate");
        drop_down(dialog, D::kRefreshRate, 75, 110, 119);
        static_text(20, 130, "Property");
        drop_down(dialog, D::kProperty, 75, 130, 120);
        check_box(dialog, D::kEnable, "Enable", 75, 150);
        drop_down(dialog, D::kValue, 75, 150, 120);
    }
    if (ImGui::IsKeyPressed(ImGuiKey_Enter)) dialog.click(D::kRunGame);
    ImGui::End();
}

int run_settings_window(SettingsDialog& dialog)
{
    std::string error;
    auto window = ui::ImGuiWindow::open("Corvane settings dialog", dialog.width(), dialog.height(), &error);
    if (!window) {
        win32::OutputDebugStringA("Settings dialog: " + error + "\n");
        return SettingsDialog::kQuit;
    }
    int height = dialog.height();
    while (dialog.end_code() == 0) {
        if (!window->frame([&dialog] { draw_settings_dialog(dialog); })) return SettingsDialog::kQuit;
        if (dialog.height() != height) {
            height = dialog.height();
            window->resize(dialog.width(), height);
        }
    }
    return dialog.end_code();
}
