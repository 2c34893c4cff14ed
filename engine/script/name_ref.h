#pragma once

#include <cstdint>
#include <string>

#include "engine/script/frame.h"

namespace qrn::Method {

// What the parser knows of the frames around the code it reads: the names of
// the method being parsed and of the catch blocks that enclose the code. Code
// parsed without it (eval text) looks names up by text when it runs.
struct ParseScope {
    const FrameNames* names;
    const ParseScope* outer;
    // The chain reaches the method's own frame: a name none of its frames holds
    // is no frame name at all.
    bool complete;

    static ParseScope method(const FrameNames& names) noexcept { return {&names, nullptr, true}; }
    // A catch block's names inside outer (null for eval text).
    static ParseScope inner(const FrameNames& names, const ParseScope* outer) noexcept
    {
        return {&names, outer, outer != nullptr && outer->complete};
    }
};

// A name used in code, resolved as far as the parser could: to a frame slot, or
// to "not a frame name" (then looked up in the frame's scope chain, where the
// place found is remembered while no scope changes), or, in code parsed without
// frame knowledge, to nothing yet.
class NameRef {
public:
    NameRef(std::string name, const ParseScope* parse_scope);

    const std::string& name() const noexcept { return name_; }

    // Where the name is stored: a frame slot, or a scope entry. Throws
    // "Identifier "<name>" not declared" when no frame or scope holds it.
    struct Place {
        Slot* slot;                // a frame slot, or null
        bool constant;             // the slot refuses assignment
        const ValueHandle* entry;  // else the scope's stored value
    };
    Place find(const Frame& frame) const
    {
        if (hops_ >= 0) {
            const Frame& holder = frame.outward(hops_);
            return {&holder.slot(index_), holder.names().constant(), nullptr};
        }
        return find_elsewhere(frame);
    }

    // Whether the parser resolved the name to a frame slot.
    bool is_lexical() const noexcept { return hops_ >= 0; }
    // For a lexical name: frames outward from the one the code runs in, and the slot there.
    int hops() const noexcept { return hops_; }
    int index() const noexcept { return index_; }

    // The frame slot the parser resolved the name to, or null (no runtime search).
    Slot* lexical_slot(const Frame& frame) const noexcept
    {
        return hops_ >= 0 ? &frame.outward(hops_).slot(index_) : nullptr;
    }

    // The current value of the name: a slot's value, or the stored value's value
    // (a variable's content, a property's reading).
    ValueHandle read(const Frame& frame) const;

    // The current value where it can be had without running code (a slot's
    // value, a variable's content, a script method): valid until any code runs or
    // any frame name is assigned. Null otherwise.
    const ValueHandle* peek(const Frame& frame) const;

    // The stored value when it reads as itself and script code cannot replace it
    // while it is in use: a frame slot's value (in_scope false), or a scope's
    // stored value that is no variable (in_scope true: only native code changing
    // the scope's names replaces it). Null otherwise.
    const ValueHandle* peek_fixed(const Frame& frame, bool& in_scope) const;

    // The stored thing itself: a slot's value, or the scope's stored value (a
    // variable rather than its content).
    ValueHandle stored(const Frame& frame) const;

private:
    Place find_elsewhere(const Frame& frame) const;
    const ValueHandle& find_in_scope(const ScriptContext& scope) const;

    std::string name_;
    int hops_ = -1;  // the frame slot: frames outward, and slot index
    int index_ = -1;
    bool search_frames_;  // parsed without frame knowledge

    // The last scope lookup: valid while the scope and the epoch are the same.
    mutable const ScriptContext* cached_scope_ = nullptr;
    mutable std::uint64_t cached_epoch_ = 0;
    mutable const ValueHandle* cached_entry_ = nullptr;
    // How the cached entry reads, known without asking it: a variable as its
    // content, a script method as itself, the guard of an object or a bound
    // method as itself while the guard is live.
    enum class Reading : unsigned char { Content, Itself, LiveGuard, Ask };
    mutable Reading cached_reading_ = Reading::Ask;
    static Reading reading_of(const ValueHandle& stored);
};

}  // namespace qrn::Method
