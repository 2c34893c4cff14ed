#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Source/Menu/KeyCapture.h"
#include "Source/Shell/script_list_box.h"
#include "tests/context/context_support.h"

// A named namespace keeps the using-directive for dinput8 to this file when
// several test files are compiled together.
namespace key_capture_test {
namespace {

using namespace dinput8;
using context_test::ContextFixture;
using Texts = std::vector<std::string>;

// Thrown by the pump once the scripted inputs are used up and the capture keeps
// polling far longer than its quarter-second settle: it is still waiting.
struct StillWaiting {};

// The key actions over a keyboard (the default keys and the arrows), a mouse and
// a joystick "Stick" (X and Y axes, a slider, a hat and two buttons), with the
// bindings list filled. Each poll of a capture applies the next scripted input;
// each pause moves the held counter on by a millisecond.
struct CaptureFixture : ContextFixture {
    using Step = std::function<void(CaptureFixture&)>;

    ScriptListBox list{"BindingsListBox", 30, 3};
    std::vector<Step> steps;
    std::size_t next_step = 0;
    int idle_polls = 0;

    CaptureFixture()
    {
        std::vector<BYTE> keys = context_test::kAllDefaultKeys;
        keys.push_back(DIK_LEFT);
        keys.push_back(DIK_RIGHT);
        add_keyboard_and_mouse(keys);
        back_end.devices.push_back(fake::joystick(DI8DEVTYPE_JOYSTICK, "Stick", next_id(), 1, 1, 2));
        make_hub();
        context->load_bindings(bindings_path());
        KeyCapture::fill(list, *context);
    }

    KeyCapture::Hooks hooks()
    {
        return {[this] {
                    if (next_step < steps.size()) {
                        steps[next_step++](*this);
                    } else if (++idle_polls > 1000) {
                        throw StillWaiting{};
                    }
                },
                [this] { pass_time(0.001); }};
    }

    void pass_time(double seconds)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        counter.advance(static_cast<std::int64_t>(seconds * static_cast<double>(frequency)));
    }

    // Selects the action's line and runs the capture; false when it kept waiting.
    bool capture(std::int32_t action)
    {
        list.setSelected(action, true);
        try {
            KeyCapture::run(list, *context, *hub, hooks());
        } catch (const StillWaiting&) {
            return false;
        }
        return true;
    }

    Texts bindings(std::int32_t action) { return bindings_of(*context->controll(action)); }
    Texts line(std::int32_t action) { return list.line(action).texts; }
};

CaptureFixture::Step key(BYTE code, bool down)
{
    return [=](CaptureFixture& f) { f.set_key("Keys", code, down); };
}
// A joystick axis or slider at a value of -1..1 (X 0, Y 4, the slider 24).
CaptureFixture::Step stick_long(std::size_t offset, double value)
{
    return [=](CaptureFixture& f) { f.back_end.device("Stick").set_long(offset, LONG(value * 10000.0)); };
}
CaptureFixture::Step stick_hat(DWORD hundredths)
{
    return [=](CaptureFixture& f) { f.back_end.device("Stick").set_dword(32, hundredths); };
}
CaptureFixture::Step stick_button(std::size_t index, bool down)
{
    return [=](CaptureFixture& f) { f.back_end.device("Stick").set_byte(48 + index, down ? 0x80 : 0); };
}
CaptureFixture::Step mouse_button(std::size_t index, bool down)
{
    return [=](CaptureFixture& f) { f.back_end.device("Rodent").set_byte(12 + index, down ? 0x80 : 0); };
}
CaptureFixture::Step nothing()
{
    return [](CaptureFixture&) {};
}

TEST(KeyCapture, BindsTheFirstPressedInputAndTakesItFromTheOtherActions)
{
    struct Case {
        const char* what;
        std::int32_t action;
        std::vector<CaptureFixture::Step> steps;
        std::map<std::int32_t, Texts> bindings;  // action -> "device/object[/inverted]"
        std::map<std::int32_t, Texts> lines;     // action -> the list's texts
    };
    const Case cases[] = {
        {"Primary Fire takes the mouse button of Secondary Fire",
         4,
         {nothing(), mouse_button(1, true)},
         {{4, {"MOUS 1/Button 2"}}, {5, {}}},
         {{4, {"Primary Fire", "MOUS 1 - Button 2", ""}}, {5, {"Secondary Fire", "", ""}}}},
        {"Primary Fire takes a key of another action",
         4,
         {key(DIK_Q, true)},
         {{4, {"KEBD 1/Q"}}, {12, {}}},
         {{4, {"Primary Fire", "KEBD 1 - Q", ""}}, {12, {"Prev Secondary Weapon", "", ""}}}},
        {"steering with two keys binds the first inverted and the second straight",
         0,
         {key(DIK_LEFT, true), nothing(), key(DIK_RIGHT, true)},
         {{0, {"KEBD 1/LEFT/inverted", "KEBD 1/RIGHT"}}},
         {{0, {"Turn Left/Right", "KEBD 1 - LEFT", "KEBD 1 - RIGHT"}}}},
        {"steering keys are taken from every other action",
         0,
         {key(DIK_W, true), key(DIK_S, true)},
         {{0, {"KEBD 1/W/inverted", "KEBD 1/S"}}, {1, {}}, {2, {}}},
         {{1, {"Accelerate", "", ""}}, {2, {"Brake/Reverse", "", ""}}}},
        {"a joystick button then an axis steers with the axis alone",
         0,
         {stick_button(1, true), stick_long(0, -0.8)},
         {{0, {"JOYS 1/X Axis 1"}}},
         {{0, {"Turn Left/Right", "JOYS 1 - X Axis 1", ""}}}},
        {"an axis held at 0.5 does not count, beyond it does",
         3,
         {stick_long(4, 0.5), stick_long(4, -0.5), stick_long(4, 0.51)},
         {{3, {"JOYS 1/Y Axis 1"}}},
         {{3, {"Handbrake", "JOYS 1 - Y Axis 1", ""}}}},
        {"a joystick button binds to a button action",
         13,
         {stick_button(0, true)},
         {{13, {"JOYS 1/Button 1"}}},
         {{13, {"Nitro", "JOYS 1 - Button 1", ""}}}},
        {"Accelerate takes a key of Brake/Reverse",
         1,
         {key(DIK_S, true)},
         {{1, {"KEBD 1/S"}}, {2, {}}},
         {{1, {"Accelerate", "KEBD 1 - S", ""}}, {2, {"Brake/Reverse", "", ""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureFixture f;
        f.list.setTopLine(2);
        f.steps = c.steps;
        ASSERT_TRUE(f.capture(c.action));
        for (const auto& [action, texts] : c.bindings) EXPECT_EQ(f.bindings(action), texts) << action;
        for (const auto& [action, texts] : c.lines) EXPECT_EQ(f.line(action), texts) << action;
        EXPECT_EQ(f.list.lineCount(), KeyCapture::kActionCount);
        EXPECT_EQ(f.list.selectedLine(), -1);
        EXPECT_EQ(f.list.topLine(), 2);
        for (const auto& device : f.hub->devices()) EXPECT_FALSE(device->exclusive()) << device->short_name();
    }
}

TEST(KeyCapture, InputsThatNeverCountKeepTheWaitGoingWithTheActionUnbound)
{
    struct Case {
        const char* what;
        CaptureFixture::Step step;
    };
    const Case cases[] = {
        {"a slider at its end", stick_long(24, 1.0)},
        {"a hat pushed", stick_hat(9000)},
        {"an axis at 0.5", stick_long(0, 0.5)},
        {"an axis at -0.5", stick_long(4, -0.5)},
        {"nothing at all", nothing()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureFixture f;
        f.steps = {c.step};
        EXPECT_FALSE(f.capture(5));
        EXPECT_TRUE(f.bindings(5).empty());
        // The keyboards are held exclusively while the capture waits.
        EXPECT_TRUE(f.device("KEBD 1").exclusive());
    }
}

TEST(KeyCapture, PedalsShareOneAxisSplitAtItsCentreOtherwiseEachIsSeparate)
{
    CaptureFixture f;
    f.context->controll(2)->clear_bindings();
    f.hub->attach_object(f.context->controll(2), &f.object("JOYS 1", "Y Axis 1"), &f.device("JOYS 1"), false);
    f.steps = {nothing(), stick_long(4, 1.0), stick_long(4, 0.0)};
    ASSERT_TRUE(f.capture(1));
    EXPECT_EQ(f.bindings(1), (Texts{"JOYS 1/Y Axis 1"}));
    EXPECT_EQ(f.bindings(2), (Texts{"JOYS 1/Y Axis 1"}));

    auto& accelerate = *f.context->controll(1);
    auto& brake = *f.context->controll(2);
    const auto settle = [&](double y) {
        f.back_end.device("Stick").set_long(4, LONG(y * 10000.0));
        for (int i = 0; i < 50; ++i) f.pass(0.01);
    };
    // Accelerate reads the axis's upper half (pushed forward, -1) as 0..1, the brake the lower.
    settle(-1.0);
    EXPECT_NEAR(accelerate.value(), 1.0f, 1e-5f);
    EXPECT_NEAR(brake.value(), 0.0f, 1e-5f);
    settle(1.0);
    EXPECT_NEAR(accelerate.value(), 0.0f, 1e-5f);
    EXPECT_NEAR(brake.value(), 1.0f, 1e-5f);

    // A key on Accelerate again: separate pedals, each remapped to 0..1 and rate-limited.
    f.steps = {nothing(), key(DIK_W, true), key(DIK_W, false)};
    f.next_step = 0;
    f.idle_polls = 0;
    ASSERT_TRUE(f.capture(1));
    EXPECT_EQ(f.bindings(1), (Texts{"KEBD 1/W"}));
    for (int i = 0; i < 50; ++i) f.pass(0.01);
    EXPECT_NEAR(accelerate.value(), 0.0f, 1e-5f);
    f.set_key("Keys", DIK_W, true);
    f.pass(0.01);
    EXPECT_NEAR(accelerate.value(), 0.1f, 1e-4f);  // 10 per second
    for (int i = 0; i < 20; ++i) f.pass(0.01);
    EXPECT_NEAR(accelerate.value(), 1.0f, 1e-5f);
}

TEST(KeyCapture, ReturnsAQuarterSecondAfterTheInputAndDoesNothingWithoutASelection)
{
    CaptureFixture f;
    f.steps = {key(DIK_T, true)};
    const auto before = f.idle_polls;
    ASSERT_TRUE(f.capture(7));
    // One pause per settle poll, a millisecond each: at least 250 of them.
    EXPECT_GE(f.idle_polls - before, 250);
    EXPECT_EQ(f.bindings(7), (Texts{"KEBD 1/T"}));

    f.idle_polls = 0;
    KeyCapture::run(f.list, *f.context, *f.hub, f.hooks());
    EXPECT_EQ(f.idle_polls, 0);
    EXPECT_EQ(f.bindings(7), (Texts{"KEBD 1/T"}));

    // A multiple-selection list has no one selected line: no capture either.
    f.list.setMultiselect(true);
    f.list.setSelected(8, true);
    f.steps = {key(DIK_Y, true)};
    f.next_step = 0;
    KeyCapture::run(f.list, *f.context, *f.hub, f.hooks());
    EXPECT_EQ(f.next_step, 0u);
    EXPECT_EQ(f.bindings(8), (Texts{"KEBD 1/3"}));
}

TEST(KeyCapture, ALineBeyondTheActionsIsUnselectedAndBindsNothing)
{
    CaptureFixture f;
    f.list.addLine({"extra", "", ""}, 40, 0);
    f.steps = {key(DIK_T, true)};
    EXPECT_TRUE(f.capture(KeyCapture::kActionCount));
    EXPECT_EQ(f.list.selectedLine(), -1);
    EXPECT_EQ(f.next_step, 0u);
}

TEST(KeyCaptureList, ShowsEachActionWithItsFirstTwoBindings)
{
    CaptureFixture f;
    auto* nitro = f.context->controll(13);
    f.hub->attach_object(nitro, &f.object("JOYS 1", "Button 1"), &f.device("JOYS 1"), false);
    f.hub->attach_object(nitro, &f.object("JOYS 1", "Button 2"), &f.device("JOYS 1"), false);
    ASSERT_EQ(nitro->binding_list().size(), 3u);
    f.list.clear();
    KeyCapture::fill(f.list, *f.context);
    ASSERT_EQ(f.list.lineCount(), KeyCapture::kActionCount);
    EXPECT_EQ(f.line(13), (Texts{"Nitro", "KEBD 1 - F", "JOYS 1 - Button 1"}));
    EXPECT_EQ(f.line(0), (Texts{"Turn Left/Right", "KEBD 1 - A", "KEBD 1 - D"}));
    EXPECT_EQ(f.line(28)[0], "Ingame Menu");
    for (std::int32_t i = 0; i < KeyCapture::kActionCount; ++i) EXPECT_EQ(f.list.line(i).id, std::uint32_t(i));
}

}  // namespace
}  // namespace key_capture_test
