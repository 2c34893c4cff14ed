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
// debugger output is switched on or a test's sink is set.
void OutputDebugStringA(std::string_view text);

// Whether CORVANE_DEBUG_OUTPUT switches the debugger output on.
bool debug_output_enabled();

namespace testing {

// Test seam: while set, debug output goes to sink (whatever the environment
// says); an empty function restores the default.
void set_debug_output_sink(std::function<void(std::string_view)> sink);

}  // namespace testing
}  // namespace win32
