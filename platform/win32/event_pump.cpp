#include "platform/win32/event_pump.h"

#include <SDL.h>

#include <utility>
#include <vector>

namespace win32 {
namespace {

template <class F>
struct Registration {
    int id;
    F function;
};

// The pump's own registrations: the one process-wide pump the design names.
struct Pump {
    std::vector<Registration<EventListener>> listeners;
    std::vector<Registration<PumpHook>> hooks;
    int next_id = 1;
    std::optional<int> quit_code;
};

// Never destroyed: listeners and hooks held by other statics may go after it at exit.
Pump& pump()
{
    static Pump* instance = new Pump;
    return *instance;
}

template <class F>
void remove_id(std::vector<Registration<F>>& list, int id)
{
    for (auto& entry : list) {
        if (entry.id == id) entry.function = nullptr;  // compacted after the current pass
    }
}

template <class F>
void compact(std::vector<Registration<F>>& list)
{
    std::erase_if(list, [](const Registration<F>& entry) { return !entry.function; });
}

}  // namespace

int add_event_listener(EventListener listener)
{
    const int id = pump().next_id++;
    pump().listeners.push_back({id, std::move(listener)});
    return id;
}

int add_pump_hook(PumpHook hook)
{
    const int id = pump().next_id++;
    pump().hooks.push_back({id, std::move(hook)});
    return id;
}

void remove_event_listener(int id) { remove_id(pump().listeners, id); }
void remove_pump_hook(int id) { remove_id(pump().hooks, id); }

int pump_events()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
    Pump& state = pump();
    // Index loops: a hook or listener may register another (appending) while it runs.
    for (std::size_t i = 0; i < state.hooks.size(); ++i) {
        if (state.hooks[i].function) {
            PumpHook hook = state.hooks[i].function;
            hook();
        }
    }
    int count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        ++count;
        for (std::size_t i = 0; i < state.listeners.size(); ++i) {
            if (state.listeners[i].function) {
                EventListener listener = state.listeners[i].function;
                listener(event);
            }
        }
    }
    compact(state.listeners);
    compact(state.hooks);
    return count;
}

void post_quit(int code)
{
    pump().quit_code = code;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

std::optional<int> posted_quit() { return pump().quit_code; }

std::optional<int> take_quit() { return std::exchange(pump().quit_code, std::nullopt); }

}  // namespace win32
