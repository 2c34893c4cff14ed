#include "platform/win32/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace win32 {
namespace {

std::function<void(std::string_view)>& sink()
{
    static std::function<void(std::string_view)> instance;
    return instance;
}

// The listeners, shared by every writing thread: the lock is held while they run,
// so a removal waits for a listener that is running.
struct Listeners {
    std::mutex mutex;
    std::vector<std::pair<int, DebugOutputListener>> list;
    int next_id = 1;
};

// Never destroyed: a listener held by another static may be removed after it at exit.
Listeners& listeners()
{
    static Listeners* instance = new Listeners;
    return *instance;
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
    {
        Listeners& registry = listeners();
        const std::lock_guard lock(registry.mutex);
        for (const auto& [id, listener] : registry.list) listener(text);
    }
    if (sink()) {
        sink()(text);
        return;
    }
    if (!debug_output_enabled()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int add_debug_output_listener(DebugOutputListener listener)
{
    Listeners& registry = listeners();
    const std::lock_guard lock(registry.mutex);
    const int id = registry.next_id++;
    registry.list.emplace_back(id, std::move(listener));
    return id;
}

void remove_debug_output_listener(int id)
{
    Listeners& registry = listeners();
    const std::lock_guard lock(registry.mutex);
    std::erase_if(registry.list, [id](const auto& entry) { return entry.first == id; });
}

namespace testing {

void set_debug_output_sink(std::function<void(std::string_view)> sink_function)
{
    sink() = std::move(sink_function);
}

}  // namespace testing
}  // namespace win32
