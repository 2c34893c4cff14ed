#include "Source/Shell/settings_dialog_view.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Source/Shell/settings_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/imgui_window.h"
#include "platform/win32/debug_output.h"

namespace {

using D = SettingsDialog;

// How long the window may stay unseen before it is shown again, and how long a
// scripted start waits for it at most.
constexpr std::chrono::seconds kShowAgainAfter{2};
constexpr std::chrono::seconds kScriptedWaitLimit{10};

// A control's label without its "&" access-key marks, with the control id as ImGui id.
std::string label(const std::string& text, int id)
{
    std::string shown;
    for (char c : text)
        if (c != '&') shown += c;
    return shown + "##" + std::to_string(id);
}

// The dialog's controls in dialog units, as its resource places them.
struct Place {
    int id;
    float x, y, w, h;
};
constexpr Place kRunGame{D::kRunGame, 105, 60, 45, 14}, kQuitButton{D::kQuit, 155, 60, 40, 14},
    kWindowed{D::kWindowed, 105, 40, 60, 10}, kScreenArea{D::kScreenArea, 10, 15, 85, 20},
    kScreenAreaText{D::kScreenAreaText, 10, 35, 85, 8}, kScreenAreaGroup{-1, 5, 5, 95, 45},
    kAdvanced{D::kAdvanced, 5, 65, 75, 10}, kColorsGroup{1012, 105, 5, 90, 30}, kColors{D::kColors, 110, 15, 78, 44},
    kAdapter{D::kAdapter, 75, 90, 119, 55}, kRefreshRate{D::kRefreshRate, 75, 110, 119, 55},
    kAdapterLabel{-2, 10, 92, 60, 8}, kRefreshLabel{-3, 21, 111, 49, 8}, kShowOnStartup{D::kShowOnStartup, 5, 55, 93, 10},
    kPropertyLabel{-4, 20, 130, 50, 8}, kEnable{D::kEnable, 75, 150, 70, 15}, kProperty{D::kProperty, 75, 130, 120, 105},
    kValue{D::kValue, 75, 150, 120, 105};
constexpr float kSeparatorY = 80;

// Draws one dialog: the font's units, where the dialog's corner lies, and what was drawn.
struct Painter {
    ui::DialogUnits units;
    std::vector<DrawnControl>* drawn;
    DrawnControl scratch{};  // stands in for the record when nothing is recorded

    ImVec2 at(float x, float y) const { return {x * units.x, y * units.y}; }

    DrawnControl& record(const Place& place, ui::ControlKind kind)
    {
        if (drawn == nullptr) return scratch = DrawnControl{};
        DrawnControl control;
        control.id = place.id;
        control.kind = kind;
        control.left = place.x * units.x;
        control.top = place.y * units.y;
        control.right = (place.x + place.w) * units.x;
        control.bottom = (place.y + place.h) * units.y;
        drawn->push_back(control);
        return drawn->back();
    }
    // The last ImGui item's rectangle, relative to the window.
    static void item_rect(DrawnControl& control)
    {
        const ImVec2 origin = ImGui::GetWindowPos();
        control.drawn_left = ImGui::GetItemRectMin().x - origin.x;
        control.drawn_top = ImGui::GetItemRectMin().y - origin.y;
        control.drawn_right = ImGui::GetItemRectMax().x - origin.x;
        control.drawn_bottom = ImGui::GetItemRectMax().y - origin.y;
    }
    // Text at the control's top-left corner (right-aligned or centred in its width).
    void text(const Place& place, const char* caption, float align, ui::ControlKind kind = ui::ControlKind::static_text)
    {
        const float width = ImGui::CalcTextSize(caption).x;
        const ImVec2 corner = at(place.x, place.y);
        ImGui::SetCursorPos({corner.x + (place.w * units.x - width) * align, corner.y});
        ImGui::TextUnformatted(caption);
        item_rect(record(place, kind));
    }
    void group(const Place& place, const char* caption)
    {
        // The frame at the caption's middle, the caption over it, as Windows draws a group box.
        const ImVec2 origin = ImGui::GetWindowPos();
        const ImVec2 corner = at(place.x, place.y);
        const float middle = ImGui::GetTextLineHeight() * 0.5f;
        ImGui::GetWindowDrawList()->AddRect({origin.x + corner.x, origin.y + corner.y + middle},
                                            {origin.x + corner.x + place.w * units.x,
                                             origin.y + corner.y + place.h * units.y},
                                            ImGui::GetColorU32(ImGuiCol_Border));
        const Place caption_place{place.id, place.x + 2, place.y, place.w - 4, place.h};
        const float width = ImGui::CalcTextSize(caption).x;
        const ImVec2 text_at = at(caption_place.x, caption_place.y);
        ImGui::GetWindowDrawList()->AddRectFilled(
            {origin.x + text_at.x - 2, origin.y + text_at.y},
            {origin.x + text_at.x + width + 2, origin.y + text_at.y + ImGui::GetTextLineHeight()},
            ImGui::GetColorU32(ImGuiCol_WindowBg));
        ImGui::SetCursorPos(text_at);
        ImGui::TextUnformatted(caption);
        DrawnControl& control = record(place, ui::ControlKind::group_box);
        item_rect(control);
    }
    void check_box(D& dialog, const Place& place, const char* caption)
    {
        const D::CheckBox& box = dialog.check_box(place.id);
        if (!box.visible) return;
        ImGui::SetCursorPos(at(place.x, place.y));
        bool checked = box.checked;
        ImGui::BeginDisabled(!box.enabled);
        if (ImGui::Checkbox(label(caption, place.id).c_str(), &checked)) dialog.click(place.id, checked);
        ImGui::EndDisabled();
        DrawnControl& control = record(place, ui::ControlKind::static_text);
        control.check_box = true;
        item_rect(control);
    }
    void drop_down(D& dialog, const Place& place)
    {
        const D::List& list = dialog.list(place.id);
        if (!list.visible) return;
        ImGui::SetCursorPos(at(place.x, place.y));
        ImGui::SetNextItemWidth(place.w * units.x);
        const bool selected = list.selection >= 0 && static_cast<std::size_t>(list.selection) < list.items.size();
        const std::string preview = selected ? list.items[static_cast<std::size_t>(list.selection)] : std::string();
        ImGui::BeginDisabled(!list.enabled);
        const bool open = ImGui::BeginCombo(label("", place.id).c_str(), preview.c_str());
        // The closed part, and the room its longest choice needs beside the arrow.
        DrawnControl& control = record(place, ui::ControlKind::static_text);
        control.drop_down = true;
        item_rect(control);
        float widest = 0;
        for (const std::string& item : list.items) widest = std::max(widest, ImGui::CalcTextSize(item.c_str()).x);
        control.drawn_right = control.drawn_left + widest + ImGui::GetStyle().FramePadding.x * 2 + ImGui::GetFrameHeight();
        if (open) {
            for (std::size_t i = 0; i < list.items.size(); ++i) {
                const std::string item = list.items[i] + "##" + std::to_string(i);
                if (ImGui::Selectable(item.c_str(), static_cast<std::int32_t>(i) == list.selection))
                    dialog.select(place.id, static_cast<std::int32_t>(i));
            }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
    }
    bool button(const Place& place, const std::string& caption)
    {
        ImGui::SetCursorPos(at(place.x, place.y));
        const bool clicked = ImGui::Button(label(caption, place.id).c_str(), at(place.w, place.h));
        DrawnControl& control = record(place, ui::ControlKind::push_button);
        const ImVec2 size = ImGui::CalcTextSize(label(caption, place.id).c_str(), nullptr, true);
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        control.drawn_left = control.left + (control.right - control.left - size.x) * 0.5f - padding.x;
        control.drawn_right = control.drawn_left + size.x + padding.x * 2;
        control.drawn_top = control.top;
        control.drawn_bottom = control.top + size.y + padding.y * 2;
        return clicked;
    }
};

}  // namespace

void draw_settings_dialog(SettingsDialog& dialog, std::vector<DrawnControl>* drawn)
{
    Painter paint{ui::font_dialog_units(), drawn};
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // Controls of 10 dialog units (check boxes, closed lists) hold the font and a
    // thin frame, and a frame line shows each check box on its own.
    const float frame = 10 * paint.units.y;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        {ImGui::GetStyle().FramePadding.x, std::max(0.0f, (frame - ImGui::GetFontSize()) * 0.5f - 1)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("Corvane settings dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);

    paint.group(kScreenAreaGroup, "Screen area");
    // The trackbar: its range is 0 to count - 1; it reports its position while drawn.
    ImGui::SetCursorPos(paint.at(kScreenArea.x, kScreenArea.y + 4));
    ImGui::SetNextItemWidth(kScreenArea.w * paint.units.x);
    int position = dialog.screen_area_position();
    const int last = dialog.screen_area_count() - 1;
    ImGui::SliderInt("##1006", &position, 0, last < 0 ? 0 : last, "");
    Painter::item_rect(paint.record(kScreenArea, ui::ControlKind::static_text));
    if (last >= 0) dialog.move_screen_area(position);
    paint.text(kScreenAreaText, dialog.screen_area_text().c_str(), 0.5f);

    paint.group(kColorsGroup, "Colors");
    paint.drop_down(dialog, kColors);
    paint.check_box(dialog, kWindowed, "&Windowed");
    paint.check_box(dialog, kShowOnStartup, "&Show settings on startup");
    paint.check_box(dialog, kAdvanced, "&Advanced settings");
    if (paint.button(kRunGame, dialog.button_text(D::kRunGame))) dialog.click(D::kRunGame);
    if (paint.button(kQuitButton, dialog.button_text(D::kQuit))) dialog.click(D::kQuit);

    if (dialog.advanced_shown()) {
        ImGui::SetCursorPos(paint.at(5, kSeparatorY));
        ImGui::Separator();
        paint.text(kAdapterLabel, "Graphics adaptor", 1.0f);
        paint.drop_down(dialog, kAdapter);
        paint.text(kRefreshLabel, "Refresh rate", 1.0f);
        paint.drop_down(dialog, kRefreshRate);
        paint.text(kPropertyLabel, "Property", 1.0f);
        paint.drop_down(dialog, kProperty);
        paint.check_box(dialog, kEnable, "Enable");
        paint.drop_down(dialog, kValue);
    }
    if (ImGui::IsKeyPressed(ImGuiKey_Enter)) dialog.click(D::kRunGame);
    ImGui::End();
    ImGui::PopStyleVar(3);
}

int run_settings_window(SettingsDialog& dialog)
{
    std::string error;
    auto window = ui::ImGuiWindow::open("Corvane settings dialog", dialog.width(), dialog.height(), &error);
    if (!window) {
        win32::OutputDebugStringA("Settings dialog: " + error + "\n");
        return SettingsDialog::kQuit;
    }
    // The layout's dialog units in the pixels of the font the window draws with.
    const ui::DialogUnits units = ui::font_dialog_units();
    dialog.set_dialog_units(units.x, units.y);
    window->resize(dialog.width(), dialog.height());
    window->centre();
    // Scripted answers (CORVANE_UI_ANSWERS) are taken once the window is on screen,
    // so a scripted start shows the same window a player sees.
    const bool scripted = std::getenv("CORVANE_UI_ANSWERS") != nullptr;
    const auto opened = std::chrono::steady_clock::now();
    bool reported = false, shown_again = false;
    int height = dialog.height();
    while (dialog.end_code() == 0) {
        if (!window->frame([&dialog] { draw_settings_dialog(dialog); })) return SettingsDialog::kQuit;
        if (window->on_screen() && !reported) {
            win32::OutputDebugStringA("Settings dialog: window on screen\n");
            reported = true;
        }
        if (!window->on_screen() && !shown_again && std::chrono::steady_clock::now() - opened > kShowAgainAfter) {
            // A dialog the player cannot see would wait for ever: show it again.
            win32::OutputDebugStringA("Settings dialog: the display did not show the window; showing it again\n");
            window->show_again();
            shown_again = true;
        }
        if (scripted && (window->on_screen() || std::chrono::steady_clock::now() - opened > kScriptedWaitLimit))
            return dialog.answer_scripted();
        if (dialog.height() != height) {
            height = dialog.height();
            window->resize(dialog.width(), height);
        }
    }
    return dialog.end_code();
}
