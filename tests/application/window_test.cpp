#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <array>
#include <cstring>

#include "platform/dshow/ffmpeg/movie_drawing.h"
#include "platform/win32/key_state.h"
#include "tests/application/application_support.h"

namespace {

using namespace application_test;

// The main window over SDL's offscreen driver, with events pushed into SDL's queue.
class WindowTest : public ApplicationTest {
public:
    WindowTest() : window(add_window()) {}

    Uint32 window_id() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window.handle())); }

    void push_text(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = window_id();
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }
    // A key-down, as SDL sends it for a press or (repeat) the system's auto-repeat.
    void push_key(SDL_Keycode key, bool repeat = false)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = window_id();
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    }
    void push_scancode(SDL_Scancode code, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = window_id();
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
    }
    void push_window_event(Uint8 kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window_id();
        event.window.event = kind;
        SDL_PushEvent(&event);
    }
    void push_left_click()
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONUP;
        event.button.windowID = window_id();
        event.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&event);
    }
    // The typed codes of the pump now, of 0 to 255.
    std::vector<int> typed() const
    {
        std::vector<int> codes;
        for (int code = 0; code < 256; ++code)
            if (application->was_typed(code)) codes.push_back(code);
        return codes;
    }
    // The auto-repeat marks of the pump's typed codes, in typing order.
    std::vector<bool> repeats() const
    {
        std::vector<bool> marks;
        for (std::size_t i = 0; i < application->typed_in_order().size(); ++i)
            marks.push_back(application->typed_repeat(i));
        return marks;
    }
    std::size_t calls_named(const std::string& name) const
    {
        std::size_t count = 0;
        for (const auto& call : back_end.calls) count += call.name == name ? 1 : 0;
        return count;
    }

    RenderWindow& window;
};

struct Typing {
    const char* name;
    std::function<void(WindowTest&)> push;
    std::vector<int> codes;
};

TEST_F(WindowTest, TypedTextAndControlKeysAreSeenUntilTheNextPump)
{
    for (const Typing& c : {
             Typing{"letter", [](WindowTest& t) { t.push_text("a"); }, {97}},
             Typing{"Latin-1", [](WindowTest& t) { t.push_text("\xC3\xA4"); }, {0xE4}},
             Typing{"beyond Latin-1 dropped", [](WindowTest& t) { t.push_text("\xE2\x82\xAC" "b"); }, {98}},
             Typing{"backspace", [](WindowTest& t) { t.push_key(SDLK_BACKSPACE); }, {8}},
             Typing{"tab and escape", [](WindowTest& t) { t.push_key(SDLK_TAB), t.push_key(SDLK_ESCAPE); }, {9, 27}},
             Typing{"both enters", [](WindowTest& t) { t.push_key(SDLK_RETURN), t.push_key(SDLK_KP_ENTER); }, {13}},
             Typing{"other keys type nothing", [](WindowTest& t) { t.push_key(SDLK_a); }, {}},
         }) {
        SCOPED_TRACE(c.name);
        c.push(*this);
        application->pump_messages();
        EXPECT_EQ(typed(), c.codes);
        application->pump_messages();
        EXPECT_EQ(typed(), std::vector<int>{});
    }
}

TEST_F(WindowTest, EveryCharacterTypedBeforeOnePumpIsHandedOnInTypingOrder)
{
    push_text("h");
    push_text("i");
    push_key(SDLK_BACKSPACE);
    push_text("i");
    push_key(SDLK_RETURN);
    application->pump_messages();
    EXPECT_EQ(application->typed_in_order(), "hi\bi\r");
    EXPECT_EQ(typed(), (std::vector<int>{8, 13, 'h', 'i'}));
    application->set_typed('i', false);
    EXPECT_EQ(application->typed_in_order(), "h\b\r") << "a cleared code leaves the order";
    application->pump_messages();
    EXPECT_EQ(application->typed_in_order(), "");
}

// SDL sends a key's text straight after its key-down; only a key-down marked as
// the system's auto-repeat makes the text (or its own control character) one.
TEST_F(WindowTest, TypedCodesAreAutoRepeatsOnlyWhenTheirKeyDownWasOne)
{
    struct Case {
        const char* name;
        std::function<void(WindowTest&)> push;
        const char* order;
        std::vector<bool> repeats;
    };
    for (const Case& c : {
             Case{"pressed", [](WindowTest& t) { t.push_key(SDLK_l), t.push_text("l"); }, "l", {false}},
             Case{"held",
                  [](WindowTest& t) {
                      t.push_key(SDLK_l), t.push_text("l");
                      t.push_key(SDLK_l, true), t.push_text("l");
                  },
                  "ll", {false, true}},
             Case{"the repeat marks only the text straight after it",
                  [](WindowTest& t) { t.push_key(SDLK_l, true), t.push_text("l"), t.push_text("l"); }, "ll",
                  {true, false}},
             Case{"a key-up between ends it",
                  [](WindowTest& t) {
                      t.push_key(SDLK_l, true), t.push_scancode(SDL_SCANCODE_L, false), t.push_text("l");
                  },
                  "l", {false}},
             Case{"text without a key-down, as played back, is pressed", [](WindowTest& t) { t.push_text("ab"); },
                  "ab", {false, false}},
             Case{"control keys carry their own key-down's mark",
                  [](WindowTest& t) { t.push_key(SDLK_BACKSPACE, true), t.push_key(SDLK_RETURN); }, "\b\r",
                  {true, false}},
         }) {
        SCOPED_TRACE(c.name);
        c.push(*this);
        application->pump_messages();
        EXPECT_EQ(application->typed_in_order(), c.order);
        EXPECT_EQ(repeats(), c.repeats);
    }
    // A cleared code takes its marks along; the others keep theirs.
    push_key(SDLK_a, true);
    push_text("a");
    push_key(SDLK_b);
    push_text("b");
    push_key(SDLK_a, true);
    push_text("a");
    push_key(SDLK_BACKSPACE, true);
    application->pump_messages();
    application->set_typed('a', false);
    EXPECT_EQ(application->typed_in_order(), "b\b");
    EXPECT_EQ(repeats(), (std::vector<bool>{false, true}));
}

TEST_F(WindowTest, TheCloseRequestEndsWithZeroAndHidesTheWindowAtOnce)
{
    window.show();
    application->request_menu("main");
    bool hidden_at_once = false;
    const int code = run({[this] { push_window_event(SDL_WINDOWEVENT_CLOSE); },
                          [this] { win32::post_quit(5); }});
    hidden_at_once = !window.visible();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(hidden_at_once);
    EXPECT_EQ(pass, 1u);
}

TEST_F(WindowTest, LosingTheFocusReleasesTheInputAndALeftClickTakesItBack)
{
    window.set_windowed(true);
    hub_pointer->acquire_all();
    back_end.calls.clear();
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    application->pump_messages();
    EXPECT_FALSE(window.is_active());
    EXPECT_TRUE(hub_pointer->mouse_released());
    EXPECT_GT(calls_named("Unacquire"), 0u);

    back_end.calls.clear();
    push_left_click();
    application->pump_messages();
    EXPECT_FALSE(hub_pointer->mouse_released());
    EXPECT_GT(calls_named("Acquire"), 0u);
}

TEST_F(WindowTest, ALeftClickDownloadsTheSteeringEffectsAgainAndLosingTheFocusDoesNot)
{
    // A wheel whose X axis takes forces, with the spring and the ramp the key
    // actions make on the steering control.
    fake::FakeDevice wheel = fake::joystick(DI8DEVTYPE_DRIVING, "Wheel", next_id(), 0, 0, 2);
    wheel.objects[0].dwFlags = DIDOI_FFACTUATOR;
    wheel.objects[0].dwType |= DIDFT_FFACTUATOR;
    for (const auto& [guid, type] : {std::pair{GUID_Spring, DIEFT_CONDITION}, std::pair{GUID_RampForce, DIEFT_RAMPFORCE}}) {
        DIEFFECTINFOA info{};
        info.guid = guid;
        info.dwEffType = type;
        wheel.effects.push_back(info);
    }
    back_end.devices.push_back(wheel);
    make_application();
    RenderWindow& main_window = add_window();
    ASSERT_TRUE(context->controll(key_action::turn)->add_binding(qrn::InputDevice::kSteeringWheel,
                                                                 qrn::InputDevice::kXAxis, -1, false));
    hub_pointer->save_bindings(bindings_path());
    context->load_bindings(bindings_path());  // the effects now act on the wheel
    ASSERT_NE(context->effect(0), nullptr);

    const auto downloads = [this] {
        std::vector<std::string> targets;
        for (const auto& call : back_end.calls)
            if (call.name == "Download") targets.push_back(call.target);
        return targets;
    };
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(main_window.handle()));
    back_end.calls.clear();
    SDL_Event focus_lost{};
    focus_lost.type = SDL_WINDOWEVENT;
    focus_lost.window.windowID = id;
    focus_lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus_lost);
    application->pump_messages();
    EXPECT_EQ(downloads(), std::vector<std::string>{});

    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONUP;
    click.button.windowID = id;
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    application->pump_messages();
    EXPECT_EQ(downloads().size(), 2u) << "both effects";
}

struct KeyStep {
    const char* name;
    int shift;  // 1 press, -1 release, 0 nothing
    bool lock;
    bool force;
    std::uint16_t state;
};

TEST_F(WindowTest, KeyStateGivesDownAndPressedSinceTheLastQueryUnlessTheTypingLockHoldsIt)
{
    win32::GetAsyncKeyState(win32::VK_SHIFT);  // forget presses of earlier tests
    for (const KeyStep& c : {
             KeyStep{"up", 0, false, false, 0},
             KeyStep{"pressed", 1, false, false, 0x8001},
             KeyStep{"held", 0, false, false, 0x8000},
             KeyStep{"locked", 0, true, false, 0},
             KeyStep{"locked but forced", 0, true, true, 0x8000},
             KeyStep{"released", -1, false, false, 0},
             KeyStep{"pressed while locked", 1, true, false, 0},
             KeyStep{"the press stays for the next query", 0, false, false, 0x8001},
         }) {
        SCOPED_TRACE(c.name);
        if (c.shift != 0) push_scancode(SDL_SCANCODE_RSHIFT, c.shift > 0);
        application->pump_messages();
        set_typing_lock(c.lock);
        EXPECT_EQ(key_state(win32::VK_SHIFT, c.force), c.state);
    }
    set_typing_lock(false);
    push_scancode(SDL_SCANCODE_RSHIFT, false);
    application->pump_messages();
}

// A TGA file of true-colour pixels (type 2) of the given depth and size,
// holding `pixel_bytes` bytes of pixels.
std::string targa(std::uint8_t type, std::uint8_t depth, std::uint16_t width, std::uint16_t height,
                  std::size_t pixel_bytes)
{
    std::string file(18, '\0');
    file[2] = static_cast<char>(type);
    file[12] = static_cast<char>(width & 0xFF), file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF), file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(depth);
    file[17] = depth == 32 ? 8 : 0;  // the alpha bits
    return file + std::string(pixel_bytes, '\x7F');
}

struct IconCase {
    const char* name;
    std::string file;  // empty: no file at all
    bool set;
    win32::ClientSize size;
    bool logged;
};

TEST_F(WindowTest, TheIconFileIsSetWhenReadableAndSkippedWhenMissingOrBroken)
{
    std::string output;
    win32::testing::set_debug_output_sink([&output](std::string_view text) { output += text; });
    for (const IconCase& c : {
             IconCase{"32-bit icon", targa(2, 32, 3, 2, 3 * 2 * 4), true, {3, 2}, false},
             IconCase{"24-bit icon", targa(2, 24, 16, 16, 16 * 16 * 3), true, {16, 16}, false},
             IconCase{"missing", "", false, {16, 16}, false},
             IconCase{"truncated pixels", targa(2, 32, 64, 64, 100), false, {16, 16}, true},
             IconCase{"palette image", targa(1, 8, 4, 4, 16), false, {16, 16}, true},
             IconCase{"shorter than its header", "TRUEVISION", false, {16, 16}, true},
         }) {
        SCOPED_TRACE(c.name);
        output.clear();
        std::filesystem::remove(folder / "icon101.tga");
        if (!c.file.empty()) folder.write("icon101.tga", c.file);
        EXPECT_EQ(window.set_icon(folder.path().string(), "icon101.tga"), c.set);
        EXPECT_EQ(window.icon_size(), c.size) << "a refused icon keeps the last one";
        EXPECT_EQ(!output.empty(), c.logged) << output;
        if (c.logged) {
            EXPECT_NE(output.find("icon101.tga"), std::string::npos);
        }
    }
    win32::testing::set_debug_output_sink(nullptr);
}

TEST_F(WindowTest, AnUncoveredWindowIsPaintedBlackLeavingTheDevicesContextAsItWas)
{
    SDL_Window* sdl_window = static_cast<SDL_Window*>(window.handle());
    SDL_GLContext device_context = SDL_GL_CreateContext(sdl_window);
    ASSERT_NE(device_context, nullptr) << SDL_GetError();
    glClearColor(1, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    std::vector<std::array<int, 4>> painted;
    dshow::ffmpeg::testing::set_frame_probe([&painted] {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 239}}) {
            unsigned char pixel[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            painted.push_back({pixel[0], pixel[1], pixel[2], pixel[3]});
        }
    });
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    application->pump_messages();
    dshow::ffmpeg::testing::set_frame_probe({});

    const std::array<int, 4> black = {0, 0, 0, 255};
    EXPECT_EQ(painted, (std::vector<std::array<int, 4>>{black, black, black}));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), device_context);
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f) << "the device's clear colour stays";
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    SDL_GL_DeleteContext(device_context);
}

TEST_F(WindowTest, GoingFullScreenTakesTheMouseBack)
{
    window.set_windowed(true);
    hub_pointer->set_mouse_released(true);
    window.set_windowed(false);
    EXPECT_FALSE(hub_pointer->mouse_released());
}

}  // namespace
