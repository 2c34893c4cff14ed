#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dinput8/input_playback.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/window.h"
#include "tests/input/input_support.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

using namespace dinput8;

void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void push_focus(SDL_Window* window, Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(window);
    push(event);
}

void push_key(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

// A hub on the SDL back end over a hidden window that has the input focus.
class SdlHubFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<win32::Window>("input test", 64, 64);
        sdl_window = static_cast<SDL_Window*>(window->handle());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        win32::pump_events();
    }
    void TearDown() override
    {
        hub.reset();
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0)) SDL_JoystickDetachVirtual(0);
        win32::pump_events();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        window.reset();
    }

    void make_hub(bool focus = true)
    {
        hub = std::make_unique<InputHub>(GUID{}, "test", window->handle());
        if (focus) push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_GAINED);
        win32::pump_events();
    }

    void pass()
    {
        win32::pump_events();
        hub->update();
    }

    InputDevice::DeviceObject& object(const std::string& device, const std::string& name)
    {
        for (const auto& d : hub->devices()) {
            if (d->short_name() != device) continue;
            for (std::uint32_t i = 0; i < d->object_count(); ++i) {
                if (d->object(i)->name() == name) return *d->object(i);
            }
        }
        throw std::out_of_range(device + " " + name);
    }

    // A virtual game controller; answers its device index.
    int attach_pad()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Pad";
        return SDL_JoystickAttachVirtualEx(&desc);
    }

    std::unique_ptr<win32::Window> window;
    SDL_Window* sdl_window = nullptr;
    std::unique_ptr<InputHub> hub;
};

TEST_F(SdlHubFixture, WithoutJoysticksTheKeyboardAndMouseStillExist)
{
    make_hub();
    ASSERT_EQ(hub->devices().size(), 2u);
    EXPECT_EQ(hub->devices()[0]->short_name(), "KEBD 1");
    EXPECT_EQ(hub->devices()[1]->short_name(), "MOUS 1");
    EXPECT_EQ(hub->devices()[0]->object_count(), 144u);
    // Five buttons, then the wheel's two.
    EXPECT_EQ(object("MOUS 1", "Button 7").kind(), InputDevice::kButton);
}

TEST_F(SdlHubFixture, PushedKeyReadsDownAtTheNextUpdate)
{
    make_hub();
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    push_key(SDL_SCANCODE_A, true);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    EXPECT_EQ(object("KEBD 1", "LMENU").value(), -1.0f);
    push_key(SDL_SCANCODE_A, false);
    push_key(SDL_SCANCODE_LALT, true);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "LMENU").value(), 1.0f);
}

void push_button(Uint8 button, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

TEST_F(SdlHubFixture, APressReleasedBeforeTheNextUpdateReadsDownForOneUpdate)
{
    make_hub();
    const std::int32_t fire = hub->create_virtual_device("Fire", 1, 0);
    hub->attach_object(hub->virtual_device(fire), &object("KEBD 1", "K"), hub->devices()[0].get(), false);
    pass();
    push_key(SDL_SCANCODE_K, true);
    push_key(SDL_SCANCODE_K, false);
    push_button(SDL_BUTTON_LEFT, true);
    push_button(SDL_BUTTON_LEFT, false);
    pass();
    EXPECT_EQ(object("KEBD 1", "K").value(), 1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 1").value(), 1.0f);
    EXPECT_TRUE(hub->virtual_device(fire)->was_pressed());
    pass();
    EXPECT_EQ(object("KEBD 1", "K").value(), -1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 1").value(), -1.0f);
    EXPECT_TRUE(hub->virtual_device(fire)->was_released());
    pass();
    EXPECT_FALSE(hub->virtual_device(fire)->was_pressed()) << "one press, one edge";
    EXPECT_FALSE(hub->virtual_device(fire)->was_released());
}

TEST_F(SdlHubFixture, AHeldKeyReadsDownUntilReleasedAndItsRepeatsAreNoNewPress)
{
    make_hub();
    push_key(SDL_SCANCODE_K, true);
    pass();
    for (int i = 0; i < 3; ++i) {
        push_key(SDL_SCANCODE_K, true);  // the system's key repeat
        pass();
        EXPECT_EQ(object("KEBD 1", "K").value(), 1.0f) << i;
    }
    push_key(SDL_SCANCODE_K, false);
    pass();
    EXPECT_EQ(object("KEBD 1", "K").value(), -1.0f);
    pass();
    EXPECT_EQ(object("KEBD 1", "K").value(), -1.0f);
}

TEST_F(SdlHubFixture, APressWhileTheDeviceIsLostIsNotReportedAfterwards)
{
    make_hub();
    pass();
    push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_LOST);
    pass();
    ASSERT_FALSE(hub->devices()[0]->is_acquired());
    push_key(SDL_SCANCODE_K, true);
    push_key(SDL_SCANCODE_K, false);
    pass();
    push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    pass();
    ASSERT_TRUE(hub->devices()[0]->is_acquired());
    EXPECT_EQ(object("KEBD 1", "K").value(), -1.0f);
}

TEST_F(SdlHubFixture, LosingTheFocusLosesTheDevicesUntilItComesBack)
{
    make_hub();
    push_key(SDL_SCANCODE_SPACE, true);
    pass();
    ASSERT_EQ(object("KEBD 1", "SPACE").value(), 1.0f);
    push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_LOST);
    pass();
    EXPECT_FALSE(hub->devices()[0]->is_acquired());
    EXPECT_EQ(object("KEBD 1", "SPACE").value(), -1.0f);
    push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    push_key(SDL_SCANCODE_SPACE, true);
    pass();
    EXPECT_TRUE(hub->devices()[0]->is_acquired());
    EXPECT_EQ(object("KEBD 1", "SPACE").value(), 1.0f);
}

TEST_F(SdlHubFixture, WindowOfAVideoDriverWithoutFocusCountsAsFocusedUntilReportedLost)
{
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (driver != "offscreen" && driver != "dummy") GTEST_SKIP() << "the video driver gives the focus itself";
    make_hub(false);
    push_key(SDL_SCANCODE_D, true);
    pass();
    EXPECT_EQ(object("KEBD 1", "D").value(), 1.0f);
    push_focus(sdl_window, SDL_WINDOWEVENT_FOCUS_LOST);
    push_key(SDL_SCANCODE_D, true);
    pass();
    EXPECT_EQ(object("KEBD 1", "D").value(), -1.0f);
}

TEST_F(SdlHubFixture, MouseMotionAndButtonsBetweenReads)
{
    make_hub();
    pass();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 60;
    push(motion);
    motion.motion.xrel = 40;
    motion.motion.yrel = -20;
    push(motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    push(button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    push(wheel);
    pass();
    EXPECT_FLOAT_EQ(object("MOUS 1", "X Axis 1").relative(), 0.01f);
    EXPECT_FLOAT_EQ(object("MOUS 1", "Y Axis 1").relative(), -0.002f);
    EXPECT_EQ(object("MOUS 1", "Button 2").value(), 1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 7").value(), 1.0f) << "wheel towards the player";
    pass();
    EXPECT_EQ(object("MOUS 1", "X Axis 1").relative(), 0.0f) << "movement is counted once";
    EXPECT_EQ(object("MOUS 1", "Button 7").value(), -1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 2").value(), 1.0f) << "a held button stays down";
}

TEST_F(SdlHubFixture, VirtualGameControllerIsAGamepadThatGoesAndComesBack)
{
    const int index = attach_pad();
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    make_hub();
    ASSERT_EQ(hub->devices().size(), 3u);
    EXPECT_EQ(hub->devices()[2]->short_name(), "GMPD 1");
    EXPECT_EQ(hub->devices()[2]->product_name(), "Virtual Pad");

    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    pass();
    EXPECT_TRUE(hub->devices()[2]->is_acquired());
    EXPECT_NEAR(object("GMPD 1", "X Axis 1").value(), 1.0f, 1e-3f);
    EXPECT_NEAR(object("GMPD 1", "Y Axis 1").value(), 0.0f, 1e-3f);
    EXPECT_EQ(object("GMPD 1", "Button 1").value(), 1.0f);
    EXPECT_EQ(object("GMPD 1", "Pov 1").value(), 0.0f);

    SDL_JoystickClose(pad);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    pass();
    EXPECT_EQ(object("GMPD 1", "X Axis 1").value(), 0.0f);
    EXPECT_EQ(object("GMPD 1", "Button 1").value(), -1.0f);
    EXPECT_FALSE(hub->devices()[2]->is_acquired());

    const int again = attach_pad();
    ASSERT_GE(again, 0);
    pad = SDL_JoystickOpen(again);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pass();
    pass();
    EXPECT_TRUE(hub->devices()[2]->is_acquired());
    EXPECT_NEAR(object("GMPD 1", "X Axis 1").value(), -1.0f, 1e-3f);
    SDL_JoystickClose(pad);
}

// A hub whose keyboard and mouse a playback file drives, on a performance
// counter held where each test moves it.
class PlaybackOnAHub : public SdlHubFixture {
protected:
    void TearDown() override
    {
        counter.reset();
        SdlHubFixture::TearDown();
    }

    // Makes the hub, holds the counter at 0, starts playing `events` (the
    // lines of a playback file) and runs the first pass.
    void play(const std::string& events)
    {
        make_hub();
        counter.emplace(0);
        win32::QueryPerformanceFrequency(&frequency);
        start_input_playback(folder.write("run.inp", events));
        pass();
    }

    corvane_test::TempFolder folder;
    std::optional<win32::testing::HeldPerformanceCounter> counter;
    std::int64_t frequency = 1;
};

TEST_F(PlaybackOnAHub, FileDrivesTheKeyboardAtItsTimes)
{
    play("# hold A, then W\r\n0 key_down 30\r\n0.5 key_up 30\r\n0.5 key_down 17\r\n");
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f);
    counter->advance(frequency / 4);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    counter->advance(frequency / 4);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f);
}

// A press and its release due in one pass (a slow frame) reach the program in
// two passes, so the update between them sees the key down; the events after
// the release keep their order behind it. Buttons alike.
TEST_F(PlaybackOnAHub, HandsAReleaseToThePassAfterItsPress)
{
    play("0 key_down 17\n0.1 key_down 30\n0.1 button_down 0\n"
                                                     "0.2 key_up 30\n0.2 key_down 31\n0.2 button_up 0\n"
                                                     "0.3 key_down 30\n0.3 key_up 30\n");
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f);
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    counter->advance(frequency);  // every other event is due now
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 1").value(), 1.0f);
    EXPECT_EQ(object("KEBD 1", "S").value(), -1.0f) << "S came before the release of A";
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("MOUS 1", "Button 1").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "S").value(), 1.0f);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f) << "the second press of A was lost";
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f);
    EXPECT_EQ(object("KEBD 1", "S").value(), 1.0f);
}

// Played-back key-downs and characters are presses, never the system's
// auto-repeat of a held key, so a letter played again in a later pass is typed again.
TEST_F(PlaybackOnAHub, KeysAndCharactersComeAsPressesNeverAsAutoRepeats)
{
    std::vector<std::string> seen;  // "down <repeat mark>" or "text <text>"
    const int listener = win32::add_event_listener([&seen](const SDL_Event& event) {
        if (event.type == SDL_KEYDOWN) seen.push_back("down " + std::to_string(event.key.repeat));
        if (event.type == SDL_TEXTINPUT) seen.push_back(std::string("text ") + event.text.text);
    });
    play("0 key_down 38\n0 char l\n0.1 key_up 38\n0.2 key_down 38\n0.2 char l\n0.3 char l\n");
    for (int i = 0; i < 3; ++i) {
        counter->advance(frequency / 10);
        pass();
    }
    win32::remove_event_listener(listener);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 0", "text l", "down 0", "text l", "text l"}));
}

// A world being built takes no input: the seconds it takes do not bring the
// playback's next event closer, so an event meant for the world comes after it.
TEST_F(PlaybackOnAHub, LeavesOutTheStretchesWithoutInput)
{
    play("0 key_down 30\n1 key_up 30\n");
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    // Four seconds pass, three of them in a world switch: one second of input time.
    counter->advance(frequency * 3 / 4);
    win32::add_inputless_seconds(3.0);
    counter->advance(frequency * 3);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f) << "the switch's seconds counted as playback time";
    counter->advance(frequency / 4);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
}

// The program's start-up takes no input: the playback's clock starts at the
// first pass after the hold ends, however long the start-up took.
TEST_F(PlaybackOnAHub, TimesFromTheEndOfTheStartUpHold)
{
    win32::hold_input_time(true);
    play("0 key_down 30\n1 key_up 30\n");
    counter->advance(frequency * 5);
    pass();
    const float during_start_up = object("KEBD 1", "A").value();
    win32::hold_input_time(false);
    EXPECT_EQ(during_start_up, -1.0f) << "an event came during the start-up";
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
    counter->advance(frequency * 9 / 10);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f) << "the start-up's seconds counted as playback time";
    counter->advance(frequency / 5);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
}

// The events after a wait stay until the debug output carries a line with the
// wait's text; their seconds count from the pass that follows it.
TEST_F(PlaybackOnAHub, EventsAfterAWaitWaitForItsLineAndCountFromIt)
{
    play("0 key_down 30\n0.5 key_up 30\nwait Menu: options\n0.5 key_down 17\n");
    win32::OutputDebugStringA("Menu: main\n");
    counter->advance(frequency * 3);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f) << "a line without the text counted";
    win32::OutputDebugStringA("Menu: options, from the main menu\n");
    pass();
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f);
    counter->advance(frequency * 4 / 10);
    pass();
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f) << "counted from before the line";
    counter->advance(frequency / 10);
    pass();
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f);
}

// A line that an event brings about before the next pass (the answer to a chat
// line sent by a key, say) is heard by the wait after that event, and the
// events after the wait count from the pass that has played the ones ahead.
TEST_F(PlaybackOnAHub, AWaitHearsItsLineWhileTheEventsAheadOfItStillPlay)
{
    play("0 key_down 30\n0.5 key_up 30\nwait Menu: options\n0.5 key_down 17\n");
    win32::OutputDebugStringA("Menu: options\n");  // the release of A is still to come
    pass();
    counter->advance(frequency / 2);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f);
    counter->advance(frequency * 4 / 10);
    pass();
    EXPECT_EQ(object("KEBD 1", "W").value(), -1.0f) << "counted from before the release of A";
    counter->advance(frequency / 10);
    pass();
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f) << "the line went unheard";
}

// The waits at the top of a file hear the lines from the playback's start, the
// program's start-up included; a wait right after another hears the lines after
// the other's, from any thread, as soon as that one has heard its own.
TEST_F(PlaybackOnAHub, WaitsAtTheTopHearEveryLineFromTheStartInTurn)
{
    win32::hold_input_time(true);
    play("wait Menu: main\nwait Menu: main\n0.5 key_down 30\n");
    win32::OutputDebugStringA("Menu: main\n");
    pass();
    win32::hold_input_time(false);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f) << "one line passed both waits";
    std::thread([] { win32::OutputDebugStringA("Menu: options\n"); }).join();
    counter->advance(frequency);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    std::thread([] { win32::OutputDebugStringA("Menu: main\n"); }).join();
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), -1.0f);
    counter->advance(frequency / 2);
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
}

// Two lines written between two passes pass two waits in a row: the second wait
// hears the lines after the first one's at once, not from the next pass.
TEST_F(PlaybackOnAHub, ConsecutiveWaitsHearTwoLinesWrittenBetweenTwoPasses)
{
    play("0 key_down 17\nwait Menu: main\nwait Menu: main\n0 key_down 30\n");
    EXPECT_EQ(object("KEBD 1", "W").value(), 1.0f);
    win32::OutputDebugStringA("Menu: main\n");
    win32::OutputDebugStringA("Menu: main\n");
    pass();
    EXPECT_EQ(object("KEBD 1", "A").value(), 1.0f);
}

TEST(InputPlayback, FileThatCannotBePlayedWritesOneLineAndPlaysNothing)
{
    corvane_test::TempFolder folder;
    std::string log;
    win32::testing::set_debug_output_sink([&](std::string_view text) { log += text; });
    start_input_playback(folder / "missing.inp");
    const std::string bad = folder.write("bad.inp", "0 key_down 30\nsoon key_up 30\n");
    start_input_playback(bad);
    win32::testing::set_debug_output_sink(nullptr);
    EXPECT_EQ(log, "Input playback: cannot read " + (folder / "missing.inp") + "\nInput playback: " + bad +
                       "(2): the time is not a number of seconds\n");
}

TEST(InputPlayback, LinesBecomeTimedEventsInTimeOrderBetweenWaitsInFileOrder)
{
    const auto events = parse_input_playback(
        "2.5 char x\n"
        "\n"
        "# a comment\n"
        "0 key_down 17\r\n"
        "  1   mouse -4 7\n"
        "1 button_down 0\n"
        "3 button_up 4\n"
        "2.5 key_up 183\n"
        "wait Menu: main\n"
        "wait Menu: main\r\n"
        "0.5 key_up 17\n"
        "0.2 key_down 56\n",
        "run.inp");
    using E = PlaybackEvent;
    const std::vector<PlaybackEvent> expected = {
        {0.0, E::kKeyDown, 17, 0, ""},    {1.0, E::kMouse, -4, 7, ""},      {1.0, E::kButtonDown, 0, 0, ""},
        {2.5, E::kChar, 0, 0, "x"},       {2.5, E::kKeyUp, 183, 0, ""},     {3.0, E::kButtonUp, 4, 0, ""},
        {0.0, E::kWait, 0, 0, "Menu: main"}, {0.0, E::kWait, 0, 0, "Menu: main"}, {0.2, E::kKeyDown, 56, 0, ""},
        {0.5, E::kKeyUp, 17, 0, ""},
    };
    EXPECT_EQ(events, expected);
}

// A wait's text is the rest of its line after "wait" and one blank, as written.
TEST(InputPlayback, AWaitTakesTheRestOfItsLineLiterally)
{
    const std::pair<const char*, const char*> cases[] = {
        {"wait Menu: main", "Menu: main"},
        {"  wait Menu: main\r", "Menu: main"},
        {"wait\tMenu: main", "Menu: main"},
        {"wait  two blanks, one kept ", " two blanks, one kept "},
        {"wait # not a comment", "# not a comment"},
        {"wait 2 key_down 30", "2 key_down 30"},
    };
    for (const auto& [line, text] : cases) {
        const auto events = parse_input_playback(std::string(line) + "\n", "run.inp");
        const std::vector<PlaybackEvent> expected = {{0.0, PlaybackEvent::kWait, 0, 0, text}};
        EXPECT_EQ(events, expected) << line;
    }
}

TEST(InputPlayback, UnreadableLinesNameTheFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x key_down 17", "run.inp(2): the time is not a number of seconds"},
        {"-1 key_down 17", "run.inp(2): the time is not a number of seconds"},
        {"1", "run.inp(2): no event after the time"},
        {"1 jump 3", "run.inp(2): unknown event jump"},
        {"1 key_down", "run.inp(2): key_down takes 1 number(s)"},
        {"1 key_down 84", "run.inp(2): no key has the code 84"},
        {"1 key_up 300", "run.inp(2): no key has the code 300"},
        {"1 button_down 5", "run.inp(2): the button must be 0 to 4, not 5"},
        {"1 mouse 1 x", "run.inp(2): mouse takes two whole numbers"},
        {"1 char toolongtobeonecharacterofinputtext", "run.inp(2): char takes one character"},
        {"wait", "run.inp(2): wait takes the text of a debug output line"},
        {"wait ", "run.inp(2): wait takes the text of a debug output line"},
        {"  wait \r", "run.inp(2): wait takes the text of a debug output line"},
        {"waiting for Menu: main", "run.inp(2): the time is not a number of seconds"},
        {"1 wait Menu: main", "run.inp(2): unknown event wait"},
    };
    for (const auto& [line, message] : cases) {
        try {
            parse_input_playback(std::string("0 key_down 17\n") + line + "\n", "run.inp");
            ADD_FAILURE() << line << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace
}  // namespace qrn::testing
