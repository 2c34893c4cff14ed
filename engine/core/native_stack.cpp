#include "engine/core/native_stack.h"

#include <pthread.h>

#include <cstdint>
#include <limits>

namespace qrn {
namespace {

// The lowest usable address of this thread's stack (stacks grow down), or 0.
std::uintptr_t stack_low_end() noexcept
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

}  // namespace

std::size_t native_stack_left() noexcept
{
    thread_local const std::uintptr_t low_end = stack_low_end();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (low_end == 0 || here <= low_end) return low_end == 0 ? std::numeric_limits<std::size_t>::max() : 0;
    return here - low_end;
}

}  // namespace qrn
