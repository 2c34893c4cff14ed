#include "platform/win32/window.h"

#include <SDL.h>

#include <stdexcept>

namespace win32 {
namespace {

SDL_Window* sdl(HWND window) { return static_cast<SDL_Window*>(window); }

int to_int(std::uint32_t size) { return size > 0x7FFFFFFFu ? 0x7FFFFFFF : int(size); }

}  // namespace

Window::Window(const std::string& title, std::uint32_t client_width, std::uint32_t client_height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("Cannot start the video system: ") + SDL_GetError());
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, to_int(client_width),
                               to_int(client_height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("Cannot create the window: " + reason);
    }
}

Window::~Window()
{
    SDL_DestroyWindow(sdl(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::show() { SDL_ShowWindow(sdl(window_)); }

ClientSize client_size(HWND window)
{
    if (!window) return {};
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(sdl(window), &width, &height);
    return {std::uint32_t(width > 0 ? width : 0), std::uint32_t(height > 0 ? height : 0)};
}

void set_client_size(HWND window, std::uint32_t width, std::uint32_t height)
{
    if (!window) return;
    SDL_SetWindowSize(sdl(window), to_int(width), to_int(height));
}

void set_borderless_fullscreen(HWND window, std::uint32_t width, std::uint32_t height)
{
    if (!window) return;
    SDL_SetWindowBordered(sdl(window), SDL_FALSE);
    SDL_SetWindowPosition(sdl(window), 0, 0);
    SDL_SetWindowSize(sdl(window), to_int(width), to_int(height));
}

}  // namespace win32
