#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_template.h"

namespace ui {

// The state of one dialog (texts and visibility of its controls, and at most one
// open OK/Cancel message box over it) and its drawing with Dear ImGui. It draws
// into whatever ImGui frame is current, so it can be drawn without a window.
// Main thread only.
class DialogView {
public:
    explicit DialogView(DialogTemplate dialog);

    const DialogTemplate& dialog_template() const noexcept { return template_; }

    // Texts are UTF-8; a CR LF or LF ends a line. Unknown ids are ignored.
    void set_item_text(int id, std::string text);
    // The text as last set ("" for an unknown id).
    const std::string& item_text(int id) const;
    void show_item(int id, bool visible);
    bool item_visible(int id) const;

    // Opens a modal box with OK and Cancel over the dialog; `on_answer` receives true
    // for OK once it is answered (by a click, Enter, Escape or answer_message_box).
    // A box still open is answered Cancel first.
    void open_message_box(std::string caption, std::string text, MessageBoxIcon icon,
                          std::function<void(bool ok)> on_answer);
    bool message_box_open() const noexcept { return box_.open; }
    const std::string& message_box_caption() const noexcept { return box_.caption; }
    const std::string& message_box_text() const noexcept { return box_.text; }
    MessageBoxIcon message_box_icon() const noexcept { return box_.icon; }
    void answer_message_box(bool ok);

    // Draws the dialog over the whole display of the current ImGui frame and answers
    // the ids of the buttons clicked in it. While a message box is open only the box
    // takes input. Enter presses the default button; Escape does nothing to the
    // dialog (in a message box it answers Cancel). The layout's dialog units are
    // those of the frame's font (take_font_units). `drawn`, when given, receives
    // every visible control of the dialog (not of its message box).
    std::vector<int> draw(std::vector<DrawnControl>* drawn = nullptr);

    // Takes the dialog units of the current ImGui context's font, as draw() does;
    // until then (no font yet) those of the 8-point dialog font.
    void take_font_units() { units_ = font_dialog_units(); }
    DialogUnits dialog_units() const noexcept { return units_; }

    // The size in pixels the dialog needs: its own, or more while a larger message
    // box is open (known after the box was drawn once).
    int pixel_width() const;
    int pixel_height() const;

private:
    struct Item {
        DialogControl control;
        std::string shown_text;  // without CR
        bool visible = true;
    };
    struct MessageBox {
        bool open = false;
        bool opened_in_imgui = false;
        std::string caption, text, shown_text;
        MessageBoxIcon icon = MessageBoxIcon::information;
        std::function<void(bool)> on_answer;
        float width = 0, height = 0;
    };
    Item* find(int id);
    const Item* find(int id) const;
    void draw_message_box();

    DialogTemplate template_;
    std::vector<Item> items_;
    MessageBox box_;
    DialogUnits units_;
};

}  // namespace ui
