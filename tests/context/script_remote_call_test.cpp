#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/script/callback_values.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/context/context_support.h"

namespace context_test {
namespace {

using qrn::ValueHandle;
using Entries = std::vector<std::string>;

const std::string kSeveral = "RemoteCall: One and only one instance of function being called is allowed, not several";
const std::string kZero = "RemoteCall: One and only one instance of function being called is allowed, not zero";

// Scripts that share one RemoteCall object and one log.
struct RemoteFixture {
    ScriptRemoteCall remote;
    ScriptLog log;
    std::vector<std::unique_ptr<qrn::Script>> scripts;

    qrn::Script& add(const std::string& body)
    {
        scripts.push_back(load_script("import RemoteCall, Log;\n" + body, {&remote, &log}));
        return *scripts.back();
    }
    // Calls a global function of script i as native code does.
    ValueHandle run(std::size_t i, const std::string& function, qrn::ValueList arguments = {})
    {
        const ValueHandle method = scripts[i]->context()->lookup(function, true);
        return method->call(arguments, method);
    }
    // The runtime error of remote.call_one, or "no error".
    std::string one_error(const std::string& function)
    {
        qrn::ValueList arguments;
        try {
            remote.call_one(function, arguments);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST(RemoteCallObject, Calls)
{
    struct Case {
        const char* what;
        std::function<void(RemoteFixture&)> run;
    };
    const Case cases[] = {
        {"all.f calls every definition in attachment order and gives no value",
         [](RemoteFixture& f) {
             f.add("caller() { return RemoteCall.all.f(7); }");
             f.add("f(x) { Log.add(\"second\", x); return 1; }");
             f.add("f(x) { Log.add(\"third\", x); return 2; }");
             const ValueHandle result = f.run(0, "caller");
             EXPECT_TRUE(result->is_a(qrn::Void::type_id));
             EXPECT_EQ(f.log.entries, (Entries{"second 7", "third 7"}));
         }},
        {"one.f with one definition returns its result",
         [](RemoteFixture& f) {
             f.add("caller() { return RemoteCall.one.f(1); }");
             f.add("f(x) { Log.add(\"f\", x); return x + 41; }");
             const ValueHandle result = f.run(0, "caller");
             ASSERT_TRUE(result->is_a(qrn::NumberValue::type_id));
             EXPECT_EQ(static_cast<const qrn::NumberValue&>(*result).integer_value(), 42);
         }},
        {"one.f with two definitions or none calls nothing and throws",
         [](RemoteFixture& f) {
             f.add("f() { Log.add(\"a\"); }");
             f.add("f() { Log.add(\"b\"); }");
             f.add("g() { Log.add(\"g\"); } caller() { return RemoteCall.one.f(); }");
             EXPECT_EQ(f.one_error("f"), kSeveral);
             EXPECT_EQ(f.one_error("h"), kZero);
             EXPECT_THROW(f.run(2, "caller"), std::runtime_error);
             EXPECT_EQ(f.log.entries, Entries{});
         }},
        {"a script attached twice counts twice; detaching removes both entries",
         [](RemoteFixture& f) {
             qrn::Script& script = f.add("f() { Log.add(\"f\"); }");
             const qrn::ScopeHandle global = script.context();
             f.remote.attach(qrn::make_handle<qrn::ScriptContext>(global));
             EXPECT_EQ(f.remote.attached_count(), 2u);
             EXPECT_EQ(f.one_error("f"), kSeveral);
             qrn::ValueList none;
             f.remote.call_all("f", none);
             EXPECT_EQ(f.log.entries, (Entries{"f", "f"}));
             f.remote.detach(global);
             EXPECT_EQ(f.remote.attached_count(), 0u);
             EXPECT_EQ(f.one_error("f"), kZero);
         }},
        {"a destroyed script is detached",
         [](RemoteFixture& f) {
             f.add("f() { }");
             f.add("g() { }");
             f.scripts.erase(f.scripts.begin());
             EXPECT_EQ(f.remote.attached_count(), 1u);
             EXPECT_EQ(f.one_error("f"), kZero);
             EXPECT_EQ(f.one_error("g"), "no error");
         }},
        {"after clear_contexts nothing is found until scripts attach again",
         [](RemoteFixture& f) {
             f.add("f() { Log.add(\"f\"); }");
             f.remote.clear_contexts();
             qrn::ValueList none;
             EXPECT_TRUE(f.remote.call_all("f", none)->is_a(qrn::Void::type_id));
             EXPECT_EQ(f.one_error("f"), kZero);
             EXPECT_EQ(f.log.entries, Entries{});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteFixture f;
        c.run(f);
    }
}

// A native function that counts its calls.
class Counter final : public qrn::CallbackValue::CallProc {
public:
    explicit Counter(int* calls) : calls_(calls) {}
    ValueHandle call(qrn::ValueList&) override
    {
        ++*calls_;
        return qrn::Void::instance();
    }

private:
    int* calls_;
};

TEST(RemoteCallObject, LooksInTheAttachedScopeOnlyNeverInAnEnclosingOne)
{
    int calls = 0;
    const auto outer = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    outer->declare("f", qrn::CallbackValue::create(qrn::make_handle<Counter>(&calls)));
    const auto global = qrn::make_handle<qrn::ScriptContext>(outer);
    ScriptRemoteCall remote;
    remote.attach(qrn::make_handle<qrn::ScriptContext>(global));
    qrn::ValueList none;
    remote.call_all("f", none);
    EXPECT_THROW(remote.call_one("f", none), std::runtime_error);
    EXPECT_EQ(calls, 0);
    global->declare("f", qrn::CallbackValue::create(qrn::make_handle<Counter>(&calls)));
    remote.call_one("f", none);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace context_test
