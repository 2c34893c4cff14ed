#include "platform/ui/dialog_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ui {

namespace {

constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 13.0f;

// Latin-1, Cyrillic (with its supplement), general punctuation ("…", "–", "“"),
// the euro sign, "№" and "™": what the dialogs' Windows-1251 and Latin texts use.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20AC,
                                    0x20AC, 0x2116, 0x2116, 0x2122, 0x2122, 0};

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
    const auto fail = [error](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL could not start");
    const Uint32 wake_event = SDL_RegisterEvents(1);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const int width = static_cast<int>(dialog.width * kPixelsPerDialogUnitX);
    const int height = static_cast<int>(dialog.height * kPixelsPerDialogUnitY);
    SDL_Window* window = SDL_CreateWindow(dialog.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        fail("the window could not be made");
        SDL_Quit();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        fail("the window's OpenGL context could not be made");
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui::GetStyle().WindowRounding = 0.0f;
    if (std::filesystem::exists(kFontFile)) io.Fonts->AddFontFromFileTTF(kFontFile, kFontPixels, nullptr, kGlyphRanges);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    return std::unique_ptr<DialogWindow>(new DialogWindow(std::move(dialog), window, context, wake_event));
}

DialogWindow::DialogWindow(DialogTemplate dialog, SDL_Window* window, void* gl_context, std::uint32_t wake_event)
    : view_(std::move(dialog)), window_(window), gl_context_(gl_context), wake_event_(wake_event)
{
}

DialogWindow::~DialogWindow()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl_context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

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
