#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/window.h"

union SDL_Event;

// The program's one top-level window: the render device draws into it and the
// movies play in it. Its events, handed out by the application's message pump,
// become what the game cares about: typed characters (Application::set_typed,
// each marked as the system's auto-repeat of a held key or as a press),
// the close request (the quit message with 0, the window hidden at once), the
// focus going and coming (the mouse given back and the input released), and the
// left click that takes the input back; an uncovered window is painted black
// until the render device draws again. Main thread only.
class RenderWindow {
public:
    // Makes the window hidden with that title and client size. Throws
    // std::runtime_error when no window can be made.
    RenderWindow(const std::string& title, std::uint32_t client_width, std::uint32_t client_height);
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    win32::HWND handle() const noexcept { return window_.handle(); }
    // In a window (true) or full screen; going full screen takes the mouse back.
    void set_windowed(bool windowed);
    bool windowed() const noexcept { return windowed_; }
    // Whether the program has the focus.
    bool is_active() const noexcept { return active_; }
    void show();
    void hide();
    bool visible() const;

    // Gives the window the picture of the TGA file `file_name` in `folder` as its
    // icon. A missing file changes nothing; an unreadable one changes nothing and
    // writes one line to the debug output. Answers whether the icon was set.
    bool set_icon(const std::string& folder, const std::string& file_name);
    // The size of the icon last set (0 x 0 while the window has none of ours).
    win32::ClientSize icon_size() const noexcept { return icon_size_; }

    // What the window does with one event; events of other windows are ignored
    // except the application-wide quit request.
    void handle_event(const SDL_Event& event);

private:
    // Fills the client area with black and shows it, as when the window is
    // uncovered; the render device's next frame draws over it.
    void paint_black();

    win32::Window window_;
    bool windowed_ = false;
    bool active_ = true;
    bool key_repeat_ = false;  // the last key event was an auto-repeated key-down
    int listener_ = 0;
    win32::ClientSize icon_size_;
};

// While set, key_state answers 0 unless forced; the game sets it while a line is
// typed so that typing does not also trigger keys.
void set_typing_lock(bool locked);
// The key's state as win32::GetAsyncKeyState gives it (0x8000 down now, 1
// pressed since the last query), or 0 while the typing lock is set and `force`
// is not.
std::uint16_t key_state(int virtual_key, bool force);
