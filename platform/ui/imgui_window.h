#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dialog_font.h"

struct SDL_Window;

namespace ui {

// Starts SDL and opens a centred OpenGL 3 window of that client size with a
// Dear ImGui context and its SDL and OpenGL back ends (light style, DejaVu
// Sans). False, with `error` saying why, when SDL, the window or its context
// cannot be made. close_imgui_gl_window undoes it.
bool open_imgui_gl_window(const std::string& title, int width, int height, std::string* error, SDL_Window*& window,
                          void*& gl_context);
void close_imgui_gl_window(SDL_Window* window, void* gl_context);

// A window of its own drawn by Dear ImGui each frame (SDL2 with an OpenGL 3
// context, light style, DejaVu Sans), for dialogs that draw their own controls.
// Centred on the screen. Main thread only; one at a time.
class ImGuiWindow {
public:
    // Opens the window; nothing (and `error` says why) when SDL, the window or its
    // GL context cannot be made.
    static std::unique_ptr<ImGuiWindow> open(const std::string& title, int width, int height,
                                             std::string* error = nullptr);
    ~ImGuiWindow();
    ImGuiWindow(const ImGuiWindow&) = delete;
    ImGuiWindow& operator=(const ImGuiWindow&) = delete;

    // Waits a little for input, then draws one frame with `draw` inside an ImGui
    // frame. False when the window's close box was used.
    bool frame(const std::function<void()>& draw);
    // Changes the client size, keeping the top-left corner.
    void resize(int width, int height);
    // Centres the window on its display.
    void centre();
    // True once the display reported the window shown (mapped) or exposed.
    bool on_screen() const noexcept { return on_screen_; }
    // Shows and raises the window again (for a window the display never showed).
    void show_again();

private:
    ImGuiWindow(SDL_Window* window, void* gl_context);
    SDL_Window* window_;
    void* gl_context_;
    bool on_screen_ = false;
};

}  // namespace ui
