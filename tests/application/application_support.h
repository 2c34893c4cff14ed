#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/render_window.h"
#include "Source/Shell/world.h"
#include "engine/scene/engine_context.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/ui/message_box.h"
#include "tests/context/context_support.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/render/recording_device.h"

namespace application_test {

using namespace dinput8;

// A world that writes what happens to it into the test's log and runs the
// test's script for each frame.
class TestWorld final : public World {
public:
    TestWorld(std::vector<std::string>& log, std::string name, std::uint32_t id, bool fail_enter)
        : log_(log), name_(std::move(name)), id_(id), fail_enter_(fail_enter)
    {
        log_.push_back("make " + name_ + (Clock::application()->paused() ? " paused" : " running") +
                       (Context::instance()->input_enabled ? " input" : " no-input"));
    }
    ~TestWorld() override { log_.push_back("delete " + name_); }
    std::uint32_t type_id() const override { return drifting_id ? id_ + 0x1000 * ++asked_ : id_; }
    void enter() override
    {
        log_.push_back("enter " + name_);
        if (fail_enter_) throw std::runtime_error("no map " + name_);
    }
    void frame() override
    {
        log_.push_back("frame " + name_);
        if (on_frame) on_frame();
    }
    void leave() override { log_.push_back("leave " + name_); }

    std::function<void()> on_frame;
    bool drifting_id = false;

private:
    mutable std::uint32_t asked_ = 0;
    std::vector<std::string>& log_;
    std::string name_;
    std::uint32_t id_;
    bool fail_enter_;
};

// A device that records its screenshots and can refuse them.
class ScreenshotDevice final : public qrn::testing::RecordingDevice {
public:
    std::vector<std::string>* shots = nullptr;
    bool refuse = false;
    void save_screenshot(const std::string& name) override
    {
        if (refuse) throw std::runtime_error("Unable to get frontbuffer for screenshot (try fullscreen).");
        shots->push_back(name);
        std::filesystem::path file = name;
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        std::ofstream(path) << "tga";
    }
};

struct Box {
    std::string caption;
    std::string text;
};

// Works in a folder for the length of a test.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// An application over the context fixture's input hub, in a temporary working
// folder, with worlds the test describes: a menu or map name ending in "!" fails
// its enter; one starting with "?" answers a new type id each time it is asked,
// so the id activated is never the one filed; one starting with "#" cannot be made.
class ApplicationTest : public context_test::ContextFixture, public ::testing::Test {
protected:
    ApplicationTest()
    {
        win32::take_quit();
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            boxes.push_back({caption, text});
            return ui::IDOK;
        });
        std::vector<BYTE> keys = context_test::kAllDefaultKeys;
        keys.push_back(DIK_LMENU);
        keys.push_back(DIK_F4);
        add_keyboard_and_mouse(keys);
        make_application();
    }

    // A fresh application (the loop's running flag cannot be set again) with a
    // new input hub, the key actions and the quit chord, the screenshot device
    // and the test worlds.
    void make_application()
    {
        application.reset();
        std::filesystem::remove(bindings_path());  // the last hub's controls start afresh
        make_hub();
        context->load_bindings(bindings_path());
        hub_pointer = hub.get();
        alt = &control("ALT", 1);
        ASSERT_TRUE(alt->add_binding(qrn::InputDevice::kKeyboard, qrn::InputDevice::kKey, DIK_LMENU, false));
        f4 = &control("F4", 1);
        ASSERT_TRUE(f4->add_binding(qrn::InputDevice::kKeyboard, qrn::InputDevice::kKey, DIK_F4, false));
        application = std::make_unique<Application>();
        application->set_input_hub(std::move(hub));
        auto device = std::make_unique<ScreenshotDevice>();
        device->shots = &shots;
        screenshot_device = device.get();
        application->set_render_device(std::move(device));
        application->set_quit_chord(alt, f4);
        auto make = [this](const std::string& name) -> std::unique_ptr<World> {
            if (!name.empty() && name.front() == '#') throw std::runtime_error("cannot make " + name);
            const bool fails = !name.empty() && name.back() == '!';
            std::uint32_t id = 0x100 + static_cast<std::uint32_t>(made++);
            auto world = std::make_unique<TestWorld>(log, name, id, fails);
            world->drifting_id = !name.empty() && name.front() == '?';
            world->on_frame = [this] {
                if (pass < scripts.size() && scripts[pass]) scripts[pass]();
                ++pass;
            };
            return world;
        };
        application->set_world_factories(make, make);
    }
    // Gives the application its main window ("Corvane", 320 x 240, hidden).
    RenderWindow& add_window(bool windowed = true)
    {
        auto window = std::make_unique<RenderWindow>("Corvane", 320, 240);
        window->set_windowed(windowed);
        RenderWindow& made_window = *window;
        application->set_window(std::move(window));
        return made_window;
    }

    // Runs `action` before the n-th message pump from now (1 = the next one);
    // the hook goes with the fixture.
    void at_pump(int n, std::function<void()> action)
    {
        // The pump runs a copy of the hook: the count lives outside it.
        auto count = std::make_shared<int>(0);
        hooks.push_back(win32::add_pump_hook([count, n, action] {
            if (++*count == n) action();
        }));
    }

    ~ApplicationTest() override
    {
        application.reset();  // its world writes into the log
        for (const int hook : hooks) win32::remove_pump_hook(hook);
        ui::testing::set_message_box_handler({});
        win32::take_quit();
    }

    // Runs the loop with `per_frame[n]` run during the n-th frame; the loop is
    // ended with a quit after the last unless a script ended it.
    int run(std::vector<std::function<void()>> per_frame)
    {
        per_frame.push_back([] { win32::post_quit(0); });
        scripts = std::move(per_frame);
        pass = 0;
        return application->run();
    }

    WorkingFolder working_folder{folder.path()};
    qrn::EngineContext engine{""};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    std::unique_ptr<Application> application;
    qrn::InputHub* hub_pointer = nullptr;
    qrn::InputHub::VirtualDevice* alt = nullptr;
    qrn::InputHub::VirtualDevice* f4 = nullptr;
    ScreenshotDevice* screenshot_device = nullptr;
    std::vector<std::string> shots;
    std::vector<std::string> log;
    std::vector<Box> boxes;
    std::vector<std::function<void()>> scripts;
    std::size_t pass = 0;
    std::vector<int> hooks;
    int made = 0;
};

inline std::size_t flush_count(Application& application)
{
    return TestAccess::state(application.message_router()).log.count("flush");
}

}  // namespace application_test
