#pragma once

#include <SDL.h>

#include <cstdint>

namespace dinput8::sdl {

// The key code of an SDL scan code; 0 for a key without one.
std::uint8_t key_code_of(SDL_Scancode scancode) noexcept;

// The SDL scan code of a key code; SDL_SCANCODE_UNKNOWN for a code without one.
SDL_Scancode scancode_of(std::uint8_t key_code) noexcept;

}  // namespace dinput8::sdl
