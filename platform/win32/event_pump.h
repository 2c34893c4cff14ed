#pragma once

#include <functional>
#include <optional>

union SDL_Event;

// The program's one SDL event pump. SDL keeps one event queue per process; every
// layer that needs events (the input layer, the main window) registers a listener
// here, and the main loop's message pump hands each event to all of them. Nothing
// else polls SDL's queue, so no layer takes events meant for another.
// Main thread only.
namespace win32 {

using EventListener = std::function<void(const SDL_Event& event)>;
// Runs before each pump pass, before SDL's queue is read (the input playback
// pushes its due events there).
using PumpHook = std::function<void()>;

// Registers a listener; answers the id that removes it. Listeners hear events in
// registration order.
int add_event_listener(EventListener listener);
int add_pump_hook(PumpHook hook);

// Removes a listener or hook by id; an unknown id is ignored. A listener may remove
// itself (or another) while an event is being handed out.
void remove_event_listener(int id);
void remove_pump_hook(int id);

// Runs the hooks, then takes every event waiting in SDL's queue and hands each to
// every listener; answers how many events were handed out. Does nothing (0) before
// SDL's event system has been started.
int pump_events();

// As pump_events, but takes only the input events from SDL's queue (keys,
// mouse, joysticks and game controllers), handing them out in queue order;
// every other event (close, focus, typed text) stays queued for the next
// pump_events. For waits that must not act on window messages.
int pump_input_events();

// Stretches in which the program takes no input by design (a world being
// built): the main loop adds the seconds of each, and hooks that time input by
// the counter (the input playback) leave them out, so that a playback's times
// count only the time a player could act.
void add_inputless_seconds(double seconds);
// The sum of the seconds added so far.
double inputless_seconds();
// While held (the program's start-up, before its main loop runs) no pump pass
// counts as input time: the input playback starts its clock at the first pass
// after the hold ends. Not held unless a program holds it.
void hold_input_time(bool held);
bool input_time_held();

// Asks the main loop to end with exit `code` (the quit message): the request is
// kept until taken, and a quit event goes into SDL's queue when SDL's events run,
// so a waiting pump wakes. A later post replaces the code of an untaken one.
void post_quit(int code);
// The code of the posted quit request, or nothing; the request stays.
std::optional<int> posted_quit();
// Takes the posted request: answers its code (or nothing) and clears it.
std::optional<int> take_quit();

}  // namespace win32
