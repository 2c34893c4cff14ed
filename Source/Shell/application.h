#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/key_table.h"
#include "platform/dshow/dshow.h"

namespace qrn {
class InputHub;
class RenderDevice;
class I_VirtualDevice;
}  // namespace qrn
class ConnectionManager;
class FontCache;
class MessageRouter;
class RenderWindow;
class SoundManager;
class World;
struct StartupBackends;

// The one application object: it owns the main window, the devices, the worlds
// and the main loop. The script objects and the text input reach it through
// instance() for the few services declared here. Main thread only.
class Application {
public:
    // Makes a world for a menu name or a map name; the program entry installs the
    // real menu and game worlds, tests their own.
    using WorldFactory = std::function<std::unique_ptr<World>(const std::string& name)>;

    // Becomes the instance and makes the message router; throws std::logic_error
    // when one exists already.
    Application();
    // Clears the script sounds, deletes the current world, the sound manager, the
    // router, the input hub, the render device, the window, the connection manager
    // and the font cache in that order, then clears the instance.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application, or null before it is made and after it is gone.
    static Application* instance() noexcept;

    // Starts the program from its command line (the whole text, beginning with
    // the program's path): window, render device and the display settings (the
    // registry, the start options and the settings dialog), the start options in
    // the "multiplayer_settings" store, input, fonts, network settings, sound,
    // key actions, the quit chord and the connection manager. False when the game
    // is not to run (the dialog was cancelled, or a set-up-only start). Errors of
    // what it makes leave as exceptions. Runs once, before run().
    bool init(const std::string& command_line);
    // The same over the back ends a test chooses.
    bool init(const std::string& command_line, const StartupBackends& backends);
    // Set by init when the options ask for a network session (-ip or -host).
    bool start_in_multiplayer() const noexcept { return start_in_multiplayer_; }

    // Asks for the menu of that name; the switch happens at the start of the next pass.
    void request_menu(const std::string& name);
    // Asks for a game world with that map; it is built at the start of the next
    // pass. In a network session a map that cannot be made or entered leaves
    // the session (the lobby tells why) and the "multiplayer" menu comes back.
    void request_game(const std::string& name);
    // Plays the movie file at once and returns when it has ended or was cancelled
    // (Escape typed, the in-game menu key released, or a quit message). Both
    // clocks stand still meanwhile. A movie that cannot be played is skipped
    // silently (one log line); the render device is restored afterwards.
    void play_movie(const std::string& file);
    // True when the window received the character `code` (0 to 255) in the current
    // pass; false for any other value.
    bool was_typed(std::int32_t code) const;
    // The codes the window received in the current pass, in the order they came
    // (one byte each; a code typed twice is there twice); at most
    // TypedCharacters::kCapacity of them.
    std::string_view typed_in_order() const;
    // Whether the code at `index` of typed_in_order() came from the system's
    // auto-repeat of a held key rather than from a press; false past its end.
    bool typed_repeat(std::size_t index) const;
    // Sets (and appends to the order, marked as an auto-repeat or not) or clears
    // the typed flag of `code`; values outside 0 to 255 are ignored.
    void set_typed(std::int32_t code, bool typed, bool repeat = false);
    // Clears every typed flag.
    void clear_typed();

    // The main loop: passes until a quit message arrives or a world switch fails;
    // answers the exit code (1 after an exception, which it shows in a box).
    int run();
    // Clears the typed flags and hands out the window's waiting events; a posted
    // quit ends the loop with its code (and leaves a network session).
    void pump_messages();
    // Files the world (not owned) under its type id; an id already filed keeps its world.
    void register_world(World* world);
    // Removes the entry of the world's type id; null does nothing.
    void unregister_world(World* world);
    // Leaves the current world and enters the one filed under `id`; false when
    // none is filed or leaving or entering threw (shown in a box).
    bool activate_world(std::uint32_t id);

    void set_world_factories(WorldFactory menu, WorldFactory game);
    // Where movies get their filter graphs (the FFmpeg one unless a test sets another).
    void set_movie_graphs(dshow::GraphFactory factory);
    // The owned services, made by the start-up sequence (or a test); each replaces
    // and deletes the one held before.
    void set_window(std::unique_ptr<RenderWindow> window);
    void set_render_device(std::unique_ptr<qrn::RenderDevice> device);
    void set_input_hub(std::unique_ptr<qrn::InputHub> hub);
    void set_sound_manager(std::unique_ptr<SoundManager> manager);
    void set_connection_manager(std::unique_ptr<ConnectionManager> connection);
    void set_font_cache(std::unique_ptr<FontCache> cache);
    // The two controls of the quit chord (owned by the input hub).
    void set_quit_chord(qrn::I_VirtualDevice* alt, qrn::I_VirtualDevice* f4);

    RenderWindow* window() const noexcept;
    qrn::RenderDevice* render_device() const noexcept;
    qrn::InputHub* input_hub() const noexcept;
    SoundManager* sound_manager() const noexcept;
    ConnectionManager* connection_manager() const noexcept;
    FontCache* font_cache() const noexcept;
    MessageRouter& message_router() noexcept;
    World* current_world() const noexcept;
    bool running() const noexcept;
    std::int32_t exit_code() const noexcept;
    // The key of the enciphered data files, for the program's life.
    const qrn::KeyTable& decipher_table() const noexcept;

    struct State;

private:
    friend struct TestAccess;
    // Throws what making or entering the world throws when `propagate`, else
    // shows it in a box and keeps the request.
    void switch_world(bool menu, bool propagate = false);
    void enter_world(World& world);
    void leave_session_for_menu(const std::exception& error);
    void pass_services();
    void take_screenshot();
    std::unique_ptr<State> state_;
    bool start_in_multiplayer_ = false;
};
