#include "Source/Shell/render_window.h"

#include "Source/Shell/tga_picture.h"

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "Source/Shell/application.h"
#include "Source/Shell/context.h"
#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/input/input_hub.h"
#include "engine/io/file_archive_locator.h"
#include "platform/dshow/ffmpeg/movie_drawing.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/key_state.h"
#include "platform/win32/module_path.h"

namespace {

bool typing_lock = false;

qrn::InputHub* input_hub()
{
    return Application::instance() != nullptr ? Application::instance()->input_hub() : nullptr;
}

void typed(std::int32_t code, bool repeat)
{
    if (Application::instance() != nullptr) Application::instance()->set_typed(code, true, repeat);
}

// The code points of UTF-8 text; Latin-1 characters (0 to 255) become typed
// characters, marked as auto-repeats or not, the rest are dropped.
void type_text(const char* text, bool repeat)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes != 0) {
        const unsigned char lead = *bytes++;
        if (lead < 0x80) {
            typed(lead, repeat);
            continue;
        }
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        std::uint32_t code = lead & (0x3F >> extra);
        bool whole = extra > 0;
        for (; extra > 0; --extra) {
            if ((*bytes & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            code = (code << 6) | (*bytes++ & 0x3F);
        }
        if (whole && code <= 0xFF) typed(static_cast<std::int32_t>(code), repeat);
    }
}

// The keys that type a control character as well as pressing a key.
std::int32_t control_character(SDL_Keycode key)
{
    switch (key) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    default:
        return -1;
    }
}

}  // namespace

RenderWindow::RenderWindow(const std::string& title, std::uint32_t client_width, std::uint32_t client_height)
    : window_(title, client_width, client_height)
{
    win32::track_keys();
    listener_ = win32::add_event_listener([this](const SDL_Event& event) { handle_event(event); });
    // The program's icon lies with its resources; without it the window keeps the system's.
    const std::string resources = win32::module_resource_folder();
    if (!resources.empty()) set_icon(resources, "icon101.tga");
}

bool RenderWindow::set_icon(const std::string& folder, const std::string& file_name)
{
    try {
        TgaPicture picture;
        if (!read_tga_picture(folder, file_name, picture)) return false;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            picture.argb.data(), static_cast<int>(picture.width), static_cast<int>(picture.height), 32,
            static_cast<int>(picture.width * 4), SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) throw std::runtime_error(SDL_GetError());
        SDL_SetWindowIcon(static_cast<SDL_Window*>(handle()), surface);  // SDL keeps its own copy
        SDL_FreeSurface(surface);
        icon_size_ = {picture.width, picture.height};
        return true;
    } catch (const std::exception& error) {
        win32::OutputDebugStringA("The window icon " + file_name + " was not set: " + error.what() + "\n");
        return false;
    }
}

RenderWindow::~RenderWindow() { win32::remove_event_listener(listener_); }

void RenderWindow::set_windowed(bool windowed)
{
    windowed_ = windowed;
    if (!windowed && input_hub() != nullptr) input_hub()->set_mouse_released(false);
}

void RenderWindow::show()
{
    window_.show();
    win32::OutputDebugStringA("Main window shown\n");  // a progress marker for the logs
}
void RenderWindow::hide() { SDL_HideWindow(static_cast<SDL_Window*>(handle())); }
bool RenderWindow::visible() const
{
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(handle())) & SDL_WINDOW_SHOWN) != 0;
}

void RenderWindow::handle_event(const SDL_Event& event)
{
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(handle()));
    switch (event.type) {
    case SDL_TEXTINPUT:
        // SDL sends a key's text straight after its key-down, so the text is an
        // auto-repeat when that key-down was one; text without a key-down before
        // it (an input method, played-back input) is a press.
        if (event.text.windowID == id || event.text.windowID == 0) {
            type_text(event.text.text, key_repeat_);
            key_repeat_ = false;
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.windowID == id || event.key.windowID == 0) {
            key_repeat_ = event.key.repeat != 0;
            if (const std::int32_t code = control_character(event.key.keysym.sym); code >= 0) typed(code, key_repeat_);
        }
        break;
    case SDL_KEYUP:
        if (event.key.windowID == id || event.key.windowID == 0) key_repeat_ = false;
        break;
    case SDL_QUIT:
        // The system asks the program to end; a quit the program posted itself keeps its code.
        if (!win32::posted_quit()) {
            win32::post_quit(0);
            hide();
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT && input_hub() != nullptr) {
            input_hub()->set_mouse_released(false);
            input_hub()->acquire_all();
            if (Context::instance() != nullptr) Context::instance()->download_effects();
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            win32::post_quit(0);
            hide();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            paint_black();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            active_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            active_ = false;
            if (input_hub() != nullptr) {
                if (windowed_) input_hub()->set_mouse_released(true);
                input_hub()->unacquire_all();
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void RenderWindow::paint_black()
{
    // A picture-less draw of the movie layer is a black fill through an OpenGL
    // context of its own, so the render device's context and state stay as they are.
    try {
        dshow::ffmpeg::MovieDrawing(handle()).draw({}, {});
    } catch (const std::exception& error) {
        win32::OutputDebugStringA(std::string("The window could not be painted: ") + error.what() + "\n");
    }
}

void set_typing_lock(bool locked) { typing_lock = locked; }

std::uint16_t key_state(int virtual_key, bool force)
{
    if (!force && typing_lock) return 0;
    return win32::GetAsyncKeyState(virtual_key);
}
