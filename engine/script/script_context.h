#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/script/value.h"

namespace qrn {

// Keeps a value stored in a scope usable while running code borrows it without a
// reference of its own (a script method being called through its name): should
// anything change a scope's names meanwhile, every pin of the thread takes a
// reference first, so the value outlives its removal from the scope. Pins live on
// the stack, innermost last.
class ScopePin {
public:
    // stored is the scope's own stored value, or null for nothing to keep.
    explicit ScopePin(const ValueHandle* stored) noexcept : stored_(stored), outer_(innermost_) { innermost_ = this; }
    ~ScopePin() { innermost_ = outer_; }
    ScopePin(const ScopePin&) = delete;
    ScopePin& operator=(const ScopePin&) = delete;

    // Every pin of this thread takes its reference (before a scope changes).
    static void hold_all() noexcept
    {
        for (ScopePin* pin = innermost_; pin != nullptr; pin = pin->outer_) {
            if (pin->stored_ != nullptr && !pin->held_) pin->held_.emplace(*pin->stored_);
        }
    }
    static bool any() noexcept { return innermost_ != nullptr; }

private:
    const ValueHandle* stored_;
    ScopePin* outer_;
    std::optional<ValueHandle> held_;
    static inline thread_local ScopePin* innermost_ = nullptr;
};

// One scope of the script language: identifiers to values, and the enclosing
// scope (null for a script's global scope). Names resolve in this scope first,
// then outward. Owners declare names with declare (or by writing identifiers()),
// each with its own duplicate rule.
//
// Running script code remembers where it found a name (see resolve). Every change
// of any scope's names, and every scope's destruction, advances one process-wide
// change count (epoch) that makes such remembered places stale.
class ScriptContext {
public:
    using Identifiers = std::map<std::string, ValueHandle, std::less<>>;

    explicit ScriptContext(SmartHandle<ScriptContext> parent) : parent_(std::move(parent)) {}
    ~ScriptContext() { changed(); }
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // This scope's own map only. A miss throws "Identifier "<name>" not declared"
    // when must_exist, else answers a null reference.
    ValueHandle lookup(const std::string& name, bool must_exist) const;

    // This scope, then the enclosing ones; a miss answers the shared HaveNot.
    ValueHandle search(std::string_view name) const;

    // As search, but a miss throws "Identifier "<name>" not declared".
    ValueHandle find(const std::string& name) const;

    // The stored value of name in this scope or the nearest enclosing one that
    // holds it, or null. The place stays valid while epoch() is unchanged.
    const ValueHandle* resolve(std::string_view name) const;

    // As resolve, in this scope's own map only.
    const ValueHandle* resolve_own(std::string_view name) const
    {
        const auto found = identifiers_.find(name);
        return found != identifiers_.end() ? &found->second : nullptr;
    }

    // Stores value under name unless this scope's own map holds the name already;
    // answers whether it did.
    bool declare(std::string name, ValueHandle value);

    // Empties this scope's own map.
    void clear();

    // Direct access for owners filling a scope; taking it counts as a change, so
    // readers use the const form or the lookups above.
    Identifiers& identifiers() noexcept
    {
        changed();
        return identifiers_;
    }
    const Identifiers& identifiers() const noexcept { return identifiers_; }
    const SmartHandle<ScriptContext>& parent() const noexcept { return parent_; }

    // The process-wide count of changes to scopes.
    static std::uint64_t epoch() noexcept { return epoch_.load(std::memory_order_relaxed); }

    // The answer of a search that found nothing; scripts never see it.
    class HaveNot final : public Value {
    public:
        static constexpr std::uint32_t type_id = 0x3c1e6466;

        // A new reference to the one shared instance.
        static ValueHandle instance();

        bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
        ValueHandle value(const ValueHandle& self) override { return self; }

    private:
        HaveNot() = default;
    };

private:
    static void changed() noexcept
    {
        epoch_.fetch_add(1, std::memory_order_relaxed);
        if (ScopePin::any()) ScopePin::hold_all();
    }
    static inline std::atomic<std::uint64_t> epoch_{0};

    // Declared in this order so that destruction releases the enclosing scope
    // first, then the values.
    Identifiers identifiers_;
    SmartHandle<ScriptContext> parent_;
};

}  // namespace qrn
