#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/script/value.h"

namespace qrn {

// One scope of the script language: identifiers to values, and the enclosing
// scope (null for a script's global scope). Names resolve in this scope first,
// then outward. Owners declare names by writing identifiers() directly, each
// with its own duplicate rule.
class ScriptContext {
public:
    using Identifiers = std::map<std::string, ValueHandle, std::less<>>;

    explicit ScriptContext(SmartHandle<ScriptContext> parent) : parent_(std::move(parent)) {}

    // This scope's own map only. A miss throws "Identifier "<name>" not declared"
    // when must_exist, else answers a null reference.
    ValueHandle lookup(const std::string& name, bool must_exist) const;

    // This scope, then the enclosing ones; a miss answers the shared HaveNot.
    ValueHandle search(std::string_view name) const;

    // As search, but a miss throws "Identifier "<name>" not declared".
    ValueHandle find(const std::string& name) const;

    Identifiers& identifiers() noexcept { return identifiers_; }
    const Identifiers& identifiers() const noexcept { return identifiers_; }
    const SmartHandle<ScriptContext>& parent() const noexcept { return parent_; }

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
    // Declared in this order so that destruction releases the enclosing scope
    // first, then the values.
    Identifiers identifiers_;
    SmartHandle<ScriptContext> parent_;
};

}  // namespace qrn
