#pragma once

class SettingsDialog;

// Draws the settings dialog over the whole display of the current ImGui frame
// and hands the player's actions to the dialog. Main thread only.
void draw_settings_dialog(SettingsDialog& dialog);

// Shows the dialog modally in a window of its own until it ends; the close box
// and a window that cannot be opened answer 2.
int run_settings_window(SettingsDialog& dialog);
