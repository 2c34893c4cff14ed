#include "platform/win32/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

namespace win32 {
namespace {

std::function<void(const std::string&, const std::string&)>& sink()
{
    static std::function<void(const std::string&, const std::string&)> instance;
    return instance;
}

}  // namespace

void show_error_box(HWND owner, const std::string& caption, const std::string& text)
{
    if (sink()) {
        sink()(caption, text);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(),
                                 static_cast<SDL_Window*>(owner)) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

namespace testing {

void set_message_box_sink(std::function<void(const std::string&, const std::string&)> sink_function)
{
    sink() = std::move(sink_function);
}

}  // namespace testing
}  // namespace win32
