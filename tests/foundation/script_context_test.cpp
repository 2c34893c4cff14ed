#include <gtest/gtest.h>

#include "engine/script/script_context.h"
#include "engine/script/variable.h"
#include "value_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

using Scope = SmartHandle<ScriptContext>;

Scope make_scope(Scope parent = Scope()) { return make_handle<ScriptContext>(std::move(parent)); }

void declare(const Scope& scope, const std::string& name, ValueHandle value)
{
    scope->identifiers()[name] = Variable::create(std::move(value));
}

std::string found_value(const ValueHandle& found) { return describe(found->value(found)); }

TEST(ScriptContext, InnerDeclarationHidesOuterAndOuterNamesResolve)
{
    const Scope global = make_scope();
    const Scope call = make_scope(global);
    declare(global, "x", integer(1));
    declare(global, "g", integer(2));
    declare(call, "x", integer(3));

    EXPECT_EQ(found_value(call->find("x")), "Integer 3");
    EXPECT_EQ(found_value(call->find("g")), "Integer 2");
    EXPECT_EQ(found_value(global->find("x")), "Integer 1");
}

TEST(ScriptContext, LookupSearchesOnlyItsOwnMap)
{
    const Scope global = make_scope();
    const Scope call = make_scope(global);
    declare(global, "g", integer(2));

    EXPECT_EQ(outcome([&] { return describe(call->lookup("g", true)); }), "error: Identifier \"g\" not declared");
    EXPECT_EQ(call->lookup("g", false).get(), nullptr);
    EXPECT_EQ(found_value(global->lookup("g", true)), "Integer 2");
    EXPECT_EQ(found_value(call->find("g")), "Integer 2");
}

TEST(ScriptContext, MissesAnswerTheSharedHaveNotOrTheNotDeclaredError)
{
    const Scope global = make_scope();
    const Scope call = make_scope(global);
    const ValueHandle first = call->search("missing");
    const ValueHandle second = global->search("other");
    EXPECT_TRUE(first->is_a(ScriptContext::HaveNot::type_id));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(outcome([&] { return describe(call->find("missing")); }),
              "error: Identifier \"missing\" not declared");
    EXPECT_EQ(outcome([&] { return describe(call->find("")); }), "error: Identifier \"\" not declared");
}

TEST(ScriptContext, ACallScopeKeepsItsEnclosingScopeAlive)
{
    Scope call;
    ValueHandle global_value = integer(5);
    {
        const Scope global = make_scope();
        global->identifiers()["v"] = global_value;
        call = make_scope(global);
    }
    EXPECT_EQ(describe(call->find("v")), "Integer 5");
    EXPECT_EQ(HandleTable::global().count(global_value.handle()), 2u);
    call = nullptr;  // the last reference to both scopes
    EXPECT_EQ(HandleTable::global().count(global_value.handle()), 1u);
}

TEST(ScriptContext, DroppingACallScopeLeavesASharedGlobalScope)
{
    const Scope global = make_scope();
    declare(global, "v", integer(1));
    {
        const Scope call = make_scope(global);
        EXPECT_EQ(HandleTable::global().count(global.handle()), 2u);
    }
    EXPECT_EQ(HandleTable::global().count(global.handle()), 1u);
    EXPECT_EQ(found_value(global->find("v")), "Integer 1");
}

}  // namespace
}  // namespace qrn
