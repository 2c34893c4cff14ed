#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/window.h"

namespace win32 {
namespace {

SDL_Window* sdl(const Window& window) { return static_cast<SDL_Window*>(window.handle()); }

TEST(Window, StartsHiddenWithTheAskedClientSize)
{
    Window window("test", 320, 200);
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_EQ(client_size(window.handle()), (ClientSize{320, 200}));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl(window)) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl(window)) & SDL_WINDOW_OPENGL);
    window.show();
    EXPECT_FALSE(SDL_GetWindowFlags(sdl(window)) & SDL_WINDOW_HIDDEN);
}

TEST(Window, SettingTheClientSizeKeepsThePositionAndTheFrame)
{
    Window window("test", 320, 200);
    SDL_SetWindowPosition(sdl(window), 40, 30);
    set_client_size(window.handle(), 640, 480);
    EXPECT_EQ(client_size(window.handle()), (ClientSize{640, 480}));
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl(window), &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl(window)) & SDL_WINDOW_BORDERLESS);
}

TEST(Window, BorderlessFullScreenCoversTheSizeFromTheScreensCorner)
{
    Window window("test", 320, 200);
    SDL_SetWindowPosition(sdl(window), 40, 30);
    set_borderless_fullscreen(window.handle(), 800, 600);
    EXPECT_EQ(client_size(window.handle()), (ClientSize{800, 600}));
    int x = -1, y = -1;
    SDL_GetWindowPosition(sdl(window), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // SDL's headless driver keeps no window frames to remove.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {
        EXPECT_TRUE(SDL_GetWindowFlags(sdl(window)) & SDL_WINDOW_BORDERLESS);
    }
}

TEST(Window, ANullHandleHasNoClientArea)
{
    EXPECT_EQ(client_size(nullptr), (ClientSize{0, 0}));
    set_client_size(nullptr, 10, 10);
    set_borderless_fullscreen(nullptr, 10, 10);
}

}  // namespace
}  // namespace win32
