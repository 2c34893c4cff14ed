#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Shell/key_actions.h"
#include "Source/Shell/script_list_box.h"
#include "tests/hud/hud_support.h"

namespace {

using namespace hud_test;

class HudScriptInput : public ::testing::Test, public HudFixture {
protected:
    // Whether each binding of actions 0 to 39 is muted, "action:muted" per binding.
    std::vector<std::string> mutes() const
    {
        std::vector<std::string> out;
        for (std::int32_t action = 0; action < static_cast<std::int32_t>(kKeyActionCount); ++action)
            for (const auto* binding : context->controll(action)->binding_list())
                out.push_back(std::to_string(action) + (binding->muted() ? ":muted" : ":live"));
        return out;
    }

    // What mutes() gives when exactly the actions for which muted(action) holds are muted.
    std::vector<std::string> mutes_where(bool (*muted)(std::int32_t)) const
    {
        std::vector<std::string> out;
        for (std::int32_t action = 0; action < static_cast<std::int32_t>(kKeyActionCount); ++action)
            for (std::size_t i = 0; i < context->controll(action)->binding_list().size(); ++i)
                out.push_back(std::to_string(action) + (muted(action) ? ":muted" : ":live"));
        return out;
    }

    std::string line(HUD& hud, std::size_t index) { return state(hud).console.line(index).text; }
};

TEST_F(HudScriptInput, FocusStartsEditingTheShownLineAndHasFocusFollowsTheUpdates)
{
    struct Case {
        const char* name;
        std::string calls;
        int updates;
        bool has_focus;
        bool active;
        std::string log;  // the HUD script's events during the updates
    };
    const Case cases[] = {
        {"focus on", "HUD.set_input_focus(true);", 0, true, true, ""},
        {"focus without argument", "HUD.set_input_focus();", 0, true, true, ""},
        {"a string's truth", "HUD.set_input_focus(\"no\");", 0, true, true, ""},
        {"focus on, then an update", "HUD.set_input_focus(true);", 1, true, true, "update;"},
        {"focus off before the update", "HUD.set_input_focus(true); HUD.set_input_focus(0);", 0, true, false, ""},
        {"focus off, the update escapes", "HUD.set_input_focus(true); HUD.set_input_focus(0);", 1, false, false,
         "update;escaped(say hi);"},
        {"focus off while inactive", "HUD.set_input_focus(false);", 1, false, false, "update;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = make_hud(scene_of(kCamera));
        HUD::State& s = state(*hud);
        s.console.print_text("say hi");
        log_of(*hud);
        ASSERT_EQ(evaluate({hud.get()}, "0", c.calls), as_integer(0));
        if (c.active) {
            EXPECT_EQ(s.input.text, "say hi");
            EXPECT_EQ(s.input.saved, "say hi");
            EXPECT_EQ(s.input.cursor, 6);
        }
        for (int i = 0; i < c.updates; ++i) hud->update();
        EXPECT_EQ(evaluate({hud.get()}, "HUD.has_focus()"), as_boolean(c.has_focus));
        EXPECT_EQ(s.input.active, c.active);
        EXPECT_FALSE(s.input.committed);
        EXPECT_EQ(log_of(*hud), c.log);
    }
}

TEST_F(HudScriptInput, FocusOnAnActiveInputKeepsItsEditing)
{
    auto hud = make_hud(scene_of(kCamera));
    HUD::State& s = state(*hud);
    s.console.print_text("say hi");
    evaluate({hud.get()}, "0", "HUD.set_input_focus();");
    s.input.text = "say";  // the player deleted three characters
    s.input.cursor = 3;
    for (const char* call : {"HUD.set_input_focus();", "HUD.set_input_focus(true);"}) {
        evaluate({hud.get()}, "0", call);
        EXPECT_EQ(s.input.text, "say") << call;
        EXPECT_EQ(s.input.cursor, 3) << call;
        EXPECT_EQ(s.input.saved, "say hi") << call;
    }
}

TEST_F(HudScriptInput, InputDataWritesLineZeroByKindAndReadsTheInputLine)
{
    struct Case {
        std::string assignment;
        std::string line;
        std::string result;
    };
    const Case cases[] = {
        {"HUD.input_data := 3.5;", "3.500000", as_integer(0)},
        {"HUD.input_data := 7;", "7", as_integer(0)},
        {"HUD.input_data := -12;", "-12", as_integer(0)},
        {"HUD.input_data := \"go %s %d\";", "go %s %d", as_integer(0)},  // taken literally
        {"HUD.input_data := true;", "first", as_error("Invalid data type")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        auto hud = make_hud(scene_of(kCamera));
        state(*hud).console.print_text("first");
        state(*hud).console.print_text("typed-");
        state(*hud).console.cursor_at_end = true;  // the '-' is the text input's cursor
        EXPECT_EQ(evaluate({hud.get()}, "0", c.assignment), c.result);
        EXPECT_EQ(line(*hud, 0), c.line);
        EXPECT_EQ(line(*hud, 1), "typed-");
        EXPECT_EQ(evaluate({hud.get()}, "HUD.input_data"), as_string("typed"));
    }
}

TEST_F(HudScriptInput, AcquireMutesTheGameControlsButTheMenuKeyAndReleaseUnmutesThemAll)
{
    auto hud = make_hud(scene_of(kCamera));
    const std::vector<std::string> live = mutes_where([](std::int32_t) { return false; });
    const std::vector<std::string> captured =
        mutes_where([](std::int32_t action) { return action < 33 && action != key_action::ingame_menu; });
    ASSERT_EQ(mutes(), live);
    ASSERT_GT(context->controll(key_action::ingame_menu)->binding_list().size(), 0u);

    struct Step {
        std::string call;
        std::string result;
        std::vector<std::string> after;
    };
    const Step steps[] = {
        {"HUD.acquire_input(1);", as_error("HUD::acquire_input takes 0 parameters."), live},
        {"HUD.acquire_input();", as_integer(0), captured},
        {"HUD.acquire_input();", as_integer(0), captured},
        {"HUD.release_input(true);", as_error("HUD::release_input takes 0 parameters."), captured},
        {"HUD.release_input();", as_integer(0), live},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.call);
        back_end.calls.clear();
        EXPECT_EQ(evaluate({hud.get()}, "0", step.call), step.result);
        EXPECT_EQ(mutes(), step.after);
        // The devices are let go and taken back around the change, and left
        // alone when the call is refused.
        const std::vector<std::string> calls = back_end.call_texts("Keys");
        const bool refused = step.result != as_integer(0);
        EXPECT_EQ(calls.empty(), refused);
        if (!refused) {
            EXPECT_NE(calls.front().find("Unacquire"), std::string::npos) << calls.front();
            EXPECT_NE(calls.back().find("Acquire"), std::string::npos) << calls.back();
        }
    }
}

TEST_F(HudScriptInput, WhileCapturedTheMenuKeyStillActsAndTheGameKeysDoNot)
{
    auto hud = make_hud(scene_of(kCamera));
    evaluate({hud.get()}, "0", "HUD.acquire_input();");
    struct Case {
        std::int32_t action;
        dinput8::BYTE key;
        bool acts;
    };
    const Case cases[] = {
        {key_action::ingame_menu, dinput8::DIK_ESCAPE, true},
        {key_action::issue_command, dinput8::DIK_ADD, false},
        {key_action::select_command, dinput8::DIK_SUBTRACT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        set_key("Keys", c.key, true);
        pass();
        EXPECT_EQ(context->controll(c.action)->pressed(), c.acts);
        set_key("Keys", c.key, false);
        pass();
    }
}

TEST_F(HudScriptInput, ListBoxesAreMadeFetchedAndDeletedByNameOrByTheirOwnValue)
{
    struct Case {
        const char* name;
        std::string calls;
        std::string expression;
        std::string expected;
        std::vector<std::string> left;  // the names in the HUD's table afterwards
    };
    const Case cases[] = {
        {"made and fetched", "HUD.new_list_box(\"scores\");", "HUD.get_list_box(\"scores\").name()",
         as_string("scores"), {"scores"}},
        {"names differ in case", "HUD.new_list_box(\"scores\"); HUD.new_list_box(\"Scores\");", "0", as_integer(0),
         {"Scores", "scores"}},
        {"one name twice", "HUD.new_list_box(\"scores\"); HUD.new_list_box(\"scores\");", "0",
         as_error("Listbox already created"), {"scores"}},
        {"deleting a name never made", "HUD.new_list_box(\"scores\"); HUD.delete_list_box(\"chat\");", "0",
         as_integer(0), {"scores"}},
        {"deleted by name", "HUD.new_list_box(\"scores\"); HUD.delete_list_box(\"scores\");",
         "HUD.get_list_box(\"scores\")", as_error("Listbox not found"), {}},
        {"deleted by value twice",
         "declare box; box := HUD.new_list_box(\"scores\"); HUD.new_list_box(\"chat\"); HUD.delete_list_box(box); "
         "HUD.delete_list_box(box);",
         "0", as_error("Listbox can not be found"), {"chat"}},
        {"a kept value after the deletion",
         "declare box; box := HUD.new_list_box(\"scores\"); HUD.delete_list_box(\"scores\"); box.name();", "0",
         as_error("Object has been destroyed"), {}},
        {"another object's value", "HUD.new_list_box(\"scores\"); HUD.delete_list_box(HUD);", "0",
         as_error("Listbox can not be found"), {"scores"}},
        {"a number", "HUD.new_list_box(\"scores\"); HUD.delete_list_box(12);", "0",
         as_error("Name must be a string or listbox object"), {"scores"}},
        {"make without a name", "HUD.new_list_box();", "0", as_error("You must name listbox to create"), {}},
        {"make with a number", "HUD.new_list_box(3);", "0", as_error("Listbox must be named as a string"), {}},
        {"fetch without a name", "", "HUD.get_list_box()", as_error("You must name listbox to fetch"), {}},
        {"fetch with a number", "", "HUD.get_list_box(3)", as_error("Listbox must be named as a string"), {}},
        {"delete without a name", "HUD.delete_list_box();", "0", as_error("You must name listbox to delete"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = make_hud(scene_of(kCamera));
        EXPECT_EQ(evaluate({hud.get()}, c.expression, c.calls), c.expected);
        std::vector<std::string> left;
        for (const auto& [name, value] : state(*hud).list_boxes) {
            left.push_back(name);
            auto* box = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(value));
            ASSERT_NE(box, nullptr) << name;
        }
        EXPECT_EQ(left, c.left);
        EXPECT_NO_THROW(hud->render(device)) << "the HUD draws the boxes it holds";
    }
}

TEST_F(HudScriptInput, TheValueGetListBoxAnswersIsTheOneNewListBoxMade)
{
    auto hud = make_hud(scene_of(kCamera));
    ASSERT_EQ(evaluate({hud.get()}, "0", "HUD.new_list_box(\"scores\");"), as_integer(0));
    const qrn::ValueHandle made = state(*hud).list_boxes.at("scores");
    ASSERT_TRUE(made->is_a(qrn::SafeValue::type_id));
    // Deleting by the value found through get_list_box removes that entry.
    EXPECT_EQ(evaluate({hud.get()}, "0", "HUD.delete_list_box(HUD.get_list_box(\"scores\"));"), as_integer(0));
    EXPECT_TRUE(state(*hud).list_boxes.empty());
    EXPECT_TRUE(static_cast<qrn::SafeValue&>(*made).is_cut_off());
}

}  // namespace
