#include "platform/win32/event_pump.h"

#include <SDL.h>

#include <algorithm>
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
    double inputless_seconds = 0.0;
    bool input_time_held = false;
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

void add_inputless_seconds(double seconds)
{
    if (seconds > 0.0) pump().inputless_seconds += seconds;
}
double inputless_seconds() { return pump().inputless_seconds; }
void hold_input_time(bool held) { pump().input_time_held = held; }
bool input_time_held() { return pump().input_time_held; }

void remove_event_listener(int id) { remove_id(pump().listeners, id); }
void remove_pump_hook(int id) { remove_id(pump().hooks, id); }

namespace {

// Index loops: a hook or listener may register another (appending) while it runs.
void run_hooks(Pump& state)
{
    for (std::size_t i = 0; i < state.hooks.size(); ++i) {
        if (state.hooks[i].function) {
            PumpHook hook = state.hooks[i].function;
            hook();
        }
    }
}

void hand_out(Pump& state, const SDL_Event& event)
{
    for (std::size_t i = 0; i < state.listeners.size(); ++i) {
        if (state.listeners[i].function) {
            EventListener listener = state.listeners[i].function;
            listener(event);
        }
    }
}

bool is_input_event(Uint32 type)
{
    return (type >= SDL_KEYDOWN && type <= SDL_KEYUP) || (type >= SDL_MOUSEMOTION && type <= SDL_MOUSEWHEEL) ||
           (type >= SDL_JOYAXISMOTION && type < SDL_FINGERDOWN);  // joysticks and game controllers
}

}  // namespace

int pump_events()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
    Pump& state = pump();
    run_hooks(state);
    int count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        ++count;
        hand_out(state, event);
    }
    compact(state.listeners);
    compact(state.hooks);
    return count;
}

int pump_input_events()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
    Pump& state = pump();
    run_hooks(state);
    SDL_PumpEvents();
    const int waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::vector<SDL_Event> queued(static_cast<std::size_t>(std::max(waiting, 0)));
    const int peeked =
        waiting > 0 ? SDL_PeepEvents(queued.data(), waiting, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) : 0;
    int count = 0;
    for (int i = 0; i < peeked; ++i) {
        const Uint32 type = queued[std::size_t(i)].type;
        if (!is_input_event(type)) continue;
        // The earlier events of this type were taken before: the first one left is this one.
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, type, type) != 1) continue;
        ++count;
        hand_out(state, event);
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
