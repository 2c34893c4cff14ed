#pragma once

#include <functional>
#include <string>

#include "platform/win32/window.h"

// Error message boxes (MessageBoxA with an error icon and an OK button): an SDL
// box over the owner window, or standard error when no box can be shown (no
// display). Main thread only.
namespace win32 {

// Shows `text` under `caption` and returns when it is answered. `owner` may be null.
void show_error_box(HWND owner, const std::string& caption, const std::string& text);

namespace testing {
// Test seam: while set, boxes go to sink (caption, text) instead of the screen;
// an empty function restores the real boxes.
void set_message_box_sink(std::function<void(const std::string& caption, const std::string& text)> sink);
}  // namespace testing
}  // namespace win32
