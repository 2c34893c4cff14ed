// The start-up sequence and the program entry over the game's generated data,
// in a scratch copy as working folder and a registry of the test's own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/memory_report.h"
#include "Source/Shell/program_entry.h"
#include "Source/Shell/registry_key.h"
#include "Source/Shell/render_window.h"
#include "Source/Shell/settings_dialog.h"
#include "Source/Shell/splash_screen.h"
#include "Source/Shell/startup.h"
#include "Source/net/netSystem.h"
#include "engine/scene/engine_context.h"
#include "platform/d3d8/fake/fake_direct3d.h"
#include "platform/dinput8/fake/fake_direct_input.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/key_state.h"
#include "platform/win32/path.h"
#include "platform/win32/registry_store.h"
#include "tests/context/context_support.h"
#include "tests/input/input_support.h"
#include "tests/startup/settings_dialog_support.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The game's registry lives in a folder of this test program for its whole run.
corvane_test::TempFolder& registry_folder()
{
    static corvane_test::TempFolder folder;
    return folder;
}
const bool registry_placed = [] {
    ::setenv("CORVANE_REGISTRY_DIR", registry_folder().path().c_str(), 1);
    return true;
}();

std::string user_value(const std::string& name)
{
    try {
        return RegistryKey(kUserKey, false).get_string(name, false);
    } catch (const RegistryKey::KeyNotFound&) {
        return "<no key>";
    }
}

bool user_key_exists()
{
    try {
        RegistryKey key(kUserKey, false);
        return true;
    } catch (const RegistryKey::KeyNotFound&) {
        return false;
    }
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest() : previous_(fs::current_path())
    {
        EXPECT_EQ(win32::registry().folder(), registry_folder().path().string());
        for (const auto& entry : fs::directory_iterator(registry_folder().path())) fs::remove_all(entry.path());
        fs::copy(CORVANE_GAMEDATA_DIR, work_.path(), fs::copy_options::recursive);
        fs::current_path(work_.path());
        startup_test::write_file("data/d3d/config.xml", startup_test::kThreeAspects);
        fs::create_directories("data/Profiles");
        ui::testing::restart_scripted_answers();
        input_.add_keyboard(context_test::kAllDefaultKeys);
        input_.back_end.devices.push_back(dinput8::fake::mouse("Rodent", 99, 3, true));
        back_end_->config = d3d8::fake::FakeConfig::standard();
        backends_.direct3d = [back_end = back_end_](d3d8::UINT version) -> d3d8::IDirect3D8* {
            return version == d3d8::D3D_SDK_VERSION ? d3d8::fake::create_direct3d(back_end) : nullptr;
        };
        backends_.direct_input = input_.back_end.factory();
    }
    ~StartupTest() override
    {
        application_.reset();
        services_.reset();
        SettingsDialog::set_presenter({});
        ui::testing::set_message_box_handler({});
        ::unsetenv("CORVANE_UI_ANSWERS");
        fs::current_path(previous_);
    }

    // The services the program entry makes before the application.
    struct Services {
        net::netSystem network;
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        DataFileIndex data_files;
        qrn::EngineContext engine{"data\\d3d\\render_methods.txt"};
        Context context;
    };

    bool init(const std::string& command_line)
    {
        application_.reset();
        if (!services_) services_ = std::make_unique<Services>();
        application_ = std::make_unique<Application>();
        return application_->init(command_line, backends_);
    }

    // The dialog is played by `act`, then ends with `code`; counts its showings.
    void play_dialog(std::function<void(SettingsDialog&)> act, int code)
    {
        SettingsDialog::set_presenter([this, act, code](SettingsDialog& dialog) {
            ++dialogs_shown_;
            act(dialog);
            return code;
        });
    }

    fs::path previous_;
    corvane_test::TempFolder work_;
    std::shared_ptr<d3d8::fake::FakeBackEnd> back_end_ = std::make_shared<d3d8::fake::FakeBackEnd>();
    qrn::testing::FakeHubFixture input_;
    StartupBackends backends_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<Application> application_;
    int dialogs_shown_ = 0;
};

TEST_F(StartupTest, SetupOnlyStoresTheDialogsChoiceAndTheNextStartSkipsTheDialog)
{
    play_dialog(
        [](SettingsDialog& dialog) {
            dialog.click(SettingsDialog::kShowOnStartup, false);
            dialog.answer("aspect:2");
        },
        SettingsDialog::kRunGame);
    EXPECT_FALSE(init(R"("Corvane" -setuponly)"));
    EXPECT_EQ(dialogs_shown_, 1);
    EXPECT_FALSE(application_->window()->visible());
    EXPECT_EQ(user_value("aspect_id"), "2");
    EXPECT_EQ(user_value("aspect_width"), "1.200000");
    EXPECT_EQ(user_value("display_d3d_options"), "no");
    const std::string stored = user_value("d3d_options");
    EXPECT_FALSE(stored.empty());

    // Valid settings, "no" and Shift up: no dialog, the aspect from "aspect_width".
    services_->context.set_aspect_width(1.0f);
    EXPECT_TRUE(init(R"("Corvane")"));
    EXPECT_EQ(dialogs_shown_, 1);
    EXPECT_FLOAT_EQ(services_->context.aspect_width, 1.2f);
    EXPECT_TRUE(application_->window()->visible());
    EXPECT_NE(application_->input_hub(), nullptr);
    EXPECT_NE(application_->sound_manager(), nullptr);
    EXPECT_NE(application_->connection_manager(), nullptr);
    EXPECT_EQ(services_->context.render_device, application_->render_device());
    EXPECT_EQ(net::netSystem::instance()->port, 5600u);
    EXPECT_EQ(net::netSystem::instance()->applicationGuid, kApplicationGuid);
    EXPECT_FALSE(application_->start_in_multiplayer());
    EXPECT_EQ(user_value("d3d_options"), stored);

    // -setup asks for the dialog again.
    EXPECT_TRUE(init(R"("Corvane" -setup)"));
    EXPECT_EQ(dialogs_shown_, 2);

    // So does Shift held while the program starts, with the same valid settings.
    win32::track_keys();
    SDL_Event shift{};
    shift.type = SDL_KEYDOWN;
    shift.key.state = SDL_PRESSED;
    shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    ASSERT_EQ(SDL_PushEvent(&shift), 1);
    win32::pump_events();
    EXPECT_TRUE(init(R"("Corvane")"));
    EXPECT_EQ(dialogs_shown_, 3);
    shift.type = SDL_KEYUP;
    shift.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&shift), 1);
    win32::pump_events();
    EXPECT_TRUE(init(R"("Corvane")"));
    EXPECT_EQ(dialogs_shown_, 3);
}

TEST_F(StartupTest, CancelledDialogWritesNothingButKeepsTheOptions)
{
    play_dialog([](SettingsDialog&) {}, SettingsDialog::kQuit);
    EXPECT_FALSE(init(R"("Corvane" -ip "10.0.0.7" -password "secret")"));
    EXPECT_EQ(dialogs_shown_, 1);
    EXPECT_TRUE(user_key_exists());  // the start-up sequence makes the key
    for (const char* name : {"d3d_options", "display_d3d_options", "aspect_id", "aspect_width"})
        EXPECT_EQ(user_value(name), "") << name;
    EXPECT_TRUE(application_->start_in_multiplayer());

    // The profile holds the password: only its owner may read it.
    const fs::path profile = win32::resolve_path("Data\\Profiles\\multiplayer_settings.xml");
    ASSERT_TRUE(fs::exists(profile));
    EXPECT_EQ(fs::status(profile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ScriptDatabase saved;
    saved.set_profile("multiplayer_settings");
    ASSERT_TRUE(saved.load(false));
    EXPECT_EQ(saved.get_string("settings", "password"), "secret");
    EXPECT_EQ(saved.get_string("settings", "ip"), "10.0.0.7");

    // The next start without -password forgets it.
    EXPECT_FALSE(init(R"("Corvane" -name "Eve")"));
    ScriptDatabase again;
    again.set_profile("multiplayer_settings");
    ASSERT_TRUE(again.load(false));
    EXPECT_EQ(again.get_string("settings", "password"), "");
    EXPECT_EQ(again.get_string("settings", "player_name"), "Eve");
}

// A start with -host or -ip hosts or joins by itself at its lobby's first
// visit, and -password holds for it alone: a later start without them, also
// one with other options, finds neither in the profile, whatever way the
// storing start ended. The other options stay the lobby's defaults.
TEST_F(StartupTest, AStartForgetsTheLastStartsPasswordAndHostOrJoinInTheProfileToo)
{
    const struct {
        const char* storing;
        int dialog_code;
        bool storing_runs;  // what the storing start's init answers
        const char* later;
    } cases[] = {
        {R"("Corvane" -setuponly -host -servername "Den" -password "balloon")", SettingsDialog::kRunGame, false,
         R"("Corvane")"},
        {R"("Corvane" -ip "10.0.0.7" -servername "Den" -password "balloon")", SettingsDialog::kQuit, false,
         R"("Corvane")"},
        {R"("Corvane" -host -servername "Den" -password "balloon")", SettingsDialog::kRunGame, true,
         R"("Corvane" -name "Eve")"},
    };
    const auto stored = [](const char* name) {
        ScriptDatabase settings;
        settings.set_profile("multiplayer_settings");
        EXPECT_TRUE(settings.load(false));
        return settings.get_string("settings", name);
    };
    for (const auto& c : cases) {
        // Each storing start is a first start: the dialog shows.
        for (const auto& entry : fs::directory_iterator(registry_folder().path())) fs::remove_all(entry.path());
        fs::remove_all("data/Profiles");
        fs::create_directories("data/Profiles");
        play_dialog([](SettingsDialog& dialog) { dialog.click(SettingsDialog::kShowOnStartup, false); }, c.dialog_code);
        EXPECT_EQ(init(c.storing), c.storing_runs) << c.storing;
        EXPECT_TRUE(application_->start_in_multiplayer()) << c.storing;
        EXPECT_EQ(stored("password"), "balloon") << c.storing;
        EXPECT_NE(stored("startup"), "") << c.storing;

        // After a cancelled start the dialog shows again; accepted, the game runs.
        play_dialog([](SettingsDialog&) {}, SettingsDialog::kRunGame);
        EXPECT_TRUE(init(c.later)) << c.later;
        EXPECT_FALSE(application_->start_in_multiplayer()) << c.later;
        EXPECT_EQ(stored("password"), "") << c.storing;
        EXPECT_EQ(stored("startup"), "") << c.storing;
        EXPECT_EQ(stored("host_name"), "Den") << c.storing;
        const fs::path profile = win32::resolve_path("Data\\Profiles\\multiplayer_settings.xml");
        EXPECT_EQ(fs::status(profile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(StartupTest, StoredSettingsTheBlockRefusesShowTheDialog)
{
    RegistryKey(kUserKey, true).set_string("d3d_options", "not settings");
    RegistryKey(kUserKey, true).set_string("display_d3d_options", "no");
    play_dialog([](SettingsDialog&) {}, SettingsDialog::kQuit);
    EXPECT_FALSE(init(R"("Corvane")"));
    EXPECT_EQ(dialogs_shown_, 1);
}

TEST_F(StartupTest, FirstStartShowsTheFirstPictureAndLeavesTheKeyAlone)
{
    std::string log;
    win32::testing::set_debug_output_sink([&log](std::string_view text) { log += text; });
    {
        SplashScreen splash;
        EXPECT_EQ(splash.picture(), 0);
        splash.close();
        splash.close();
        EXPECT_FALSE(splash.is_open());
    }
    win32::testing::set_debug_output_sink({});
    EXPECT_NE(log.find("bitmap112.tga"), std::string::npos) << log;
    EXPECT_FALSE(user_key_exists());
}

TEST_F(StartupTest, ErrorBeforeTheLoopGivesTheBoxAndMinusOne)
{
    std::vector<std::string> boxes;
    ui::testing::set_message_box_handler([&boxes](const std::string& caption, const std::string& text, unsigned) {
        boxes.push_back(caption + "|" + text);
        return ui::IDOK;
    });
    backends_.direct3d = [](d3d8::UINT) -> d3d8::IDirect3D8* { return nullptr; };
    EXPECT_EQ(run_program(R"("Corvane")", backends_), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Corvane|An unexpected error occurred: \nCould not initialize Direct3D", 0), 0u)
        << boxes[0];
    // Everything was torn down.
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(Context::instance(), nullptr);
    EXPECT_EQ(net::netSystem::instance(), nullptr);
}

TEST_F(StartupTest, InitAnsweringFalseEndsTheProgramWithZero)
{
    ::setenv("CORVANE_UI_ANSWERS", "cancel", 1);
    EXPECT_EQ(run_program(R"("Corvane" -setuponly)", backends_), 0);
    EXPECT_EQ(user_value("d3d_options"), "");
    EXPECT_EQ(Application::instance(), nullptr);
}

// Real back ends, headless: a set-up-only first start accepted by the scripted answer.
TEST_F(StartupTest, SetupOnlyFirstStartOnRealBackEnds)
{
    ::setenv("CORVANE_UI_ANSWERS", "ok", 1);
    EXPECT_EQ(run_program(R"("Corvane" -setuponly)"), 0);
    EXPECT_EQ(user_value("d3d_options").size(), 92u) << user_value("d3d_options");
    EXPECT_EQ(user_value("display_d3d_options"), "no");
    EXPECT_EQ(user_value("aspect_id"), "0");
}

TEST(MemoryReport, ExitReportWritesTheLinesTwiceToTheDebugOutput)
{
    std::string log;
    win32::testing::set_debug_output_sink([&log](std::string_view text) { log += text; });
    exit_report();
    win32::testing::set_debug_output_sink({});
    const std::string lines = "- Memory dump -----------------------------\n Memory manager disabled\n"
                              "-------------------------------------------\n";
    EXPECT_EQ(log, lines + lines);
}

TEST(MemoryReport, AFileReceivesExactlyTheThreeLines)
{
    corvane_test::TempFolder folder;
    const std::string file = folder / "mem.txt";
    { std::ofstream(file) << "old content that is longer than the report itself ..........................\n"; }
    write_memory_report(file.c_str());
    write_memory_report(nullptr);  // closes it
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "- Memory dump -----------------------------\n Memory manager disabled\n"
                    "-------------------------------------------\n");
}

}  // namespace
