#include "Source/Shell/application.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/key_actions.h"
#include "Source/Shell/movie_player.h"
#include "Source/Shell/render_window.h"
#include "Source/Shell/typed_characters.h"
#include "Source/Shell/world.h"
#include "Source/Sound/sound_manager.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "engine/render/render_device.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/file.h"
#include "platform/win32/performance_counter.h"
#include "platform/ui/message_box.h"

namespace {

Application* current = nullptr;

constexpr const char* kCaption = "Corvane";
constexpr std::uint32_t kScreenshotNames = 10000;

// Screenshot file names: "dump\shot" + four digits + ".tga".
void screenshot_name(std::uint32_t number, char (&out)[32])
{
    std::snprintf(out, sizeof out, "dump\\shot%04u.tga", static_cast<unsigned>(number % kScreenshotNames));
}

// The box that reports an error that ends a world or the loop.
void show_error(const RenderWindow* window, const std::exception& error)
{
    ui::MessageBoxA(window != nullptr ? window->handle() : nullptr,
                    std::string("An unexpected error occurred: \n") + error.what(), kCaption, ui::MB_OK);
}

// Pauses the application clock for a world switch and lets it run again after it.
struct ClockPause {
    ClockPause()
    {
        if (Clock::application() != nullptr) Clock::application()->pause();
    }
    ~ClockPause()
    {
        if (Clock::application() != nullptr) Clock::application()->resume();
    }
    ClockPause(const ClockPause&) = delete;
    ClockPause& operator=(const ClockPause&) = delete;
};

// A world switch takes no input: its time is left out of the clock that times
// played-back input, as the application clock leaves it out of the world's time.
struct InputlessStretch {
    std::int64_t start = 0;
    InputlessStretch() { win32::QueryPerformanceCounter(&start); }
    ~InputlessStretch()
    {
        std::int64_t now = 0, frequency = 0;
        win32::QueryPerformanceCounter(&now);
        win32::QueryPerformanceFrequency(&frequency);
        if (frequency > 0) win32::add_inputless_seconds(static_cast<double>(now - start) / static_cast<double>(frequency));
    }
    InputlessStretch(const InputlessStretch&) = delete;
    InputlessStretch& operator=(const InputlessStretch&) = delete;
};

}  // namespace

struct Application::State {
    TypedCharacters typed;
    std::unique_ptr<FontCache> font_cache;
    std::unique_ptr<ConnectionManager> connection_manager;
    std::unique_ptr<RenderWindow> window;
    std::unique_ptr<qrn::RenderDevice> render_device;
    std::unique_ptr<qrn::InputHub> input_hub;
    std::unique_ptr<MessageRouter> message_router;
    bool running = true;
    std::int32_t exit_code = 0;
    std::unique_ptr<World> made_world;  // the world the last switch made
    World* current_world = nullptr;
    std::map<std::uint32_t, World*> worlds;
    std::unique_ptr<SoundManager> sound_manager;
    bool menu_requested = false;
    std::string menu_name;
    bool game_requested = false;
    std::string map_name;
    qrn::I_VirtualDevice* quit_alt = nullptr;
    qrn::I_VirtualDevice* quit_f4 = nullptr;
    // The next screenshot number; found from the files in "dump" at the first one.
    std::uint32_t screenshot_count = 0;
    bool screenshot_count_found = false;
    WorldFactory make_menu;
    WorldFactory make_game;
    dshow::GraphFactory movie_graphs = dshow::CoCreateInstance;
};

Application::Application()
{
    if (current != nullptr) throw std::logic_error("Application: an application exists already");
    state_ = std::make_unique<State>();
    state_->message_router = std::make_unique<MessageRouter>();
    current = this;
}

Application::~Application()
{
    // The script sounds go back to the sound manager while it still exists.
    if (Context::instance() != nullptr) Context::instance()->sound_object().clear();
    state_->current_world = nullptr;
    state_->made_world.reset();
    if (Context::instance() != nullptr && Context::instance()->sound_manager() == state_->sound_manager.get())
        Context::instance()->set_sound_manager(nullptr);
    state_->sound_manager.reset();
    state_->worlds.clear();
    state_->message_router.reset();
    state_->input_hub.reset();
    state_->render_device.reset();
    state_->window.reset();
    state_->connection_manager.reset();
    state_->font_cache.reset();
    current = nullptr;
}

Application* Application::instance() noexcept { return current; }

void Application::request_menu(const std::string& name)
{
    state_->menu_requested = true;
    state_->menu_name = name;
}

void Application::request_game(const std::string& name)
{
    state_->game_requested = true;
    state_->map_name = name;
}

void Application::play_movie(const std::string& file)
{
    State& s = *state_;
    Clock* const clocks[2] = {Clock::application(), Clock::interface_clock()};
    bool paused[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (clocks[i] == nullptr) continue;
        paused[i] = clocks[i]->paused();
        clocks[i]->pause();
    }
    try {
        if (!s.window) throw std::runtime_error("Unable to play \"" + file + "\" without a window");
        MoviePlayer player(*s.window, file, s.movie_graphs);
        pump_messages();
        bool skipped = false;
        while (player.is_playing() && s.running && !skipped) {
            pump_messages();
            player.update();
            if (s.sound_manager) s.sound_manager->update();
            if (s.input_hub) s.input_hub->update();
            if (s.connection_manager) s.connection_manager->update();
            s.message_router->flush();
            skipped = (Context::instance() != nullptr && s.input_hub &&
                       Context::instance()->controll(key_action::ingame_menu)->was_released()) ||
                      was_typed(27);
        }
    } catch (const std::exception& error) {
        win32::OutputDebugStringA(std::string("Movie \"") + file + "\" ended: " + error.what() + "\n");
    } catch (...) {
        win32::OutputDebugStringA(std::string("Movie \"") + file + "\" ended by an unknown error\n");
    }
    if (s.render_device) s.render_device->restore_lost_device(false);
    for (int i = 0; i < 2; ++i) {
        if (clocks[i] == nullptr) continue;
        if (paused[i]) clocks[i]->pause();
        else clocks[i]->resume();
    }
}

bool Application::was_typed(std::int32_t code) const { return state_->typed.contains(code); }

std::string_view Application::typed_in_order() const { return state_->typed.in_order(); }

bool Application::typed_repeat(std::size_t index) const { return state_->typed.repeat_at(index); }

void Application::set_typed(std::int32_t code, bool typed, bool repeat) { state_->typed.set(code, typed, repeat); }

void Application::clear_typed() { state_->typed.clear(); }

void Application::register_world(World* world)
{
    if (world != nullptr) state_->worlds.emplace(world->type_id(), world);
}

void Application::unregister_world(World* world)
{
    if (world != nullptr) state_->worlds.erase(world->type_id());
}

bool Application::activate_world(std::uint32_t id)
{
    const auto found = state_->worlds.find(id);
    if (found == state_->worlds.end()) return false;
    try {
        enter_world(*found->second);
        return true;
    } catch (const std::exception& error) {
        show_error(state_->window.get(), error);
        return false;
    }
}

void Application::enter_world(World& world)
{
    if (state_->current_world != nullptr) state_->current_world->leave();
    state_->current_world = &world;
    world.enter();
}

// Deletes the current world and makes, files and enters the requested one. The
// request stays set when the new world cannot be entered.
void Application::switch_world(bool menu, bool propagate)
{
    InputlessStretch inputless;
    unregister_world(state_->current_world);
    state_->current_world = nullptr;
    state_->made_world.reset();
    ClockPause pause;
    if (Context::instance() != nullptr) Context::instance()->input_enabled = true;
    const WorldFactory& factory = menu ? state_->make_menu : state_->make_game;
    if (!factory) throw std::logic_error(menu ? "No menu world can be made" : "No game world can be made");
    state_->made_world = factory(menu ? state_->menu_name : state_->map_name);
    if (!state_->made_world) throw std::logic_error("The world factory made no world");
    register_world(state_->made_world.get());
    if (propagate) {
        enter_world(*state_->made_world);
        (menu ? state_->menu_requested : state_->game_requested) = false;
    } else if (activate_world(state_->made_world->type_id())) {
        (menu ? state_->menu_requested : state_->game_requested) = false;
    }
}

// A map of a network session that cannot start ends the session, not the
// program: the half-made world goes, the lobby says why, and the multiplayer
// menu is built in the next pass.
void Application::leave_session_for_menu(const std::exception& error)
{
    State& s = *state_;
    s.game_requested = false;
    unregister_world(s.made_world.get());
    s.current_world = nullptr;
    s.made_world.reset();
    win32::OutputDebugStringA("Could not start map " + s.map_name + ": " + error.what() + "\n");
    std::string map = s.map_name;
    for (char& c : map) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.connection_manager->abandonSession("LEFT THE SESSION: THE MAP " + map + " COULD NOT BE STARTED");
    request_menu("multiplayer");
}

int Application::run()
{
    State& s = *state_;
    win32::hold_input_time(false);
    try {
        bool ok = true;
        while (s.running && ok) {
            win32::next_frame();
            if (s.connection_manager) s.connection_manager->update();
            if (s.menu_requested) {
                switch_world(true);
                ok = !s.menu_requested;
            }
            if (ok && s.game_requested) {
                if (s.connection_manager && s.connection_manager->multiplayerActive()) {
                    try {
                        switch_world(false, true);
                    } catch (const std::exception& error) {
                        leave_session_for_menu(error);
                    }
                } else {
                    switch_world(false);
                    ok = !s.game_requested;
                }
            }
            if (ok) {
                if (Clock::application() != nullptr) Clock::application()->update();
                if (Clock::interface_clock() != nullptr) Clock::interface_clock()->update();
                if (s.input_hub) s.input_hub->update();
                if (s.current_world != nullptr) s.current_world->frame();
                if (Context::instance() != nullptr && s.input_hub &&
                    Context::instance()->controll(key_action::screenshot)->was_released())
                    take_screenshot();
                if (s.quit_alt != nullptr && s.quit_alt->pressed() && s.quit_f4 != nullptr && s.quit_f4->pressed())
                    win32::post_quit(0);
                if (s.sound_manager) s.sound_manager->update();
                pump_messages();
            }
            s.message_router->flush();
        }
        pump_messages();
        if (s.connection_manager) s.connection_manager->update();
        pump_messages();
        if (s.current_world != nullptr) s.current_world->leave();
        return s.exit_code;
    } catch (const std::exception& error) {
        if (s.input_hub) s.input_hub->unacquire_all();
        show_error(s.window.get(), error);
        s.exit_code = 1;
        return 1;
    }
}

// Takes the next screenshot without overwriting one of an earlier run: the
// number goes on from the first free name, or wraps when all are taken. A shot
// the device cannot take is noted in the log and the game goes on.
void Application::take_screenshot()
{
    State& s = *state_;
    if (!s.render_device) return;
    if (!win32::file_exists("dump")) win32::create_directory("dump");
    char name[32];
    for (std::uint32_t tried = 0; tried < kScreenshotNames; ++tried) {
        screenshot_name(s.screenshot_count + tried, name);
        if (!win32::file_exists(name)) {
            s.screenshot_count = (s.screenshot_count + tried) % kScreenshotNames;
            break;
        }
    }
    screenshot_name(s.screenshot_count, name);
    try {
        s.render_device->save_screenshot(name);
        s.screenshot_count = (s.screenshot_count + 1) % kScreenshotNames;
    } catch (const std::exception& error) {
        win32::OutputDebugStringA(std::string("Screenshot ") + name + " not taken: " + error.what() + "\n");
    }
}

void Application::pump_messages()
{
    clear_typed();
    win32::pump_events();
    if (const std::optional<int> code = win32::take_quit()) {
        state_->running = false;
        state_->exit_code = *code;
        if (state_->connection_manager && state_->connection_manager->multiplayerActive())
            state_->connection_manager->disconnect(false);
    }
}

void Application::set_world_factories(WorldFactory menu, WorldFactory game)
{
    state_->make_menu = std::move(menu);
    state_->make_game = std::move(game);
}

void Application::set_movie_graphs(dshow::GraphFactory factory) { state_->movie_graphs = std::move(factory); }

void Application::set_window(std::unique_ptr<RenderWindow> window) { state_->window = std::move(window); }
void Application::set_render_device(std::unique_ptr<qrn::RenderDevice> device)
{
    state_->render_device = std::move(device);
}
void Application::set_input_hub(std::unique_ptr<qrn::InputHub> hub) { state_->input_hub = std::move(hub); }
void Application::set_sound_manager(std::unique_ptr<SoundManager> manager)
{
    state_->sound_manager = std::move(manager);
}
void Application::set_connection_manager(std::unique_ptr<ConnectionManager> connection)
{
    state_->connection_manager = std::move(connection);
}
void Application::set_font_cache(std::unique_ptr<FontCache> cache) { state_->font_cache = std::move(cache); }
void Application::set_quit_chord(qrn::I_VirtualDevice* alt, qrn::I_VirtualDevice* f4)
{
    state_->quit_alt = alt;
    state_->quit_f4 = f4;
}

RenderWindow* Application::window() const noexcept { return state_->window.get(); }
qrn::RenderDevice* Application::render_device() const noexcept { return state_->render_device.get(); }
qrn::InputHub* Application::input_hub() const noexcept { return state_->input_hub.get(); }
SoundManager* Application::sound_manager() const noexcept { return state_->sound_manager.get(); }
ConnectionManager* Application::connection_manager() const noexcept { return state_->connection_manager.get(); }
FontCache* Application::font_cache() const noexcept { return state_->font_cache.get(); }
MessageRouter& Application::message_router() noexcept { return *state_->message_router; }
World* Application::current_world() const noexcept { return state_->current_world; }
bool Application::running() const noexcept { return state_->running; }
std::int32_t Application::exit_code() const noexcept { return state_->exit_code; }
const qrn::KeyTable& Application::decipher_table() const noexcept { return qrn::game_key_table(); }
