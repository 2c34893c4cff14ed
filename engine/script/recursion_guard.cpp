#include "engine/script/recursion_guard.h"

#include "engine/core/exceptions.h"
#include "engine/core/native_stack.h"

namespace qrn {

thread_local int ScriptRecursionGuard::depth_ = 0;

ScriptRecursionGuard::ScriptRecursionGuard()
{
    if (depth_ >= kMaxDepth || native_stack_left() < kStackReserve) throw ScriptError("Script recursion too deep");
    ++depth_;
}

}  // namespace qrn
