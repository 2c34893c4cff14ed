#include "engine/script/script_context.h"

#include "engine/core/exceptions.h"

namespace qrn {
namespace {

[[noreturn]] void not_declared(std::string_view name)
{
    std::string text = "Identifier \"";
    text.append(name).append("\" not declared");
    throw ScriptError(text);
}

}  // namespace

ValueHandle ScriptContext::lookup(const std::string& name, bool must_exist) const
{
    const auto found = identifiers_.find(name);
    if (found != identifiers_.end()) return found->second;
    if (must_exist) not_declared(name);
    return nullptr;
}

const ValueHandle* ScriptContext::resolve(std::string_view name) const
{
    for (const ScriptContext* scope = this; scope != nullptr; scope = scope->parent_.get()) {
        const auto found = scope->identifiers_.find(name);
        if (found != scope->identifiers_.end()) return &found->second;
    }
    return nullptr;
}

ValueHandle ScriptContext::search(std::string_view name) const
{
    const ValueHandle* found = resolve(name);
    return found != nullptr ? *found : HaveNot::instance();
}

bool ScriptContext::declare(std::string name, ValueHandle value)
{
    changed();
    return identifiers_.try_emplace(std::move(name), std::move(value)).second;
}

void ScriptContext::clear()
{
    changed();
    identifiers_.clear();
}

ValueHandle ScriptContext::find(const std::string& name) const
{
    ValueHandle found = search(name);
    if (found->is_a(HaveNot::type_id)) not_declared(name);
    return found;
}

ValueHandle ScriptContext::HaveNot::instance()
{
    static const ValueHandle shared(new HaveNot);
    return shared;
}

}  // namespace qrn
