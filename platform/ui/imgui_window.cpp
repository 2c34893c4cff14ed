#include "platform/ui/imgui_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

namespace ui {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

}  // namespace

bool open_imgui_gl_window(const std::string& title, int width, int height, std::string* error, SDL_Window*& window,
                          void*& gl_context)
{
    const auto fail = [error](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
    };
    // Counted start and stop of the subsystems: the game's main window and its
    // Direct3D stand-in use SDL's video too and must outlive the dialog.
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        fail("SDL could not start");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        fail("the window could not be made");
        SDL_QuitSubSystem(kSubsystems);
        return false;
    }
    gl_context = SDL_GL_CreateContext(window);
    if (gl_context == nullptr) {
        fail("the window's OpenGL context could not be made");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(kSubsystems);
        return false;
    }
    SDL_GL_MakeCurrent(window, gl_context);
    SDL_GL_SetSwapInterval(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui::GetStyle().WindowRounding = 0.0f;
    add_dialog_font();
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    return true;
}

void close_imgui_gl_window(SDL_Window* window, void* gl_context)
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl_context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(kSubsystems);
}

std::unique_ptr<ImGuiWindow> ImGuiWindow::open(const std::string& title, int width, int height, std::string* error)
{
    SDL_Window* window = nullptr;
    void* context = nullptr;
    if (!open_imgui_gl_window(title, width, height, error, window, context)) return nullptr;
    return std::unique_ptr<ImGuiWindow>(new ImGuiWindow(window, context));
}

ImGuiWindow::ImGuiWindow(SDL_Window* window, void* gl_context) : window_(window), gl_context_(gl_context) {}

ImGuiWindow::~ImGuiWindow() { close_imgui_gl_window(window_, gl_context_); }

bool ImGuiWindow::frame(const std::function<void()>& draw)
{
    bool open = true;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 50) == 1) {
        do {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                open = false;
            if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window_) &&
                (event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_EXPOSED))
                on_screen_ = true;
            ImGui_ImplSDL2_ProcessEvent(&event);
        } while (SDL_PollEvent(&event) == 1);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window_);
    return open;
}

void ImGuiWindow::resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void ImGuiWindow::centre() { SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED); }

void ImGuiWindow::show_again()
{
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

}  // namespace ui
