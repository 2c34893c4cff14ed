#pragma once

// A play field of the real game world in a data tree written by the test:
// map folders under data/maps, the teams' formation files, the settings store
// of a real context, the offline (or a switched-on) fake connection manager, a
// recording render device and recorded message boxes and debug output.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/key_table.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace map_start_test {

// The bytes of text enciphered as the game's enciphered scripts are.
inline std::string encipher(const std::string& text)
{
    const qrn::KeyTable& keys = qrn::game_key_table();
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ (keys[i % 32] & 0xFF));
    return out;
}

// What a map folder holds; each file is written when its text is set.
struct MapFiles {
    std::optional<std::string> fog = "FOG ON\n";
    bool obstacles = true;
    bool waypoints = true;
    std::optional<std::string> script = "init() { }\n";
    std::optional<std::string> enciphered_script;
};

struct MapFixture : ::testing::Test {
    corvane_test::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    win32::RegistryStore registry{folder / "registry"};
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;
    std::unique_ptr<Context> context;
    ConnectionManager connection;
    std::unique_ptr<DataFileIndex> index;
    std::unique_ptr<GameWorld> world;
    std::vector<std::string> boxes;  // "<caption>: <text>"
    std::string debug_output;

    MapFixture()
    {
        std::filesystem::current_path(folder.path());
        for (const char* file : {"north", "west", "south", "east"}) {
            const std::string name = std::string(file) + "_formations.txt";
            std::ifstream in(std::string(CORVANE_CONTENT_DIR) + "/gamedata/data/ai/" + name, std::ios::binary);
            folder.write("data/ai/" + name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        context = std::make_unique<Context>(registry);
        context->render_device = &device;
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            boxes.push_back(caption + ": " + text);
            return ui::IDOK;
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { debug_output.append(text); });
        fake_landscape::load_answer() = true;
        fake_object_manager::set_map_filler(nullptr);
    }
    ~MapFixture() override
    {
        world.reset();
        fake_object_manager::set_map_filler(nullptr);
        fake_landscape::load_answer() = true;
        win32::testing::set_debug_output_sink({});
        ui::testing::set_message_box_handler({});
        index.reset();
        context.reset();
        std::filesystem::current_path(previous);
    }

    // Writes data/maps/<name>/ and indexes the tree again.
    void write_map(const std::string& name, const MapFiles& files = {})
    {
        const std::string base = "data/maps/" + name + "/";
        std::filesystem::create_directories(folder.path() / base);
        if (files.fog) folder.write(base + name + "_fog.txt", *files.fog);
        if (files.obstacles) folder.write(base + name + "_obst.tga", "obstacles");
        if (files.waypoints) folder.write(base + name + ".wp", "graph");
        if (files.script) folder.write(base + "map.qsf", *files.script);
        if (files.enciphered_script) folder.write(base + "map.qsf.enc", encipher(*files.enciphered_script));
        reindex();
    }
    void reindex()
    {
        index.reset();
        index = std::make_unique<DataFileIndex>("data");
    }

    ScriptDatabase& settings() { return context->settings(); }
    // A player's group of one car at the spawn position "start".
    void player_group(const std::string& spawn = "start")
    {
        settings().setValue("player_squad_a", "spawn_position", spawn);
        settings().setValue("player_squad_a", "formation", "line");
        settings().setValue("player_squad_a", "clan", "military");
        settings().setValue("player_squad_a", "slot1", "hero");
        settings().setValue("hero", "car_type", "buggy");
        settings().setValue("hero", "life", 250.0f);
    }
    // The object manager's records of every map loaded: a spawn position
    // "start" at (1000, 0, -1000) and whatever `more` adds.
    void map_records(std::function<void(ObjectManager::State&)> more = nullptr)
    {
        fake_object_manager::set_map_filler([more](ObjectManager::State& state, const std::string&) {
            NamedNode start;
            start.name = "start";
            start.position = qrn::Vector3(1000.0f, 0.0f, -1000.0f);
            state.named_nodes.push_back(start);
            if (more) more(state);
        });
    }

    GameWorld& make_world()
    {
        world = std::make_unique<GameWorld>();
        return *world;
    }
    PlayFieldDescription& playfield() { return world->playfield(); }
    PlayFieldDescription::State& field() { return TestAccess::state(playfield()); }
    // The text of the exception start throws, or "no error".
    std::string start_error(const std::string& map)
    {
        try {
            playfield().start(map);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

}  // namespace map_start_test
