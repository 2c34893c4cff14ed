#include <gtest/gtest.h>

#include <functional>

#include "engine/script/callback_values.h"
#include "engine/script/safe_value.h"
#include "engine/script/variable.h"
#include "value_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

std::uint32_t count_of(const ValueHandle& value) { return HandleTable::global().count(value.handle()); }

TEST(Variable, ValueIsTheHeldObjectAndOperationsAreTheHeldValues)
{
    const ValueHandle five = integer(5);
    const ValueHandle variable = Variable::create(five);
    const ValueHandle read = variable->value(variable);
    EXPECT_EQ(read.get(), five.get());
    EXPECT_EQ(read.handle(), five.handle());
    EXPECT_FALSE(variable->is_a(Integer::type_id));
    EXPECT_EQ(describe(variable->member("is_integer", variable)), "Boolean true");
    EXPECT_EQ(describe(variable->plus(integer(1))), "Integer 6");
    EXPECT_TRUE(variable->less(integer(6)));
    EXPECT_EQ(outcome([&] { return describe(variable->modulo(real(1.0f))); }),
              "error: Operator not allowed between these types");
}

TEST(Variable, StartsVoidAndAssignReplacesTheHeldReference)
{
    const ValueHandle variable = Variable::create();
    EXPECT_EQ(describe(variable->value(variable)), "Void");

    const ValueHandle value = text("held");
    variable->assign(value, variable);
    EXPECT_EQ(count_of(value), 2u);
    variable->assign(value, variable);  // the same value again changes no count
    EXPECT_EQ(count_of(value), 2u);
    variable->assign(integer(1), variable);
    EXPECT_EQ(count_of(value), 1u);
}

// A native method that records its arguments.
struct RecordingMethod final : CallbackValue::CallProc {
    explicit RecordingMethod(std::size_t* seen) : seen(seen) {}
    ValueHandle call(ValueList& arguments) override
    {
        *seen = arguments.size();
        return integer(static_cast<std::int32_t>(arguments.size()));
    }
    std::size_t* seen;
};

// A native property holding one value.
struct StoredProperty final : VarCallbackValue::VarProc {
    ValueHandle call(const ValueHandle& value, const ValueHandle&, bool set) override
    {
        ++(set ? writes : reads);
        if (set) stored = value;
        return stored;
    }
    ValueHandle stored = integer(7);
    int reads = 0;
    int writes = 0;
};

TEST(CallbackValue, PassesEveryArgumentToTheNativeMethod)
{
    std::size_t seen = 0;
    const ValueHandle method = CallbackValue::create(make_handle<RecordingMethod>(&seen));
    ValueList arguments{integer(1), text("two"), nothing()};
    EXPECT_EQ(describe(method->call(arguments, method)), "Integer 3");
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(method->value(method).get(), method.get());
    EXPECT_EQ(outcome([&] { return describe(method->plus(integer(1))); }), "error: Operator not allowed in this type");
    EXPECT_EQ(outcome([&] {
                  method->assign(integer(1), method);
                  return std::string();
              }),
              "error: Cant assign this object other values");
}

TEST(VarCallbackValue, ReadsAndWritesThroughTheProcedureOnceEach)
{
    auto property = make_handle<StoredProperty>();
    StoredProperty* native = property.get();
    const ValueHandle value = VarCallbackValue::create(property);

    EXPECT_EQ(describe(value->value(value)), "Integer 7");
    EXPECT_EQ(native->reads, 1);
    value->assign(text("new"), value);
    EXPECT_EQ(native->writes, 1);
    EXPECT_EQ(native->reads, 1);
    EXPECT_EQ(describe(value->value(value)), "String new");
}

TEST(SafeValue, ForwardsWithItsOwnSelfWhileLive)
{
    std::size_t seen = 0;
    const ValueHandle method = CallbackValue::create(make_handle<RecordingMethod>(&seen));
    const auto guard = SafeValue::create(method);
    const ValueHandle self = guard;
    ValueList arguments{integer(1)};
    EXPECT_EQ(describe(guard->call(arguments, self)), "Integer 1");
    EXPECT_EQ(guard->value(self).get(), guard.get()) << "the target answers the guard it was reached through";
    EXPECT_EQ(guard->handle_ref_copy().get(), method.get());
}

TEST(SafeValue, EveryOperationFailsOnceCutOff)
{
    const auto guard = SafeValue::create(integer(1));
    const ValueHandle self = guard;
    guard->cut_off();
    EXPECT_TRUE(guard->is_cut_off());
    EXPECT_EQ(guard->handle_ref_copy().get(), nullptr);
    EXPECT_TRUE(guard->is_a(SafeValue::type_id));

    const std::string destroyed = "error: Object has been destroyed";
    ValueList arguments;
    const std::function<std::string()> uses[] = {
        [&] { return describe(guard->plus(integer(1))); },
        [&] { return describe(guard->minus(integer(1))); },
        [&] { return describe(guard->multiply(integer(1))); },
        [&] { return describe(guard->divide(integer(1))); },
        [&] { return describe(guard->modulo(integer(1))); },
        [&] { return std::string(guard->less(integer(1)) ? "" : ""); },
        [&] { return std::string(guard->truth() ? "" : ""); },
        [&] { return describe(guard->member("is_void", self)); },
        [&] { return describe(guard->call(arguments, self)); },
        [&] {
            guard->assign(integer(2), self);
            return std::string();
        },
        [&] { return describe(guard->value(self)); },
    };
    for (const auto& use : uses) EXPECT_EQ(outcome(use), destroyed);
}

// A method whose call destroys the object behind it, as a script's "remove" might.
struct SelfDestroyingMethod final : CallbackValue::CallProc {
    ValueHandle call(ValueList&) override
    {
        guard->cut_off();  // drops the last reference to the method value that runs this
        return integer(9);
    }
    SafeValue* guard = nullptr;
};

TEST(SafeValue, TargetSurvivesACallThatCutsTheGuardOff)
{
    auto proc = make_handle<SelfDestroyingMethod>();
    SelfDestroyingMethod* native = proc.get();
    auto guard = SafeValue::create(CallbackValue::create(proc));
    native->guard = guard.get();
    proc = nullptr;
    const ValueHandle self = guard;
    ValueList arguments;
    EXPECT_EQ(describe(guard->call(arguments, self)), "Integer 9");
    EXPECT_TRUE(guard->is_cut_off());
}

}  // namespace
}  // namespace qrn
