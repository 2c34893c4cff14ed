#include "platform/ui/splash_window.h"

#include <SDL.h>

namespace ui {

std::unique_ptr<SplashWindow> SplashWindow::open(const std::uint32_t* argb, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_Window* window = SDL_CreateWindow("Corvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (picture != nullptr && screen != nullptr) {
        SDL_BlitSurface(picture, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    if (picture != nullptr) SDL_FreeSurface(picture);
    // The picture takes the keyboard, as a new window on a desktop does: the keys
    // the player already holds (Shift asks for the settings dialog) are then
    // reported to the program as pressed.
    SDL_SetWindowInputFocus(window);
    // Let the window appear before the long start-up work begins.
    SDL_PumpEvents();
    return std::unique_ptr<SplashWindow>(new SplashWindow(window));
}

void SplashWindow::settle_keyboard()
{
    // SDL's X11 driver takes a new keyboard focus a little after the display reports
    // it; only then does it report the keys held.
    const Uint32 until = SDL_GetTicks() + 300;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_GetKeyboardFocus() == window_ || SDL_TICKS_PASSED(SDL_GetTicks(), until)) return;
        SDL_Delay(10);
    }
}

SplashWindow::~SplashWindow()
{
    // SDL's video stays started for the windows the program makes next: stopping it
    // and starting it again in one process sometimes finds an X display without its
    // RandR output (named "0", 1024 x 768), so the display's modes would change
    // between the splash and the game and stored display settings would not fit.
    SDL_DestroyWindow(window_);
}

}  // namespace ui
