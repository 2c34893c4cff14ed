#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/dialog_host.h"

struct SDL_Window;

namespace ui {

// True when there is a display to show a window on: an X11 or Wayland display is
// named, and SDL is not told to draw off screen or into nothing.
bool display_available();

// A dialog in a window of its own: SDL2 with an OpenGL 3 context, drawn by Dear
// ImGui with DejaVu Sans (Latin-1, Cyrillic and common punctuation), its layout
// in dialog units of that font. The window is centred on the screen; its close
// box does nothing. Main thread only, except wake(). One window at a time.
class DialogWindow : public DialogHost {
public:
    // Opens the window (also under SDL's off-screen driver). Nothing when SDL, the
    // window or its GL context cannot be made; `error` then says why.
    static std::unique_ptr<DialogWindow> open(DialogTemplate dialog, std::string* error = nullptr);
    ~DialogWindow() override;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    DialogView& view() override { return view_; }
    std::vector<int> pump(std::chrono::milliseconds timeout) override;
    void wake() override;

private:
    DialogWindow(DialogTemplate dialog, SDL_Window* window, void* gl_context, std::uint32_t wake_event);
    void fit_window();

    DialogView view_;
    SDL_Window* window_;
    void* gl_context_;
    std::uint32_t wake_event_;
};

}  // namespace ui
