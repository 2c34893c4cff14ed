#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Source/Menu/KeyCapture.h"
#include "Source/Shell/context.h"
#include "Source/Shell/script_list_box.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/window.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// The capture on the SDL back end with its own hooks: the key pushed into SDL's
// queue while it waits ends the wait, and the close request pushed before it
// stays queued for the main loop.
TEST(KeyCaptureOnSdl, APushedKeyEndsTheWaitAndTheCaptureReturnsAQuarterSecondAfterIt)
{
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    Context context(registry);
    win32::Window window("capture test", 64, 64);
    qrn::InputHub hub(dinput8::GUID{}, "test", window.handle());
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.handle()));
    push(focus);
    win32::pump_events();
    context.load_bindings(folder / "bindings.xml");

    ScriptListBox list("BindingsListBox", 30, 3);
    KeyCapture::fill(list, context);
    list.setSelected(6, true);

    int pumps = 0;
    Clock::time_point pushed{};
    const int hook = win32::add_pump_hook([&] {
        ++pumps;
        if (pumps == 5) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push(quit);
        }
        if (pumps == 30) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.scancode = SDL_SCANCODE_T;
            key.key.state = SDL_PRESSED;
            push(key);
            pushed = Clock::now();
        }
    });
    KeyCapture::run(list, context, hub, KeyCapture::default_hooks());
    const Clock::time_point returned = Clock::now();
    win32::remove_pump_hook(hook);

    ASSERT_GE(pumps, 30);
    EXPECT_GE(returned - pushed, std::chrono::milliseconds(250));
    const auto& bindings = context.controll(6)->binding_list();
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0]->device()->short_name() + " - " + bindings[0]->object()->name(), "KEBD 1 - T");
    EXPECT_EQ(list.line(6).texts[1], "KEBD 1 - T");

    bool quit_heard = false;
    const int listener = win32::add_event_listener([&](const SDL_Event& e) { quit_heard |= e.type == SDL_QUIT; });
    win32::pump_events();
    win32::remove_event_listener(listener);
    EXPECT_TRUE(quit_heard);
}

}  // namespace
