#pragma once

#include <vector>

#include "platform/ui/dialog_template.h"

class SettingsDialog;

// One control of the settings dialog as the view drew it (the dialog layer's
// record; the layout's dialog units are converted with the font's units).
using DrawnControl = ui::DrawnControl;

// Draws the settings dialog over the whole display of the current ImGui frame
// and hands the player's actions to the dialog. The layout is the dialog
// resource's, in dialog units of the current font (ui::font_dialog_units).
// `drawn`, when given, receives every visible control. Main thread only.
void draw_settings_dialog(SettingsDialog& dialog, std::vector<DrawnControl>* drawn = nullptr);

// Shows the dialog modally in a window of its own until it ends; the close box
// and a window that cannot be opened answer 2.
int run_settings_window(SettingsDialog& dialog);
