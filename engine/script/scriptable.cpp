#include "engine/script/scriptable.h"

#include <algorithm>
#include <stdexcept>

#include "engine/script/string_value.h"

namespace qrn {

void Interface::bind(const ScopeHandle&, MemberList&) {}

Scriptable::~Scriptable()
{
    for (const SmartHandle<SafeValue>& guard : referring_values_) guard->cut_off();
    referring_values_.clear();
}

void Scriptable::bind(const ScopeHandle&, MemberList& members)
{
    members.method("name", this, &Scriptable::name_member);
}

void Scriptable::attach(const ScopeHandle&) {}
void Scriptable::detach(const ScopeHandle&) {}
void* Scriptable::cast(std::uint32_t) { return nullptr; }

void Scriptable::declare_members(Interface& source, const ScopeHandle& member_scope)
{
    MemberList members;
    source.bind(member_scope, members);
    for (auto& [name, value] : members) {
        SmartHandle<SafeValue> guard = SafeValue::create(std::move(value));
        if (!member_scope->declare(name, guard))
            throw std::runtime_error("Identifier " + name + " already exists in local context");
        referring_values_.push_back(std::move(guard));
    }
}

ValueHandle Scriptable::create_value(const ScopeHandle& member_scope)
{
    // A long-lived object handed to scripts again and again keeps only the guards
    // still in use.
    release_unused_values();
    SmartHandle<SafeValue> guard = SafeValue::create(make_handle<ScriptableValue>(this, member_scope));
    referring_values_.push_back(guard);
    return guard;
}

void Scriptable::release_unused_values()
{
    // A guard whose only reference is ours can never be used by a script again.
    std::erase_if(referring_values_,
                  [](const SmartHandle<SafeValue>& guard) { return HandleTable::global().count(guard.handle()) == 1; });
}

ValueHandle Scriptable::name_member(ValueList&) { return String::create(name()); }

ValueHandle ScriptableValue::member(const std::string& name, const ValueHandle& self)
{
    if (const ValueHandle* found = member_scope_->resolve_own(name)) return *found;
    return Value::member(name, self);
}

Scriptable* scriptable_of(const ValueHandle& value)
{
    if (value.get() == nullptr || !value->is_a(SafeValue::type_id)) return nullptr;
    const ValueHandle target = static_cast<const SafeValue&>(*value).handle_ref_copy();
    if (target.get() == nullptr || !target->is_a(ScriptableValue::type_id)) return nullptr;
    return static_cast<const ScriptableValue&>(*target).object();
}

}  // namespace qrn
