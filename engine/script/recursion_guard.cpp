#include "engine/script/recursion_guard.h"

#include "engine/core/exceptions.h"
#include "engine/core/native_stack.h"

namespace qrn {

thread_local int ScriptRecursionGuard::depth_ = 0;
thread_local std::uintptr_t ScriptRecursionGuard::stack_limit_ = 0;

void ScriptRecursionGuard::enter_slowly()
{
    const std::size_t left = native_stack_left();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (stack_limit_ == 0) {
        // The stack's low end is here less what is left; a thread whose bounds
        // cannot be learnt has no limit but the depth.
        const bool known = left <= here;
        stack_limit_ = known ? here - left + kStackReserve : 1;
    }
    if (depth_ >= kMaxDepth || left < kStackReserve) throw ScriptError("Script recursion too deep");
}

}  // namespace qrn
