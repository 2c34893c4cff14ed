#include "platform/ui/dialog_window.h"

#include "platform/ui/imgui_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

bool named(const char* variable) { return std::getenv(variable) != nullptr && *std::getenv(variable) != '\0'; }

}  // namespace

bool display_available()
{
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return false;
    }
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

std::unique_ptr<DialogWindow> DialogWindow::open(DialogTemplate dialog, std::string* error)
{
    SDL_Window* window = nullptr;
    void* context = nullptr;
    // Opened at the 8-point dialog font's size, then fitted to the units of the font
    // the window draws with, which exists only with the window's ImGui context.
    const int width = static_cast<int>(dialog.width * kPixelsPerDialogUnitX);
    const int height = static_cast<int>(dialog.height * kPixelsPerDialogUnitY);
    if (!open_imgui_gl_window(dialog.caption, width, height, error, window, context)) return nullptr;
    const Uint32 wake_event = SDL_RegisterEvents(1);
    std::unique_ptr<DialogWindow> opened(new DialogWindow(std::move(dialog), window, context, wake_event));
    opened->view_.take_font_units();
    opened->fit_window();
    return opened;
}

DialogWindow::DialogWindow(DialogTemplate dialog, SDL_Window* window, void* gl_context, std::uint32_t wake_event)
    : view_(std::move(dialog)), window_(window), gl_context_(gl_context), wake_event_(wake_event)
{
}

DialogWindow::~DialogWindow() { close_imgui_gl_window(window_, gl_context_); }

void DialogWindow::wake()
{
    SDL_Event event{};
    event.type = wake_event_;
    SDL_PushEvent(&event);
}

std::vector<int> DialogWindow::pump(std::chrono::milliseconds timeout)
{
    // Sleep until something happens instead of spinning; then take all that is waiting.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout.count())) == 1) {
        do {
            // The close box (SDL_QUIT, SDL_WINDOWEVENT_CLOSE) is deliberately left unanswered.
            if (event.type != wake_event_) ImGui_ImplSDL2_ProcessEvent(&event);
        } while (SDL_PollEvent(&event) == 1);
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::vector<int> clicked = view_.draw();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window_);
    fit_window();
    return clicked;
}

void DialogWindow::fit_window()
{
    // A message box larger than the dialog widens the window while it is open.
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != view_.pixel_width() || height != view_.pixel_height()) {
        SDL_SetWindowSize(window_, view_.pixel_width(), view_.pixel_height());
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

}  // namespace ui
