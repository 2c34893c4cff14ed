#pragma once

#include <functional>
#include <string_view>

// The debugger output (OutputDebugStringA). Windows shows it only to an attached
// debugger; here it goes to standard error only when the environment variable
// CORVANE_DEBUG_OUTPUT is "1" (read once, at the first call), so a player's run
// keeps standard error for message boxes and real errors, while the checks that
// read the program's progress lines switch it on.
namespace win32 {

// Writes text as given (callers end their lines themselves); nothing unless the
// debugger output is switched on or a test's sink is set. Listeners hear it
// either way. Any thread.
void OutputDebugStringA(std::string_view text);

// Whether CORVANE_DEBUG_OUTPUT switches the debugger output on.
bool debug_output_enabled();

// Hears every text written to the debug output, whether or not it is shown (the
// input playback waits on the program's progress lines). A listener runs on the
// writing thread, which may be any thread, one writer at a time: it must be
// quick and must neither write debug output nor add or remove listeners.
using DebugOutputListener = std::function<void(std::string_view text)>;

// Registers a listener; answers the id that removes it. Listeners hear each text
// in registration order. Any thread.
int add_debug_output_listener(DebugOutputListener listener);

// Removes a listener by id; an unknown id is ignored. Once it returns the
// listener is not running and never runs again. Any thread.
void remove_debug_output_listener(int id);

namespace testing {

// Test seam: while set, debug output goes to sink (whatever the environment
// says); an empty function restores the default.
void set_debug_output_sink(std::function<void(std::string_view)> sink);

}  // namespace testing
}  // namespace win32
