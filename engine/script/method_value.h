#pragma once

#include "engine/core/smart_handle.h"
#include "engine/script/method_declaration.h"
#include "engine/script/script_context.h"

namespace qrn {

// A script method as a value: its declaration and the scope it was defined in
// (a script's global scope, or an object's member scope for the methods of a
// script interface). Calling it runs the method with the call's arguments.
class MethodValue final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x1cf27ac4;

    static ValueHandle create(SmartHandle<MethodDeclaration> declaration, SmartHandle<ScriptContext> scope)
    {
        return ValueHandle(new MethodValue(std::move(declaration), std::move(scope)));
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    ValueHandle call(ValueList& arguments, const ValueHandle&) override
    {
        return declaration_->call(*scope_, arguments);
    }
    ValueHandle value(const ValueHandle& self) override { return self; }

    // As call, for a caller that keeps arguments alive and unchanged until the call
    // returns (a script's own call expression).
    ValueHandle call_with_lent_arguments(const ValueList& arguments) const
    {
        return declaration_->call_with_lent_arguments(*scope_, arguments);
    }

    // As call_with_lent_arguments, with arguments and result as running code
    // computes them (numbers inline).
    void call_computed(std::span<Method::Computed> arguments, Method::Computed& result) const
    {
        declaration_->call_computed(*scope_, arguments, result);
    }

    // As call_computed, for compiled code (see MethodDeclaration::call_cells).
    void call_cells(Method::Slot* arguments, std::size_t count, Method::Slot& result) const
    {
        declaration_->call_cells(*scope_, arguments, count, result);
    }

    const MethodDeclaration& declaration() const noexcept { return *declaration_; }

private:
    MethodValue(SmartHandle<MethodDeclaration> declaration, SmartHandle<ScriptContext> scope)
        : declaration_(std::move(declaration)), scope_(std::move(scope))
    {
    }

    SmartHandle<MethodDeclaration> declaration_;
    SmartHandle<ScriptContext> scope_;
};

}  // namespace qrn
