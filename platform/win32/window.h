#pragma once

#include <cstdint>
#include <string>

// Top-level windows shaped after what the render device and the shell need of
// the Win32 window calls: a window to render into, its client size
// (GetClientRect), fitting it to a display mode (AdjustWindowRectEx and
// SetWindowPos), over SDL2. A window handle is the SDL window itself, so the
// Direct3D stand-in can create its OpenGL context on it.
namespace win32 {

using HWND = void*;

// The size of a window's client area in pixels.
struct ClientSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// An OpenGL-capable top-level window, created hidden, destroyed with its owner.
// Render devices made on it keep only its handle, so it must outlive them.
class Window {
public:
    // Throws std::runtime_error when the video system cannot start or the window
    // cannot be made (the message carries SDL's reason).
    Window(const std::string& title, std::uint32_t client_width, std::uint32_t client_height);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND handle() const noexcept { return window_; }
    void show();

private:
    HWND window_ = nullptr;
};

// The client area's size in drawable pixels (0 x 0 for a null handle).
ClientSize client_size(HWND window);

// Gives the client area this size, keeping the window's position and frame.
void set_client_size(HWND window, std::uint32_t width, std::uint32_t height);

// Removes the frame and makes the window cover width x height pixels from the
// screen's top-left corner, as a full-screen window.
void set_borderless_fullscreen(HWND window, std::uint32_t width, std::uint32_t height);

}  // namespace win32
