#pragma once

#include <string>
#include <vector>

// A dialog described as a Win32 dialog resource describes it: a caption, a size and
// controls placed in dialog units of the dialogs' 8-point font.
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
// an eighth of its height down (6 x 13 pixels for the 8-point dialog font).
inline constexpr float kPixelsPerDialogUnitX = 1.5f;
inline constexpr float kPixelsPerDialogUnitY = 1.625f;

enum class MessageBoxIcon { information, exclamation };

}  // namespace ui
