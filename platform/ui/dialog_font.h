#pragma once

#include "platform/ui/dialog_template.h"

// The font the dialogs are drawn with, and the pixels of a dialog unit in it.
namespace ui {

// Adds the dialogs' font (DejaVu Sans with Latin-1 and Cyrillic) to the current
// ImGui context's atlas when the font file is there.
void add_dialog_font();

// Pixels per dialog unit.
struct DialogUnits {
    float x = kPixelsPerDialogUnitX, y = kPixelsPerDialogUnitY;
};

// Pixels per dialog unit for the current ImGui context's first font, as dialog
// units are defined: a quarter of its average character width (over the 52
// letters A-Z and a-z) across, an eighth of its height down. Builds the font
// atlas when it is not built yet; without a font, the 8-point dialog font's.
DialogUnits font_dialog_units();

}  // namespace ui
