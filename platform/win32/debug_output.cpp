#include "platform/win32/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace win32 {
namespace {

std::function<void(std::string_view)>& sink()
{
    static std::function<void(std::string_view)> instance;
    return instance;
}

}  // namespace

bool debug_output_enabled()
{
    static const bool enabled = [] {
        const char* value = std::getenv("CORVANE_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

void OutputDebugStringA(std::string_view text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    if (!debug_output_enabled()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

namespace testing {

void set_debug_output_sink(std::function<void(std::string_view)> sink_function)
{
    sink() = std::move(sink_function);
}

}  // namespace testing
}  // namespace win32
