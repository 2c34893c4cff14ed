#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "Source/Shell/key_actions.h"
#include "tests/context/context_support.h"

namespace context_test {
namespace {

using qrn::InputDevice;

// What a start leaves: the hub's controls and the file it wrote.
struct StartCase {
    const char* what;
    std::function<void(ContextFixture&)> devices;  // describes the fake devices
    std::optional<std::string> file;              // the bindings file before the start, if any
    const char* error;                            // what load_bindings throws, or null
    std::function<void(ContextFixture&)> check;
};

bool file_names(const std::string& file, const char* control)
{
    return file.find(std::string("name=\"") + control + "\"") != std::string::npos;
}

void expect_file_holds_bound_actions_only(ContextFixture& f)
{
    const std::string written = f.folder.read("bindings.xml");
    ASSERT_FALSE(written.empty());
    for (std::int32_t action = 0; action < 40; ++action) {
        const char* name = KeyActionTable[static_cast<std::size_t>(action)].name;
        const bool bound = f.context->controll(action)->has_bindings();
        EXPECT_EQ(file_names(written, name), action <= key_action::select_command && bound) << name;
    }
}

TEST(KeyActions, StartsOverBindingsFiles)
{
    const auto standard = [](ContextFixture& f) { f.add_keyboard_and_mouse(); };
    const StartCase cases[] = {
        {"first start without a file", standard, std::nullopt, nullptr,
         [](ContextFixture& f) {
             ASSERT_EQ(f.hub->control_count(), 40u);
             for (std::size_t i = 0; i < 40; ++i) {
                 const KeyAction& action = KeyActionTable[i];
                 const std::int32_t index = f.hub->find_virtual_device(action.name);
                 ASSERT_NE(index, -1) << action.name;
                 const auto* control = f.hub->virtual_device(index);
                 EXPECT_EQ(f.context->controll(static_cast<std::int32_t>(i)), control) << action.name;
                 EXPECT_EQ(control->type(), static_cast<std::int32_t>(action.type)) << action.name;
                 EXPECT_EQ(control->tag(), static_cast<std::int32_t>(action.tag)) << action.name;
                 EXPECT_EQ(control->user_number(), action.default_object) << action.name;
                 EXPECT_TRUE(control->has_bindings()) << action.name;
                 EXPECT_EQ(control->not_saved(), i >= 33) << action.name;
             }
             EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(0)),
                       (std::vector<std::string>{"KEBD 1/A/inverted", "KEBD 1/D"}));
             EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(29)), (std::vector<std::string>{"MOUS 1/X Axis 1"}));
             EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(28)), (std::vector<std::string>{"KEBD 1/ESCAPE"}));
             expect_file_holds_bound_actions_only(f);
         }},
        {"a keyboard without Q leaves Prev Secondary Weapon unbound and unsaved",
         [](ContextFixture& f) {
             std::vector<dinput8::BYTE> keys = kAllDefaultKeys;
             std::erase(keys, dinput8::DIK_Q);
             f.add_keyboard_and_mouse(keys);
         },
         std::nullopt, nullptr,
         [](ContextFixture& f) {
             EXPECT_FALSE(f.context->controll(12)->has_bindings());
             expect_file_holds_bound_actions_only(f);
         }},
        {"a file that binds Accelerate keeps it and still gives Brake/Reverse its key", standard,
         "<bindings><controll name=\"Accelerate\" type=\"axis\">"
         "<binding device=\"KEBD 1\" invert=\"false\" object=\"SPACE\"/></controll></bindings>",
         nullptr,
         [](ContextFixture& f) {
             EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(1)), (std::vector<std::string>{"KEBD 1/SPACE"}));
             EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(2)), (std::vector<std::string>{"KEBD 1/S"}));
         }},
        {"no mouse", [](ContextFixture& f) { f.add_keyboard(kAllDefaultKeys); }, std::nullopt,
         "Unable to bind key to MOUSE_X!",
         [](ContextFixture& f) { EXPECT_FALSE(std::filesystem::exists(f.bindings_path())); }},
        {"no key for Issue Command",
         [](ContextFixture& f) {
             std::vector<dinput8::BYTE> keys = kAllDefaultKeys;
             std::erase(keys, dinput8::DIK_ADD);
             f.add_keyboard_and_mouse(keys);
         },
         std::nullopt, "Unable to bind default key to Issue Command!",
         [](ContextFixture& f) {
             EXPECT_FALSE(std::filesystem::exists(f.bindings_path()));
             EXPECT_EQ(f.context->effect(0), nullptr);
         }},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        ContextFixture f;
        c.devices(f);
        f.make_hub();
        if (c.file) f.folder.write("bindings.xml", *c.file);
        if (c.error) {
            try {
                f.context->load_bindings(f.bindings_path());
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
        } else {
            EXPECT_TRUE(f.context->load_bindings(f.bindings_path()));
        }
        c.check(f);
    }
}

TEST(KeyActions, SecondStartReadsTheFileAndAddsNoSecondMouseBinding)
{
    ContextFixture f;
    f.start();
    const std::string first = f.folder.read("bindings.xml");
    f.hub.reset();
    f.make_hub();
    f.context->load_bindings(f.bindings_path());
    EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(33)), (std::vector<std::string>{"MOUS 1/X Axis 1"}));
    EXPECT_EQ(ContextFixture::bindings_of(*f.context->controll(0)),
              (std::vector<std::string>{"KEBD 1/A/inverted", "KEBD 1/D"}));
    EXPECT_EQ(f.folder.read("bindings.xml"), first);
}

TEST(KeyActions, PedalsSharingOneAxisEachTakeOneHalf)
{
    ContextFixture f;
    f.add_keyboard_and_mouse();
    f.back_end.devices.push_back(dinput8::fake::joystick(dinput8::DI8DEVTYPE_JOYSTICK, "Stick", f.next_id(), 0, 0, 0));
    f.make_hub();
    f.folder.write("bindings.xml",
                   "<bindings>"
                   "<controll name=\"Accelerate\" type=\"axis\">"
                   "<binding device=\"JOYS 1\" invert=\"false\" object=\"X Axis 1\"/></controll>"
                   "<controll name=\"Brake/Reverse\" type=\"axis\">"
                   "<binding device=\"JOYS 1\" invert=\"false\" object=\"X Axis 1\"/></controll>"
                   "</bindings>");
    f.context->load_bindings(f.bindings_path());
    auto* accelerate = f.context->controll(key_action::accelerate);
    auto* brake = f.context->controll(key_action::brake);
    const std::pair<dinput8::LONG, std::pair<float, float>> cases[] = {
        {-10000, {1.0f, 0.0f}},
        {10000, {0.0f, 1.0f}},
    };
    for (const auto& [position, expected] : cases) {
        f.back_end.device("Stick").set_long(0, position);
        for (int pass = 0; pass < 5; ++pass) f.pass(0.5);  // past the rate limit
        EXPECT_NEAR(accelerate->axis_state(), expected.first, 1e-5f) << position;
        EXPECT_NEAR(brake->axis_state(), expected.second, 1e-5f) << position;
    }
}

TEST(KeyActions, ControllChecksTheNumberAndFollowsTheHub)
{
    ContextFixture f;
    const auto error_of = [&](std::int32_t action) -> std::string {
        try {
            f.context->controll(action);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    };
    const std::string not_set = "Context::controll - I_VirtualDevice pointer not set";
    const std::string wrong = "Wrong parameter for Context::controll";
    EXPECT_EQ(error_of(0), not_set) << "before load_bindings";
    EXPECT_EQ(error_of(40), wrong);
    EXPECT_EQ(error_of(-1), wrong);

    f.start();
    EXPECT_EQ(f.context->controll(39)->control_name(), "MOUSE_B3");
    EXPECT_EQ(error_of(40), wrong);
    EXPECT_NE(f.context->effect(0), nullptr);
    EXPECT_NE(f.context->effect(1), nullptr);

    f.hub.reset();
    EXPECT_EQ(error_of(39), not_set) << "after the hub is gone";
    EXPECT_EQ(f.context->effect(0), nullptr);
    f.context->download_effects();  // nothing left to touch

    f.make_hub();
    EXPECT_EQ(error_of(39), not_set) << "a new hub's controls are not the old ones";
    f.context->load_bindings(f.bindings_path());
    EXPECT_EQ(f.context->controll(39), f.hub->virtual_device(f.hub->find_virtual_device("MOUSE_B3")));
}

TEST(KeyActions, EffectAcceptsOnlyItsTwoIndices)
{
    ContextFixture f;
    f.start();
    for (const std::int32_t index : {2, -1, 5}) {
        try {
            f.context->effect(index);
            ADD_FAILURE() << index;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Wrong parameter for Context::effect") << index;
        }
    }
}

}  // namespace
}  // namespace context_test
