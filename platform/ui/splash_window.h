#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace ui {

// A borderless, top-most window centred on the screen that shows one picture
// until it is destroyed. It starts SDL's video and leaves it started, for the
// program's own windows. Main thread only.
class SplashWindow {
public:
    // Shows `width` x `height` pixels of 32-bit ARGB (rows top to bottom); nothing
    // when SDL or the window cannot be made.
    static std::unique_ptr<SplashWindow> open(const std::uint32_t* argb, int width, int height);
    ~SplashWindow();

    // Waits a moment (at most about 300 ms) until the window has the keyboard,
    // so the key events it brings (the keys already held) are queued for the
    // program's event pump.
    void settle_keyboard();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

private:
    explicit SplashWindow(SDL_Window* window) : window_(window) {}
    SDL_Window* window_;
};

}  // namespace ui
