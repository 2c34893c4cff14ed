#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/script/script.h"
#include "engine/script/script_arguments.h"
#include "script_support.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

using namespace qrn::testing;

// A native object bound the way every script-visible class is: methods, a
// property, an object argument, and attach/detach bookkeeping.
class TestCar final : public Scriptable {
public:
    explicit TestCar(std::string name = "Car") : name_(std::move(name)) {}

    std::string name() const override { return name_; }

    void bind(const ScopeHandle& scope, MemberList& members) override
    {
        Scriptable::bind(scope, members);
        members.method("honk", this, &TestCar::honk);
        members.method("follow", this, &TestCar::follow);
        members.property("speed", this, &TestCar::speed);
    }

    void attach(const ScopeHandle& member_scope) override
    {
        ++attached;
        attached_scope = member_scope.get();
    }
    void detach(const ScopeHandle& global_scope) override
    {
        ++detached;
        detached_scope = global_scope.get();
        if (detaches_seen != nullptr) ++*detaches_seen;
    }

    int honks = 0;
    float speed_value = 0.0f;
    TestCar* leader = nullptr;
    int attached = 0;
    int detached = 0;
    const ScriptContext* attached_scope = nullptr;
    const ScriptContext* detached_scope = nullptr;
    int* detaches_seen = nullptr;  // counts detaches beyond the object's life

private:
    // honk(): counts and answers the count.
    ValueHandle honk(ValueList&) { return Integer::create(++honks); }

    // follow(car): another car to follow.
    ValueHandle follow(ValueList& arguments)
    {
        leader = object_argument<TestCar>(arguments, 0);
        if (leader == nullptr) throw ScriptError("Car.follow takes a car as parameter");
        return Void::instance();
    }

    ValueHandle speed(const ValueHandle& value, const ValueHandle&, bool set)
    {
        if (!set) return Float::create(speed_value);
        if (!value->is_a(NumberValue::type_id)) throw ScriptError("Car.speed must be a number");
        speed_value = static_cast<const NumberValue&>(*value).float_value();
        return Void::instance();
    }

    std::string name_;
};

void load(Script& script, const std::string& text)
{
    Archive archive = corvane_test::fixed_archive("test.qsf", text);
    script.load(archive);
}

// The script's global method called as native code calls it.
ValueHandle call(const Script& script, const std::string& name, ValueList arguments = {})
{
    const ValueHandle method = script.context()->lookup(name, true);
    return method->call(arguments, method);
}

std::string outcome_of(const Script& script, const std::string& name, ValueList arguments = {})
{
    return outcome([&] { return describe_result(call(script, name, std::move(arguments))); });
}

TEST(Script, BindingErrors)
{
    struct Case {
        const char* what;
        std::function<void(Script&, TestCar&)> steps;
        const char* error;
    };
    const auto loads = [](const char* text) { return [text](Script& script, TestCar&) { load(script, text); }; };
    const Case cases[] = {
        {"unregistered import", loads("import Foo;"), "Object \"Foo\" not found to import"},
        {"undeclared interface", loads("import Car as Driver;"), "Interface \"Driver\" not declared"},
        {"method named like a global", loads("declare g; g() { }"), "Identifier \"g\" already defined"},
        {"two methods of one name", loads("f() { } f() { }"), "Identifier \"f\" already defined"},
        {"global named like an object", loads("import Car; declare Car;"), "Identifier \"Car\" already defined"},
        {"object imported twice", loads("import Car, Car;"), "Identifier name already exists in local context"},
        {"interface member named like a native one", loads("import Car as I; interface I { honk() { } }"),
         "Identifier honk already exists in local context"},
        {"interface member named this", loads("import Car as I; interface I { declare this; }"),
         "Identifier this already exists in local context"},
        {"loading twice",
         [](Script& script, TestCar&) {
             load(script, "f() { }");
             load(script, "g() { }");
         },
         "Can only load script once"},
        {"loading again after a failed load",
         [](Script& script, TestCar&) {
             EXPECT_THROW(load(script, "import Nothing;"), std::runtime_error);
             load(script, "f() { }");
         },
         "Can only load script once"},
        {"registering after load",
         [](Script& script, TestCar&) {
             load(script, "");
             TestCar late("Late");
             script.add_scriptable(&late);
         },
         "Scriptables must be added before load"},
        {"registering a name twice",
         [](Script& script, TestCar&) {
             TestCar twin;
             script.add_scriptable(&twin);
         },
         "Scriptable \"Car\" allready added"},
        {"registering a second Math",
         [](Script& script, TestCar&) {
             TestCar math("Math");
             script.add_scriptable(&math);
         },
         "Scriptable \"Math\" allready added"},
    };
    for (const Case& c : cases) {
        TestCar car;
        Script script;
        script.add_scriptable(&car);
        try {
            c.steps(script, car);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ScriptError& error) {
            ADD_FAILURE() << c.what << ": a ScriptError " << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.what;
        }
    }
}

TEST(Script, SyntaxErrorsNameTheFileAndLineAndBindNothing)
{
    const std::pair<const char*, const char*> cases[] = {
        {"import ,;", "Expected \";\""},
        {"import Car,;", "Expected Identifyer"},
        {"import Car as;", "Expected Identifyer"},
        {"import Car Math;", "Expected \";\""},
        {"declare a b;", "Expected \";\""},
        {"interface I { } interface I { }", "Interface already declared"},
        {"5;", "Expected interface or method"},
        {"f() { } ;", "Expected interface or method"},
        {"f() { } import Car;", "Expected interface or method"},
        {"f() { } declare x;", "Expected interface or method"},
        {"interface { }", "Expected identifier"},
        {"interface I f", "Expected \"{\""},
        {"interface I { declare a }", "Expected \";\""},
        {"interface I { f() { } declare x; }", "Expected \"}\""},
        {"f() { return 1 }", "Expected \";\""},
    };
    for (const auto& [text, message] : cases) {
        TestCar car;
        Script script;
        script.add_scriptable(&car);
        try {
            load(script, text);
            ADD_FAILURE() << text << ": loaded";
        } catch (const ScriptParsingError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("test.qsf: line 1: ") + message) << text;
        }
        EXPECT_EQ(script.context().get(), nullptr) << text;
        EXPECT_EQ(car.attached, 0) << text;
    }
}

TEST(Script, RunsInitAndACallbackThatUseMathAndABoundObject)
{
    TestCar car;
    TestCar other("Other");
    Script script;
    script.add_scriptable(&car);
    script.add_scriptable(&other);
    TestCar unused("Unused");
    script.add_scriptable(&unused);  // registered, never imported: never bound
    load(script, R"(
        import Math, Car;
        import Other;
        declare total, calls;
        init() {
            total := 0.0;
            calls := 0;
            Car.speed := Math.Vector(3, 4, 0).length;
            Car.follow(Other);
            return Car.name() + " follows " + Other.name();
        }
        loop_cb(dt, t) {
            total := total + dt;
            calls := calls + Car.honk();
            return Car.speed * t + total;
        }
        wrong() { Car.follow(1); }
        unknown() { return Car.fly; }
    )");
    EXPECT_EQ(car.attached, 1);
    EXPECT_EQ(outcome_of(script, "init"), "String Car follows Other");
    EXPECT_EQ(car.speed_value, 5.0f);
    EXPECT_EQ(car.leader, &other);
    EXPECT_EQ(outcome_of(script, "loop_cb", {real(0.5f), real(2.0f)}), "Float 10.500000");
    EXPECT_EQ(outcome_of(script, "loop_cb", {real(0.25f), real(1.0f)}), "Float 5.750000");
    EXPECT_EQ(describe(script.context()->lookup("calls", true)->value(script.context()->lookup("calls", true))),
              "Integer 3");
    EXPECT_EQ(car.honks, 2);
    EXPECT_EQ(outcome_of(script, "wrong"), "error: Error on line 17: Car.follow takes a car as parameter");
    EXPECT_EQ(outcome_of(script, "unknown"), "error: Error on line 18: Object does not contain member: fly");
    EXPECT_EQ(script.context()->lookup("missing_cb", false).get(), nullptr);
    EXPECT_EQ(script.context()->lookup("Unused", false).get(), nullptr);
    EXPECT_EQ(unused.attached, 0);
}

TEST(Script, InterfacesGiveObjectsScriptMembers)
{
    TestCar car;
    TestCar truck("Truck");
    Script script;
    script.add_scriptable(&car);
    script.add_scriptable(&truck);
    load(script, R"(
        import Car as Driver, Truck as Driver as Named;
        interface Driver {
            declare fuel;
            refuel(n) { fuel := n; honk(); return this.name() + " " + fuel; }
        }
        interface Named { label() { return "truck " + name(); } }
        drive() {
            Car.refuel(5);
            Truck.refuel(7);
            return Car.fuel * 10 + Truck.fuel;
        }
        labels() { return Truck.label(); }
    )");
    EXPECT_EQ(outcome_of(script, "drive"), "Integer 57");
    EXPECT_EQ(car.honks, 1);
    EXPECT_EQ(truck.honks, 1);
    EXPECT_EQ(outcome_of(script, "labels"), "String truck Truck");
    // Interface members are found in the object's scope only, not as globals.
    EXPECT_EQ(script.context()->lookup("refuel", false).get(), nullptr);
}

TEST(Script, AnImportWithoutNamesLoadsAndDefinesNothing)
{
    Script script;
    load(script, "import;\n;\n");
    ASSERT_NE(script.context().get(), nullptr);
    EXPECT_TRUE(script.context()->identifiers().empty());

    Script without_import;
    load(without_import, "f() { return Math.cos(0); }");
    EXPECT_EQ(outcome_of(without_import, "f"), "error: Error on line 1: Identifier \"Math\" not declared");
}

TEST(Script, LoadsEncipheredText)
{
    const KeyTable& keys = game_key_table();
    std::string text = "import Math;\r\nf() { return Math.sqrt(16); }\r\n";
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ (keys[i % 32] & 0xFF));
    Archive archive = corvane_test::fixed_archive("test.qsf.enc", text);
    Script script;
    script.load_encrypted(archive, keys);
    EXPECT_EQ(outcome_of(script, "f"), "Float 4.000000");
}

TEST(ScriptLifetime, AnObjectDestroyedFirstFailsItsCallsAndIsNotDetached)
{
    int detaches = 0;
    auto car = std::make_unique<TestCar>();
    car->detaches_seen = &detaches;
    auto script = std::make_unique<Script>();
    script->add_scriptable(car.get());
    load(*script, R"(
        import Car;
        declare kept;
        keep() { kept := Car.honk; return kept(); }
        call_kept() { return kept(); }
        direct() { return Car.honk(); }
    )");
    EXPECT_EQ(outcome_of(*script, "keep"), "Integer 1");
    EXPECT_EQ(outcome_of(*script, "direct"), "Integer 2");
    car.reset();
    EXPECT_EQ(outcome_of(*script, "call_kept"), "error: Error on line 5: Object has been destroyed");
    EXPECT_EQ(outcome_of(*script, "direct"), "error: Error on line 6: Object has been destroyed");
    // Native code finds no object behind the value either.
    EXPECT_EQ(scriptable_of(script->context()->lookup("Car", true)), nullptr);
    script.reset();
    EXPECT_EQ(detaches, 0);
}

TEST(ScriptLifetime, AScriptDestroyedFirstDetachesItsObjectsWithItsGlobalScope)
{
    TestCar car;
    const ScriptContext* global = nullptr;
    {
        Script script;
        script.add_scriptable(&car);
        load(script, "import Car;");
        global = script.context().get();
        EXPECT_EQ(car.attached, 1);
        EXPECT_EQ(car.attached_scope->parent().get(), global);
        EXPECT_EQ(car.detached, 0);
    }
    EXPECT_EQ(car.detached, 1);
    EXPECT_EQ(car.detached_scope, global);
}

TEST(ScriptLifetime, AnObjectImportedByScriptAfterScriptKeepsFewGuards)
{
    TestCar car;
    std::size_t after_first = 0;
    for (int i = 0; i < 50; ++i) {
        Script script;
        script.add_scriptable(&car);
        load(script, "import Car; f() { return Car.honk(); }");
        call(script, "f");
        if (i == 0) after_first = car.referring_value_count();
    }
    EXPECT_EQ(car.honks, 50);
    // At most the guards of the last script and of the one before it remain.
    EXPECT_LE(car.referring_value_count(), 2 * after_first);
}

TEST(ScriptLifetime, AnObjectHandedToScriptsAgainAndAgainKeepsFewGuards)
{
    TestCar car;
    MethodsFixture scripts;
    scripts.define_native("the_car", [&](ValueList&) {
        const ScopeHandle member_scope = make_handle<ScriptContext>(ScopeHandle());
        car.declare_members(car, member_scope);
        return car.create_value(member_scope);
    });
    scripts.load("honk() { return the_car().honk(); }");
    for (int i = 0; i < 100; ++i) scripts.call("honk");
    EXPECT_EQ(car.honks, 100);
    // The guards of one value (the object and its four members) and the members of the next.
    EXPECT_LE(car.referring_value_count(), 10u);
}

TEST(ScriptLifetime, ObjectsMadeWhileAScriptRunsJoinItThroughAValue)
{
    std::vector<std::unique_ptr<TestCar>> made;
    MethodsFixture scripts;
    scripts.define_native("make_car", [&](ValueList&) {
        made.push_back(std::make_unique<TestCar>("Made"));
        const ScopeHandle member_scope = make_handle<ScriptContext>(ScopeHandle());
        made.back()->declare_members(*made.back(), member_scope);
        return made.back()->create_value(member_scope);
    });
    scripts.load(R"(
        make() { declare car; car := make_car(); car.speed := 3; car.honk(); return car; }
    )");
    const ValueHandle car = scripts.call("make");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(scriptable_of(car), made.front().get());
    EXPECT_EQ(made.front()->speed_value, 3.0f);
    EXPECT_EQ(made.front()->attached, 0);
    made.clear();
    EXPECT_EQ(scriptable_of(car), nullptr);
    EXPECT_EQ(outcome([&] { return describe(car->member("honk", car)); }), "error: Object has been destroyed");
}

TEST(Scriptable, MembersAndTheirErrors)
{
    // A class whose bind lists a name twice, and one that skips the base's "name".
    struct Twice final : Scriptable {
        std::string name() const override { return "Twice"; }
        void bind(const ScopeHandle& scope, MemberList& members) override
        {
            Scriptable::bind(scope, members);
            members.method("go", this, &Twice::go);
            members.method("go", this, &Twice::go);
        }
        ValueHandle go(ValueList&) { return Void::instance(); }
    };
    struct Nameless final : Scriptable {
        std::string name() const override { return "Nameless"; }
        void bind(const ScopeHandle&, MemberList&) override {}
    };

    Twice twice;
    const ScopeHandle scope = make_handle<ScriptContext>(ScopeHandle());
    try {
        twice.declare_members(twice, scope);
        ADD_FAILURE() << "declared twice";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Identifier go already exists in local context");
    }
    EXPECT_NE(scope->resolve_own("name"), nullptr);
    EXPECT_EQ(twice.referring_value_count(), 2u);

    Nameless nameless;
    const ScopeHandle nameless_scope = make_handle<ScriptContext>(ScopeHandle());
    nameless.declare_members(nameless, nameless_scope);
    const ValueHandle value = nameless.create_value(nameless_scope);
    EXPECT_EQ(outcome([&] { return describe(value->member("name", value)); }),
              "error: Object does not contain member: name");
    EXPECT_EQ(describe(value->member("is_void", value)), "Boolean false");
    EXPECT_FALSE(value->is_a(ScriptableValue::type_id));
    EXPECT_TRUE(value->is_a(SafeValue::type_id));
}

TEST(Scriptable, AMemberAccessFollowsChangesOfTheMemberList)
{
    MethodsFixture scripts;
    scripts.load(R"(
        honk_of(car) { return car.honk(); }
        name_of(car) { return car.name(); }
        speed_of(car) { return car.speed; }
        set_speed(car, s) { car.speed := s; }
    )");
    auto first = std::make_unique<TestCar>("First");
    TestCar second("Second");
    const ScopeHandle first_scope = make_handle<ScriptContext>(ScopeHandle());
    const ScopeHandle second_scope = make_handle<ScriptContext>(ScopeHandle());
    first->declare_members(*first, first_scope);
    second.declare_members(second, second_scope);
    const ValueHandle first_value = first->create_value(first_scope);
    const ValueHandle second_value = second.create_value(second_scope);

    // One access site, objects of one class in turn: each answers with its own member.
    EXPECT_EQ(scripts.outcome_of("honk_of", {first_value}), "Integer 1");
    EXPECT_EQ(scripts.outcome_of("honk_of", {first_value}), "Integer 2");
    EXPECT_EQ(scripts.outcome_of("honk_of", {second_value}), "Integer 1");
    EXPECT_EQ(scripts.outcome_of("name_of", {first_value}), "String First");
    EXPECT_EQ(scripts.outcome_of("name_of", {second_value}), "String Second");
    EXPECT_EQ(scripts.outcome_of("set_speed", {second_value, integer(3)}), "NoReturn");
    EXPECT_EQ(scripts.outcome_of("speed_of", {second_value}), "Float 3.000000");
    EXPECT_EQ(scripts.outcome_of("speed_of", {first_value}), "Float 0.000000");

    // The member list changes under the sites: a member replaced, one removed.
    first_scope->identifiers()["honk"] = NativeFunction::create([](ValueList&) { return text("beep"); });
    first_scope->identifiers().erase("speed");
    EXPECT_EQ(scripts.outcome_of("honk_of", {first_value}), "String beep");
    EXPECT_EQ(scripts.outcome_of("honk_of", {second_value}), "Integer 2");
    EXPECT_EQ(scripts.outcome_of("speed_of", {first_value}),
              "error: Error on line 4: Object does not contain member: speed");
    EXPECT_EQ(scripts.outcome_of("set_speed", {first_value, integer(1)}),
              "error: Error on line 5: Object does not contain member: speed");
    EXPECT_EQ(scripts.outcome_of("speed_of", {second_value}), "Float 3.000000");

    // A destroyed object fails at a site that found its members before.
    EXPECT_EQ(scripts.outcome_of("name_of", {first_value}), "String First");
    first.reset();
    EXPECT_EQ(scripts.outcome_of("name_of", {first_value}), "error: Error on line 3: Object has been destroyed");
    EXPECT_EQ(scripts.outcome_of("name_of", {second_value}), "String Second");
}

}  // namespace
}  // namespace qrn
