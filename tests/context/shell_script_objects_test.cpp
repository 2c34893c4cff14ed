#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Source/Shell/clock.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/win32/event_pump.h"
#include "tests/context/context_support.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Shell/TestApplication.h"

namespace context_test {
namespace {

using qrn::ValueHandle;
using qrn::ValueList;

ValueHandle integer(std::int32_t value) { return qrn::Integer::create(value); }
ValueHandle truth(bool value) { return qrn::Boolean::instance(value); }

float float_of(const ValueHandle& value) { return static_cast<const qrn::NumberValue&>(*value).float_value(); }
bool bool_of(const ValueHandle& value) { return value->is_a(qrn::Boolean::type_id) && value->truth(); }

struct ScriptObjects : ContextFixture {
    Application application;
    Application::State& app = test_application::state(application);

    // The character codes for which key_down(arguments) answers true, each typed alone.
    std::set<int> codes_answering(const ValueList& arguments)
    {
        std::set<int> codes;
        for (int code = 0; code < 256; ++code) {
            application.clear_typed();
            application.set_typed(code, true);
            if (bool_of(call(context->keyboard_object(), "key_down", arguments))) codes.insert(code);
        }
        application.clear_typed();
        return codes;
    }
};

TEST(KeyboardObject, KeyDownTestsTheTypedCharacterOfItsText)
{
    ScriptObjects f;
    struct Case {
        const char* what;
        ValueList arguments;
        std::set<int> codes;
    };
    const Case cases[] = {
        {"return", {text("return")}, {13}},
        {"RETURN", {text("RETURN")}, {13}},
        {"Return", {text("Return")}, {13}},
        {"tab", {text("Tab")}, {9}},
        {"esc", {text("esc")}, {27}},
        {"a", {text("a")}, {97}},
        {"A", {text("A")}, {65}},
        {"a with diaeresis", {text("\xE4")}, {0xE4}},
        {"extra arguments ignored", {text("a"), integer(5)}, {97}},
        {"no argument", {}, {}},
        {"a number", {integer(5)}, {}},
        {"the empty text", {text("")}, {}},
        {"another word", {text("ENTER")}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(f.codes_answering(c.arguments), c.codes) << c.what;
}

TEST(ContextObject, MembersInBindingOrder)
{
    ScriptObjects f;
    qrn::MemberList members;
    f.context->context_object().bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (auto& [name, value] : members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "change_menu", "exit", "start_game", "play_movie", "time",
                                               "reset_time", "rel_time", "mouse_inverted", "invert_mouse", "breaks"}));
}

TEST(ContextObject, Members)
{
    struct Case {
        const char* what;
        std::function<void(ScriptObjects&, ScriptGameContext&)> run;
    };
    const Case cases[] = {
        {"change_menu asks for the menu and ignores further arguments",
         [](ScriptObjects& f, ScriptGameContext& object) {
             call(object, "change_menu", {text("main"), integer(3)});
             EXPECT_EQ(f.app.log.calls(), (std::vector<Call>{{"request_menu", {"main"}}}));
         }},
        {"change_menu, start_game and play_movie refuse a first argument that is not a text",
         [](ScriptObjects& f, ScriptGameContext& object) {
             EXPECT_EQ(script_error_of(object, "change_menu", {integer(3)}),
                       "Context.change_menu takes oen string as argument");
             EXPECT_EQ(script_error_of(object, "change_menu"), "Context.change_menu takes oen string as argument");
             EXPECT_EQ(script_error_of(object, "start_game", {number(1.0f)}),
                       "Context.start_game takes oen string as argument");
             EXPECT_EQ(script_error_of(object, "play_movie"), "Context.play_movie takes oen string as argument");
             EXPECT_TRUE(f.app.log.calls().empty());
         }},
        {"start_game and play_movie reach the application",
         [](ScriptObjects& f, ScriptGameContext& object) {
             call(object, "start_game", {text("desert")});
             call(object, "play_movie", {text("intro.avi")});
             EXPECT_EQ(f.app.log.calls(),
                       (std::vector<Call>{{"request_game", {"desert"}}, {"play_movie", {"intro.avi"}}}));
         }},
        {"exit posts quit with code 1 whatever its arguments",
         [](ScriptObjects&, ScriptGameContext& object) {
             win32::take_quit();
             call(object, "exit", {integer(5)});
             EXPECT_EQ(win32::take_quit(), 1);
         }},
        {"time counts game time from reset_time's point",
         [](ScriptObjects&, ScriptGameContext& object) {
             GameWorld world;
             test_world::state(world).game_time = 40.0f;
             call(object, "reset_time", {integer(10)});
             EXPECT_FLOAT_EQ(float_of(call(object, "time")), 10.0f);
             test_world::state(world).game_time += 1.0f;
             test_world::state(world).frame_time = 1.0f;
             EXPECT_FLOAT_EQ(float_of(call(object, "time", {integer(7)})), 11.0f);
             EXPECT_FLOAT_EQ(float_of(call(object, "rel_time")), 1.0f);
             call(object, "reset_time", {text("ten")});
             EXPECT_FLOAT_EQ(float_of(call(object, "time")), 0.0f) << "a text counts as no argument";
         }},
        {"without a game world time counts the application clock",
         [](ScriptObjects& f, ScriptGameContext& object) {
             Clock clock(Clock::Role::application);
             std::int64_t frequency = 1;
             win32::QueryPerformanceFrequency(&frequency);
             f.counter.advance(3 * frequency);
             clock.update();
             call(object, "reset_time");
             f.counter.advance(2 * frequency);
             clock.update();
             EXPECT_FLOAT_EQ(float_of(call(object, "time")), 2.0f);
             EXPECT_FLOAT_EQ(float_of(call(object, "rel_time")), 2.0f);
         }},
        {"invert_mouse sets the first Look Vertical binding's flag",
         [](ScriptObjects& f, ScriptGameContext& object) {
             f.start();
             EXPECT_FALSE(bool_of(call(object, "mouse_inverted")));
             call(object, "invert_mouse", {truth(true)});
             EXPECT_TRUE(bool_of(call(object, "mouse_inverted")));
             call(object, "invert_mouse", {integer(0)});
             call(object, "invert_mouse");
             EXPECT_TRUE(bool_of(call(object, "mouse_inverted"))) << "only a boolean changes it";
             EXPECT_TRUE(f.context->controll(30)->binding_list().front()->invert());
             f.context->controll(30)->clear_bindings();
             EXPECT_FALSE(bool_of(call(object, "mouse_inverted")));
             call(object, "invert_mouse", {truth(true)});
             EXPECT_FALSE(bool_of(call(object, "mouse_inverted")));
         }},
        {"mouse_inverted before the key actions exist is the controls' error",
         [](ScriptObjects&, ScriptGameContext& object) {
             EXPECT_THROW(call(object, "mouse_inverted"), std::runtime_error);
         }},
        {"breaks keeps the truth of what is assigned",
         [](ScriptObjects& f, ScriptGameContext& object) {
             const ValueHandle breaks = member_of(object, "breaks");
             breaks->assign(truth(true), breaks);
             EXPECT_TRUE(f.context->breaks);
             EXPECT_TRUE(bool_of(breaks->value(breaks)));
             breaks->assign(integer(0), breaks);
             EXPECT_FALSE(f.context->breaks);
             breaks->assign(text("yes"), breaks);
             EXPECT_TRUE(f.context->breaks);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptObjects f;
        c.run(f, f.context->context_object());
    }
}

}  // namespace
}  // namespace context_test
