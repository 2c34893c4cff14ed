#include "platform/win32/debug_output.h"

#include <cstdio>
#include <utility>

namespace win32 {
namespace {

std::function<void(std::string_view)>& sink()
{
    static std::function<void(std::string_view)> instance;
    return instance;
}

}  // namespace

void OutputDebugStringA(std::string_view text)
{
    if (sink()) {
        sink()(text);
        return;
    }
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
