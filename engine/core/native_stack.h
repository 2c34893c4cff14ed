#pragma once

#include <cstddef>

namespace qrn {

// Bytes of native stack left to the calling thread below the caller's frame, or
// the largest size_t when the thread's stack bounds cannot be learnt. Used to stop
// runaway recursion of interpreted code with an error instead of a crash.
std::size_t native_stack_left() noexcept;

}  // namespace qrn
