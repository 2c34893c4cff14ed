#include <gtest/gtest.h>

#include <functional>

#include "Source/Shell/clock.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/context/context_support.h"
#include "tests/fakes/GameWorld/TestWorld.h"

namespace context_test {
namespace {

using qrn::ValueHandle;

// The map script of the cases: each function logs its name and argument.
constexpr const char* kScript = R"(
    import Callback, Log;
    f(a) { Log.add("f", a); }
    g(a) { Log.add("g", a); }
    chain(a) { Log.add("chain", a); Callback.add_callback("g", "chained", 0); }
    wipe(a) { Log.add("wipe", a); Callback.clear(); Callback.add_callback("g", "after clear", 0); }
    fail(a) { Log.add("fail", a); Callback.add_callback(); }
)";

struct CallbackFixture {
    ScriptCallback callback;
    ScriptLog log;
    std::unique_ptr<qrn::Script> script = load_script(kScript, {&callback, &log});
    win32::testing::HeldPerformanceCounter counter{0};

    CallbackFixture() { callback.set_context(script.get()); }
    ~CallbackFixture() { callback.set_context(nullptr); }

    void add(const std::string& function, const std::string& argument, float delay)
    {
        call(callback, "add_callback", {text(function), text(argument), number(delay)});
    }
    // One pass; answers what it called.
    std::vector<std::string> pass()
    {
        log.entries.clear();
        callback.process();
        return log.entries;
    }
};

using Entries = std::vector<std::string>;

TEST(CallbackObject, ProcessingPasses)
{
    struct Case {
        const char* what;
        std::function<void(CallbackFixture&)> run;
    };
    const Case cases[] = {
        {"a delay of 0 added outside processing fires at the next pass",
         [](CallbackFixture& f) {
             f.add("f", "now", 0.0f);
             EXPECT_EQ(f.pass(), (Entries{"f now"}));
             EXPECT_EQ(f.pass(), Entries{});
         }},
        {"a delay of 0 added by a called function fires in the same pass",
         [](CallbackFixture& f) {
             f.add("chain", "1", 0.0f);
             EXPECT_EQ(f.pass(), (Entries{"chain 1", "g chained"}));
         }},
        {"due calls fire in the order added, whatever their due times",
         [](CallbackFixture& f) {
             GameWorld world;
             f.add("f", "later due", 0.5f);
             f.add("g", "sooner due", -1.0f);
             f.add("f", "not due", 5.0f);
             test_world::state(world).game_time = 1.0f;
             EXPECT_EQ(f.pass(), (Entries{"f later due", "g sooner due"}));
             EXPECT_EQ(f.callback.queued_count(), 1u);
         }},
        {"a function that clears ends the pass; what it adds afterwards fires later",
         [](CallbackFixture& f) {
             f.add("wipe", "1", 0.0f);
             f.add("f", "dropped", 0.0f);
             EXPECT_EQ(f.pass(), (Entries{"wipe 1"}));
             EXPECT_EQ(f.pass(), (Entries{"g after clear"}));
             EXPECT_EQ(f.pass(), Entries{});
         }},
        {"in a game the delay counts game time",
         [](CallbackFixture& f) {
             GameWorld world;
             test_world::state(world).game_time = 100.0f;
             f.add("f", "game", 1.0f);
             EXPECT_EQ(f.pass(), Entries{});
             test_world::state(world).game_time = 100.5f;
             EXPECT_EQ(f.pass(), Entries{});
             test_world::state(world).game_time = 101.0f;
             EXPECT_EQ(f.pass(), (Entries{"f game"}));
         }},
        {"in the menus the delay counts application time",
         [](CallbackFixture& f) {
             Clock clock(Clock::Role::application);
             std::int64_t frequency = 1;
             win32::QueryPerformanceFrequency(&frequency);
             f.add("f", "menu", 1.0f);
             f.counter.advance(frequency / 2);
             clock.update();
             EXPECT_EQ(f.pass(), Entries{});
             f.counter.advance(frequency / 2);
             clock.update();
             EXPECT_EQ(f.pass(), (Entries{"f menu"}));
         }},
        {"a name the script does not declare is dropped silently",
         [](CallbackFixture& f) {
             f.add("missing", "x", 0.0f);
             f.add("f", "after", 0.0f);
             EXPECT_EQ(f.pass(), (Entries{"f after"}));
             EXPECT_EQ(f.callback.queued_count(), 0u);
         }},
        {"without a script calls stay queued, and attaching a script drops them",
         [](CallbackFixture& f) {
             f.callback.set_context(nullptr);
             f.add("f", "x", 0.0f);
             EXPECT_EQ(f.pass(), Entries{});
             EXPECT_EQ(f.callback.queued_count(), 1u);
             f.callback.set_context(f.script.get());
             EXPECT_EQ(f.pass(), Entries{});
         }},
        {"an error of a called function passes out; that call is gone, the others stay",
         [](CallbackFixture& f) {
             f.add("fail", "1", 0.0f);
             f.add("f", "kept", 0.0f);
             EXPECT_THROW(f.callback.process(), qrn::ScriptError);
             EXPECT_EQ(f.log.entries, (Entries{"fail 1"}));
             EXPECT_EQ(f.pass(), (Entries{"f kept"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallbackFixture f;
        c.run(f);
    }
}

TEST(CallbackObject, AddCallbackChecksItsArguments)
{
    ScriptCallback callback;
    const std::pair<qrn::ValueList, const char*> cases[] = {
        {{text("f"), text("x")}, "add_callback takes three parameters"},
        {{text("f"), text("x"), number(1), number(2)}, "add_callback takes three parameters"},
        {{number(1), text("x"), number(1)}, "add_callback takes a string as first argument"},
        {{text("f"), number(1), number(1)}, "add_callback takes a string as second argument"},
        {{text("f"), text("x"), text("1")}, "add_callback takes number as third argument"},
    };
    for (const auto& [arguments, error] : cases) {
        EXPECT_EQ(script_error_of(callback, "add_callback", arguments), error);
        EXPECT_EQ(callback.queued_count(), 0u) << error;
    }
    EXPECT_EQ(script_error_of(callback, "add_callback", {text("f"), text("x"), qrn::Integer::create(2)}), "no error");
    EXPECT_EQ(callback.queued_count(), 1u);
}

}  // namespace
}  // namespace context_test
