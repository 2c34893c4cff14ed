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
    // Let the window appear before the long start-up work begins.
    SDL_PumpEvents();
    return std::unique_ptr<SplashWindow>(new SplashWindow(window));
}

SplashWindow::~SplashWindow()
{
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace ui
