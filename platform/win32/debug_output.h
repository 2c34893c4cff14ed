#pragma once

#include <functional>
#include <string_view>

// The debugger output (OutputDebugStringA): on Linux, standard error. Failures that
// the program notes but does not report to the player go here.
namespace win32 {

// Writes text as given (callers end their lines themselves).
void OutputDebugStringA(std::string_view text);

namespace testing {

// Test seam: while set, debug output goes to sink instead of standard error; an
// empty function restores standard error.
void set_debug_output_sink(std::function<void(std::string_view)> sink);

}  // namespace testing
}  // namespace win32
