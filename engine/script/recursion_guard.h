#pragma once

#include <cstdint>

namespace qrn {

// Counts the script method calls and eval statements running on this thread, one
// level per guard object. Entering a level past kMaxDepth, or with less than
// kStackReserve bytes of native stack left, throws qrn::ScriptError "Script
// recursion too deep", so a script that recurses without end fails like any
// other script fault instead of overflowing the stack.
class ScriptRecursionGuard {
public:
    ScriptRecursionGuard()
    {
        // Every script call passes here: the common case is two comparisons.
        if (depth_ >= kMaxDepth || reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_limit_ ||
            stack_limit_ == 0)
            enter_slowly();
        ++depth_;
    }
    ~ScriptRecursionGuard() { --depth_; }
    ScriptRecursionGuard(const ScriptRecursionGuard&) = delete;
    ScriptRecursionGuard& operator=(const ScriptRecursionGuard&) = delete;

    static constexpr int kMaxDepth = 2000;
    // Room for what one level may do before the next: evaluating and parsing
    // the deepest nesting a text may have (a few hundred KB in sanitizer builds),
    // and the native methods it calls.
    static constexpr unsigned kStackReserve = 1024 * 1024;

    // The levels running on this thread.
    static int depth() noexcept { return depth_; }

private:
    // Learns the thread's stack limit on its first guard; throws when the level
    // may not be entered.
    static void enter_slowly();

    static thread_local int depth_;
    // The lowest frame address a level may start at (0: not learnt yet; 1: no limit known).
    static thread_local std::uintptr_t stack_limit_;
};

}  // namespace qrn
