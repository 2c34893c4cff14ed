#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/Shell/world.h"
#include "engine/core/singleton.h"

class DisplayList;
class PlayFieldDescription;
class TextConsole;

// The world of a running game: the play field with the whole map, the game
// loop, the rule book, the statistics, the display list of the interface and
// the game clock. At most one exists; everything reaches it through instance(),
// which is null outside a game. Main thread only.
class GameWorld : public World, public qrn::Singleton<GameWorld> {
public:
    static constexpr std::uint32_t kTypeId = 0x26A163A3;

    // Becomes the instance first, then builds its members (an empty play field)
    // and attaches itself to the connection manager and the script objects.
    GameWorld();
    // Detaches from the connection manager and the script objects, leaves,
    // then destroys the members in reverse order; clears the instance last.
    ~GameWorld() override;

    bool is_a(std::uint32_t id) const override;
    std::uint32_t type_id() const override;
    // Loads the map named by map_name() and starts the game clock.
    void enter() override;
    // One frame: clock, fixed simulation steps, the 3D scene, then the display list.
    void frame() override;
    // Deletes the display list (not its items); nothing without one.
    void leave() override;

    // Loads name into the play field and runs its map script's "init"; the
    // play field's errors pass to the caller.
    void start_map(std::string name);

    // Seconds of game time since enter.
    float game_time() const;
    // Game time added in the current frame, in seconds.
    float frame_time() const;
    // The play field of this world (it exists as long as the world does).
    PlayFieldDescription& playfield();
    // The map to start; the main loop sets it before enter.
    std::string& map_name();
    // Null outside enter .. leave.
    DisplayList* display_list();
    // The message console drawn over the scene each frame (it exists as long as
    // the world does); its lines expire 50 seconds after they are added.
    TextConsole& message_console();

    // The HUD script's "cinema_mode" property (initially true) and the value
    // copied from it at the start of each frame, read during the frame.
    bool cinema_requested() const;
    void set_cinema_requested(bool requested);
    bool cinema_active() const;

    // Pauses or resumes the game loop (see GameLoop::set_paused); paused
    // answers whether it is paused.
    void set_paused(bool pause);
    bool paused() const;

    // Adds the application clock's last delta to the game time while the clock runs.
    void advance_clock();
    void start_clock();

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
