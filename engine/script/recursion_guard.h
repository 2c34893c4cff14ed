#pragma once

namespace qrn {

// Counts the script method calls and eval statements running on this thread, one
// level per guard object. Entering a level past kMaxDepth, or with less than
// kStackReserve bytes of native stack left, throws qrn::ScriptError "Script
// recursion too deep", so a script that recurses without end fails like any
// other script fault instead of overflowing the stack.
class ScriptRecursionGuard {
public:
    ScriptRecursionGuard();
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
    static thread_local int depth_;
};

}  // namespace qrn
