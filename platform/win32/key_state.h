#pragma once

#include <cstdint>

// GetAsyncKeyState over the window events: the state of a key by its Windows
// virtual-key code, kept from the key events the program's event pump hands out
// once tracking has started. Main thread only.
namespace win32 {

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_F1 = 0x70;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;

// Starts listening to the key events (idempotent); the main window does this.
void track_keys();

// Top bit (0x8000): the key is down now; low bit (1): it was pressed since the
// previous query of that key, which clears it. 0 for keys this layer does not
// know and before tracking started.
std::uint16_t GetAsyncKeyState(int virtual_key);

}  // namespace win32
