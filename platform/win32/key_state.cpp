#include "platform/win32/key_state.h"

#include <SDL.h>

#include <array>
#include <memory>

#include "platform/win32/event_pump.h"

namespace win32 {
namespace {

// The scancodes a virtual key stands for (two for the keys found on both sides).
struct KeyOf {
    SDL_Scancode first = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode second = SDL_SCANCODE_UNKNOWN;
};

KeyOf scancodes_of(int key)
{
    if (key >= 'A' && key <= 'Z') return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'))};
    if (key >= '1' && key <= '9') return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - '1'))};
    if (key == '0') return {SDL_SCANCODE_0};
    if (key >= VK_F1 && key < VK_F1 + 12) return {static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (key - VK_F1))};
    switch (key) {
    case VK_BACK:
        return {SDL_SCANCODE_BACKSPACE};
    case VK_TAB:
        return {SDL_SCANCODE_TAB};
    case VK_RETURN:
        return {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    case VK_SHIFT:
        return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    case VK_CONTROL:
        return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    case VK_MENU:
        return {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};
    case VK_ESCAPE:
        return {SDL_SCANCODE_ESCAPE};
    case VK_SPACE:
        return {SDL_SCANCODE_SPACE};
    case VK_LSHIFT:
        return {SDL_SCANCODE_LSHIFT};
    case VK_RSHIFT:
        return {SDL_SCANCODE_RSHIFT};
    default:
        return {};
    }
}

struct Keys {
    std::array<bool, SDL_NUM_SCANCODES> down{};
    std::array<bool, 256> pressed{};  // by virtual key: pressed since its last query

    Keys()
    {
        add_event_listener([this](const SDL_Event& event) {
            if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return;
            down[code] = event.type == SDL_KEYDOWN;
            if (event.type != SDL_KEYDOWN) return;
            for (int key = 1; key < 256; ++key) {
                const KeyOf of = scancodes_of(key);
                if (of.first == code || of.second == code) pressed[static_cast<std::size_t>(key)] = true;
            }
        });
    }
};

std::unique_ptr<Keys>& keys()
{
    static std::unique_ptr<Keys> instance;
    return instance;
}

}  // namespace

void track_keys()
{
    if (!keys()) keys() = std::make_unique<Keys>();
}

std::uint16_t GetAsyncKeyState(int virtual_key)
{
    if (!keys() || virtual_key <= 0 || virtual_key >= 256) return 0;
    Keys& k = *keys();
    const KeyOf of = scancodes_of(virtual_key);
    if (of.first == SDL_SCANCODE_UNKNOWN) return 0;
    const bool down = k.down[of.first] || (of.second != SDL_SCANCODE_UNKNOWN && k.down[of.second]);
    const bool pressed = k.pressed[static_cast<std::size_t>(virtual_key)];
    k.pressed[static_cast<std::size_t>(virtual_key)] = false;
    return static_cast<std::uint16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

}  // namespace win32
