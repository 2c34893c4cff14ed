#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/world.h"
#include "engine/scene/engine_context.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/message_box.h"
#include "tests/context/context_support.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/render/recording_device.h"

namespace {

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
// so the id activated is never the one filed.
class ApplicationTest : public context_test::ContextFixture, public ::testing::Test {
protected:
    ApplicationTest()
    {
        win32::take_quit();
        win32::testing::set_message_box_sink(
            [this](const std::string& caption, const std::string& text) { boxes.push_back({caption, text}); });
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
    ~ApplicationTest() override
    {
        win32::testing::set_message_box_sink({});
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
    int made = 0;
};

std::size_t flush_count(Application& application)
{
    return TestAccess::state(application.message_router()).log.count("flush");
}

TEST_F(ApplicationTest, RequestedWorldsAreBuiltAtTheNextPassWithTheClockPausedAndInputEnabled)
{
    application->request_menu("main");
    context->input_enabled = false;
    const int code = run({[this] {
                              application->request_game("desert");
                              context->input_enabled = false;
                          },
                          [] {}});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"make main paused input", "enter main", "frame main", "delete main",
                                             "make desert paused input", "enter desert", "frame desert",
                                             "frame desert", "leave desert"}));
    EXPECT_FALSE(Clock::application()->paused());
    EXPECT_EQ(flush_count(*application), 3u);
}

TEST_F(ApplicationTest, MenuAndGameBothPendingBuildTheMenuThenTheGameWhichStaysCurrent)
{
    application->request_menu("main");
    application->request_game("desert");
    run({});
    EXPECT_EQ(log, (std::vector<std::string>{"make main paused input", "enter main", "delete main",
                                             "make desert paused input", "enter desert", "frame desert",
                                             "leave desert"}));
}

struct FailedSwitch {
    const char* menu;
    std::vector<std::string> log;
    std::size_t boxes;
};

TEST_F(ApplicationTest, AFailedSwitchEndsTheLoopAfterFlushingAndKeepsTheRequest)
{
    for (const FailedSwitch& c : {
             FailedSwitch{"broken!", {"make broken! paused input", "enter broken!", "leave broken!"}, 1},
             FailedSwitch{"?hidden", {"delete broken!", "make ?hidden paused input"}, 0},
         }) {
        SCOPED_TRACE(c.menu);
        log.clear();
        boxes.clear();
        const std::size_t flushes = flush_count(*application);
        application->request_menu(c.menu);
        EXPECT_EQ(application->run(), 0);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(flush_count(*application), flushes + 1);
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(boxes[0].caption, "Corvane");
            EXPECT_EQ(boxes[0].text, "An unexpected error occurred: \nno map broken!");
        } else {
            EXPECT_EQ(application->current_world(), nullptr);
        }
    }
}

TEST_F(ApplicationTest, AnExceptionInAPassReleasesTheInputShowsABoxAndEndsWithOne)
{
    application->request_menu("main");
    hub_pointer->acquire_all();
    const int code = run({[] { throw std::runtime_error("script gone"); }});
    EXPECT_EQ(code, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An unexpected error occurred: \nscript gone");
    std::size_t unacquires = 0;
    for (const auto& call : back_end.calls) unacquires += call.name == "Unacquire" ? 1 : 0;
    EXPECT_GT(unacquires, 0u);
}

TEST_F(ApplicationTest, ExitCodesComeFromTheQuitMessage)
{
    for (int code : {0, 1, -1}) {
        SCOPED_TRACE(code);
        make_application();
        application->request_menu("main");
        EXPECT_EQ(run({[code] { win32::post_quit(code); }}), code);
    }
}

TEST_F(ApplicationTest, ScreenshotIsTakenWhenTheKeyIsReleasedUnderTheFirstFreeName)
{
    std::filesystem::create_directory("dump");
    std::ofstream("dump/shot0000.tga") << "old";
    std::ofstream("dump/shot0001.tga") << "old";
    application->request_menu("main");
    run({[this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { EXPECT_TRUE(shots.empty()); },
         [this] {
             EXPECT_TRUE(shots.empty());
             set_key("Keys", DIK_SYSRQ, false);
         },
         [this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { set_key("Keys", DIK_SYSRQ, false); }, [] {}});
    EXPECT_EQ(shots, (std::vector<std::string>{"dump\\shot0002.tga", "dump\\shot0003.tga"}));
}

TEST_F(ApplicationTest, ScreenshotMakesTheDumpFolderAndARefusedOneIsLoggedAndTheGameGoesOn)
{
    std::vector<std::string> lines;
    win32::testing::set_debug_output_sink([&](std::string_view text) { lines.emplace_back(text); });
    screenshot_device->refuse = true;
    application->request_menu("main");
    const int code = run({[this] { set_key("Keys", DIK_SYSRQ, true); }, [this] { set_key("Keys", DIK_SYSRQ, false); },
                          [] {},
                          [this] {
                              screenshot_device->refuse = false;
                              set_key("Keys", DIK_SYSRQ, true);
                          },
                          [this] { set_key("Keys", DIK_SYSRQ, false); }, [] {}});
    win32::testing::set_debug_output_sink({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("try fullscreen"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("dump"));
    EXPECT_EQ(shots, (std::vector<std::string>{"dump\\shot0000.tga"}));
}

struct Chord {
    const char* name;
    bool alt;
    bool f4;
    bool quits;
};

TEST_F(ApplicationTest, TheQuitChordNeedsAltAndF4DownInTheSamePass)
{
    for (const Chord& c : {Chord{"both", true, true, true}, Chord{"F4 alone", false, true, false},
                           Chord{"Alt alone", true, false, false}}) {
        SCOPED_TRACE(c.name);
        make_application();
        application->request_menu("main");
        scripts = {[&] {
                       set_key("Keys", DIK_LMENU, c.alt);
                       set_key("Keys", DIK_F4, c.f4);
                   },
                   [] {}, [] {}, [] { win32::post_quit(7); }};
        pass = 0;
        const int code = application->run();
        set_key("Keys", DIK_LMENU, false);
        set_key("Keys", DIK_F4, false);
        EXPECT_EQ(code, c.quits ? 0 : 7);
    }
}

TEST_F(ApplicationTest, ATypedCharacterIsSeenDuringExactlyTheNextPass)
{
    std::vector<bool> seen;
    application->request_menu("main");
    run({[this] { application->set_typed(27, true); }, [&] { seen.push_back(application->was_typed(27)); },
         [&] {
             seen.push_back(application->was_typed(27));
             application->set_typed(27, true);
             seen.push_back(application->was_typed(27));
             seen.push_back(application->was_typed(-1));
             seen.push_back(application->was_typed(256));
         }});
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(ApplicationTest, RegisteringATakenIdKeepsTheFirstWorld)
{
    TestWorld first(log, "first", 7, false);
    TestWorld second(log, "second", 7, false);
    application->register_world(&first);
    application->register_world(&second);
    EXPECT_TRUE(application->activate_world(7));
    EXPECT_EQ(application->current_world(), &first);
    EXPECT_FALSE(application->activate_world(8));
    application->unregister_world(&second);
    EXPECT_FALSE(application->activate_world(7));
}

TEST_F(ApplicationTest, TheDecipherTableIsTheGameKeyTable)
{
    EXPECT_EQ(&application->decipher_table(), &qrn::game_key_table());
}

}  // namespace
