#pragma once

#include <string>
#include <vector>

// A dialog described as a Win32 dialog resource describes it: a caption, a size and
// controls placed in dialog units of the font the dialog is drawn with.
namespace ui {

enum class ControlKind { push_button, default_push_button, group_box, static_text };

struct DialogControl {
    int id = 0;
    ControlKind kind = ControlKind::static_text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    std::string text;                         // UTF-8
};

struct DialogTemplate {
    std::string caption;
    int width = 0, height = 0;  // dialog units
    std::vector<DialogControl> controls;
};

// Pixels per dialog unit: a quarter of the font's average character width across,
// an eighth of its height down. These are the 8-point dialog font's (6 x 13
// pixels); dialogs drawn in another font take its own (font_dialog_units).
inline constexpr float kPixelsPerDialogUnitX = 1.5f;
inline constexpr float kPixelsPerDialogUnitY = 1.625f;

// One control as a dialog drew it, in pixels relative to the dialog's top-left
// corner: its rectangle from the layout and the rectangle its caption or content
// took (for a drop-down, the room its longest choice needs).
struct DrawnControl {
    int id = 0;
    ControlKind kind = ControlKind::static_text;
    bool drop_down = false, check_box = false;
    float left = 0, top = 0, right = 0, bottom = 0;                          // the control
    float drawn_left = 0, drawn_top = 0, drawn_right = 0, drawn_bottom = 0;  // its caption or content
};

enum class MessageBoxIcon { information, exclamation };

}  // namespace ui
