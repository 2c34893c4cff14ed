#pragma once

// The built map "sandpit" played in-process without a window: the real map
// start, terrain, object manager, gravel, navigation, cars, computer drivers,
// weapons, forts and pickups, ticked at the game's fixed 64 Hz through the
// game loop with no key pressed (the player's car stands). The sound back end,
// the input devices and the render device are the recording fakes, with their
// call logs off; the HUD, the sessions and the application are not part of a
// tick. The match-tick benchmark plays it too.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/GameLoop.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Sound/sound_manager.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/fsound/fake/fake_backend.h"
#include "platform/fsound/fsound.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "tests/context/context_support.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace sandpit_play {

constexpr int kTicksPerSecond = 64;

// A mission that adds nothing: the player's squad alone on the map with the
// map's own forts and objects; no raiders, no mortar.
constexpr const char* kSquadAloneMission = R"(import Playfield;

init() {
}

killed(victim, killer, victim_kind, killer_kind) {
	return 5;
}
)";

// The sandpit's playable area: its rim is six samples (of 250 units) wide on
// every side of the 129-sample map, and the obstacle map blocks cells 0 to 5
// and 121 to 128 of every row and column.
constexpr float kPlayableLow = 6 * 250.0f;
constexpr float kPlayableHigh = 121 * 250.0f;
inline bool inside_rim(float x, float z)
{
    return x >= kPlayableLow && x < kPlayableHigh && -z >= kPlayableLow && -z < kPlayableHigh;
}

inline float ground_distance(const qrn::Vector3& a, const qrn::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A copy of the built game data with the given mission script, the game's
// context over idle fake input, and the map started.
class SandpitPlay {
public:
    // `prepare`, when given, may change the copied data (its folder is the
    // argument) before the map starts.
    explicit SandpitPlay(const std::string& mission,
                         const std::function<void(const std::filesystem::path&)>& prepare = {})
    {
        std::filesystem::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder_.path() / "data",
                              std::filesystem::copy_options::recursive);
        if (!mission.empty()) folder_.write("data/maps/sandpit/map.qsf", mission);
        if (prepare) prepare(folder_.path());
        std::filesystem::current_path(folder_.path());
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            boxes.push_back(caption + ": " + text);
            return ui::IDOK;
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { debug_output.append(text); });
        fsound::install_backend(&sound_);
        try {
            // Made in the game folder, as the program makes them in its working folder.
            game_ = std::make_unique<Game>();
            game_->world->map_name() = "sandpit";
            game_->world->enter();
            loop_ = std::make_unique<GameLoop>(game_->world.get());
        } catch (...) {
            release();
            throw;
        }
        sound_.set_recording(false);
        game_->input.back_end.recording = false;
    }
    ~SandpitPlay() { release(); }
    SandpitPlay(const SandpitPlay&) = delete;
    SandpitPlay& operator=(const SandpitPlay&) = delete;

    GameWorld& world() { return *game_->world; }
    // Holds a key of the fake keyboard down or lets it go (a DIK_ code); the
    // key actions see it from the next tick on.
    void set_key(dinput8::BYTE code, bool down) { game_->input.set_key("Keys", code, down); }
    PlayFieldDescription& playfield() { return game_->world->playfield(); }

    // One tick of the game (1/64 s unless given): the clocks, one game-loop pass
    // (up to eight 1/64 s steps, as a slow frame runs), the messages.
    void tick(double seconds = 1.0 / kTicksPerSecond)
    {
        game_->input.pass(seconds);
        game_->application_clock.update();
        game_->interface_clock.update();
        game_->world->advance_clock();
        loop_->step();
        game_->router.flush();
    }
    // Ticks for `seconds` of game time, calling each after every tick.
    void play(float seconds, const std::function<void()>& each = {})
    {
        const int ticks = static_cast<int>(std::lround(seconds * kTicksPerSecond));
        for (int i = 0; i < ticks; ++i) {
            tick();
            if (each) each();
        }
    }

    std::vector<std::string> boxes;
    std::string debug_output;

private:
    // Ends the game and gives back the process-wide hooks and working folder.
    void release()
    {
        loop_.reset();
        game_.reset();
        fsound::install_backend(nullptr);
        win32::testing::set_debug_output_sink({});
        ui::testing::set_message_box_handler({});
        std::filesystem::current_path(previous_);
    }

    // What the program gives a game world: the sound manager, the context with
    // its key actions over idle fake input, the engine, the clocks, the
    // sessions and the message router, and the data-file index.
    struct Game {
        // The world binds itself to the context's script objects as it is made
        // (a mission's "Playfield" reaches it through them), so they come first.
        Game()
        {
            input.start();
            input.context->render_device = &device;
            input.context->install_game_objects(std::make_unique<ScriptGameWorld>(),
                                                std::make_unique<ScriptPlayFieldDescription>());
            world = std::make_unique<GameWorld>();
        }
        SoundManager sounds{44100, 8, 8};
        context_test::ContextFixture input;
        qrn::EngineContext engine{""};
        qrn::RenderingEnvironment environment;
        qrn::testing::RecordingDevice device;
        Clock application_clock{Clock::Role::application};
        Clock interface_clock{Clock::Role::interface};
        ConnectionManager connection;
        MessageRouter router;
        DataFileIndex index{"data"};
        std::unique_ptr<GameWorld> world;
    };

    std::filesystem::path previous_ = std::filesystem::current_path();
    corvane_test::TempFolder folder_;
    fsound::FakeBackend sound_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<GameLoop> loop_;
};

}  // namespace sandpit_play
