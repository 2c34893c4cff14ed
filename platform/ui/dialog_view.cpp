#include "platform/ui/dialog_view.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

std::string without_cr(const std::string& text)
{
    std::string shown = text;
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    return shown;
}

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

bool enter_pressed() { return pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter); }

// A small round "i" or a triangle with "!", drawn at the cursor.
void draw_icon(MessageBoxIcon icon, float size)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const char* glyph = icon == MessageBoxIcon::information ? "i" : "!";
    if (icon == MessageBoxIcon::information) {
        draw->AddCircleFilled(centre, size * 0.5f, IM_COL32(40, 90, 200, 255));
    } else {
        draw->AddTriangleFilled(ImVec2(centre.x, at.y), ImVec2(at.x + size, at.y + size), ImVec2(at.x, at.y + size),
                                IM_COL32(230, 180, 20, 255));
    }
    const ImVec2 glyph_size = ImGui::CalcTextSize(glyph);
    draw->AddText(ImVec2(centre.x - glyph_size.x * 0.5f, centre.y - glyph_size.y * 0.4f),
                  icon == MessageBoxIcon::information ? IM_COL32_WHITE : IM_COL32_BLACK, glyph);
    ImGui::Dummy(ImVec2(size, size));
}

}  // namespace

DialogView::DialogView(DialogTemplate dialog) : template_(std::move(dialog))
{
    for (const DialogControl& control : template_.controls) items_.push_back({control, without_cr(control.text), true});
}

DialogView::Item* DialogView::find(int id)
{
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.control.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

const DialogView::Item* DialogView::find(int id) const { return const_cast<DialogView*>(this)->find(id); }

void DialogView::set_item_text(int id, std::string text)
{
    if (Item* item = find(id)) {
        item->shown_text = without_cr(text);
        item->control.text = std::move(text);
    }
}

const std::string& DialogView::item_text(int id) const
{
    static const std::string none;
    const Item* item = find(id);
    return item ? item->control.text : none;
}

void DialogView::show_item(int id, bool visible)
{
    if (Item* item = find(id)) item->visible = visible;
}

bool DialogView::item_visible(int id) const
{
    const Item* item = find(id);
    return item && item->visible;
}

void DialogView::open_message_box(std::string caption, std::string text, MessageBoxIcon icon,
                                  std::function<void(bool ok)> on_answer)
{
    if (box_.open) answer_message_box(false);
    box_ = MessageBox{};
    box_.open = true;
    box_.caption = std::move(caption);
    box_.shown_text = without_cr(text);
    box_.text = std::move(text);
    box_.icon = icon;
    box_.on_answer = std::move(on_answer);
}

void DialogView::answer_message_box(bool ok)
{
    if (!box_.open) return;
    auto on_answer = std::move(box_.on_answer);
    box_ = MessageBox{};
    if (on_answer) on_answer(ok);
}

int DialogView::pixel_width() const
{
    const float own = template_.width * units_.x;
    return static_cast<int>(std::max(own, box_.open ? box_.width + 24.0f : 0.0f));
}

int DialogView::pixel_height() const
{
    const float own = template_.height * units_.y;
    return static_cast<int>(std::max(own, box_.open ? box_.height + 24.0f : 0.0f));
}

std::vector<int> DialogView::draw(std::vector<DrawnControl>* drawn)
{
    take_font_units();
    const auto to_pixels = [this](int x, int y) { return ImVec2(x * units_.x, y * units_.y); };
    std::vector<int> clicked;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);

    // The dialog keeps its layout in the middle of a window made larger for a message box.
    const ImVec2 offset((io.DisplaySize.x - template_.width * units_.x) * 0.5f,
                        (io.DisplaySize.y - template_.height * units_.y) * 0.5f);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    const ImVec2 corner(origin.x + offset.x, origin.y + offset.y);  // the dialog's top-left
    for (const Item& item : items_) {
        if (!item.visible) continue;
        const DialogControl& c = item.control;
        const ImVec2 at = to_pixels(c.x, c.y);
        const ImVec2 size = to_pixels(c.width, c.height);
        const ImVec2 top_left(corner.x + at.x, corner.y + at.y);
        const ImVec2 bottom_right(top_left.x + size.x, top_left.y + size.y);
        ImVec2 caption_min = top_left, caption_max = top_left;  // where the caption went
        switch (c.kind) {
            case ControlKind::group_box: {
                const float text_middle = ImGui::GetTextLineHeight() * 0.5f;
                draw->AddRect(ImVec2(top_left.x, top_left.y + text_middle), bottom_right,
                              ImGui::GetColorU32(ImGuiCol_Border));
                if (!item.shown_text.empty()) {
                    caption_min = ImVec2(top_left.x + 8, top_left.y);
                    const ImVec2 text = ImGui::CalcTextSize(item.shown_text.c_str());
                    caption_max = ImVec2(caption_min.x + text.x, caption_min.y + text.y);
                    draw->AddText(caption_min, ImGui::GetColorU32(ImGuiCol_Text), item.shown_text.c_str());
                }
                break;
            }
            case ControlKind::static_text:
                ImGui::SetCursorPos(ImVec2(offset.x + at.x, offset.y + at.y));
                ImGui::PushClipRect(top_left, bottom_right, true);
                ImGui::PushTextWrapPos(offset.x + at.x + size.x);
                ImGui::TextUnformatted(item.shown_text.c_str());
                ImGui::PopTextWrapPos();
                ImGui::PopClipRect();
                // The text's whole wrapped size, also where the clip cuts it.
                caption_min = ImGui::GetItemRectMin();
                caption_max = ImGui::GetItemRectMax();
                break;
            case ControlKind::push_button:
            case ControlKind::default_push_button: {
                ImGui::SetCursorPos(ImVec2(offset.x + at.x, offset.y + at.y));
                ImGui::PushID(c.id);
                if (ImGui::Button(item.shown_text.c_str(), size) && !box_.open) clicked.push_back(c.id);
                ImGui::PopID();
                if (c.kind == ControlKind::default_push_button && !box_.open && enter_pressed())
                    clicked.push_back(c.id);
                // The label with its frame padding, centred in the button as ImGui draws it.
                const ImVec2 text = ImGui::CalcTextSize(item.shown_text.c_str(), nullptr, true);
                const ImVec2 padding = ImGui::GetStyle().FramePadding;
                const ImVec2 label(text.x + padding.x * 2, text.y + padding.y * 2);
                caption_min = ImVec2(top_left.x + (size.x - label.x) * 0.5f, top_left.y + (size.y - label.y) * 0.5f);
                caption_max = ImVec2(caption_min.x + label.x, caption_min.y + label.y);
                break;
            }
        }
        if (drawn != nullptr) {
            DrawnControl record;
            record.id = c.id;
            record.kind = c.kind;
            record.left = at.x;
            record.top = at.y;
            record.right = at.x + size.x;
            record.bottom = at.y + size.y;
            record.drawn_left = caption_min.x - corner.x;
            record.drawn_top = caption_min.y - corner.y;
            record.drawn_right = caption_max.x - corner.x;
            record.drawn_bottom = caption_max.y - corner.y;
            drawn->push_back(record);
        }
    }
    draw_message_box();
    ImGui::End();
    return clicked;
}

void DialogView::draw_message_box()
{
    if (!box_.open) return;
    // "###" keeps one popup id whatever the caption says.
    const std::string title = box_.caption + "###message_box";
    if (!box_.opened_in_imgui) {
        ImGui::OpenPopup(title.c_str());
        box_.opened_in_imgui = true;
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
        return;

    const float icon_size = ImGui::GetTextLineHeight() * 2.0f;
    draw_icon(box_.icon, icon_size);
    ImGui::SameLine(0, icon_size * 0.5f);
    const float wrap = std::min(ImGui::CalcTextSize(box_.shown_text.c_str()).x, 360.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(box_.shown_text.c_str());
    ImGui::PopTextWrapPos();

    const float button_width = 75.0f;
    const float buttons = button_width * 2 + ImGui::GetStyle().ItemSpacing.x;
    ImGui::Spacing();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), (ImGui::GetWindowWidth() - buttons) * 0.5f));
    int answer = -1;
    if (ImGui::Button("OK", ImVec2(button_width, 0)) || enter_pressed()) answer = 1;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(button_width, 0)) || pressed(ImGuiKey_Escape)) answer = 0;
    // ImGui fits a popup into the display, so the room the box needs is worked out
    // here; the window grows to it (see pixel_width and pixel_height).
    const ImGuiStyle& style = ImGui::GetStyle();
    const float text_height = ImGui::CalcTextSize(box_.shown_text.c_str(), nullptr, false, wrap).y;
    box_.width = style.WindowPadding.x * 2 + icon_size * 1.5f + wrap;
    box_.height = ImGui::GetFrameHeight() + style.WindowPadding.y * 2 + std::max(icon_size, text_height) +
                  style.ItemSpacing.y * 2 + ImGui::GetFrameHeight();
    if (answer >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (answer >= 0) answer_message_box(answer == 1);
}

}  // namespace ui
