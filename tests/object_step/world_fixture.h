#pragma once

// A small world for the object manager's step, drawing and gravel: a flat map
// (ground at height 0) written in the test, model folders below
// "graphics\environment", the engine, a rendering environment with a camera,
// the game context, the test world holding a real object manager on the
// recording device, and the real terrain.

#include <filesystem>
#include <memory>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/landscape/game_context.h"
#include "tests/landscape/terrain_images.h"
#include "tests/render/recording_device.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace object_step {

// One model node: a box of size "x y z" at position "x y z", with the node text
// ("box" and "wheelbox" make collision shapes; empty for a drawn box).
inline std::string box_node(const std::string& name, const std::string& size, const std::string& position,
                            const std::string& text)
{
    return "  <model name=\"" + name + "\" primitive=\"box\" size=\"" + size + "\" position=\"" + position +
           "\" materials=\"m\"><text>" + text + "</text></model>\n";
}

inline std::string scene(const std::string& nodes)
{
    return "<scene>\n  <material name=\"m\"/>\n" + nodes + "</scene>\n";
}

class World {
public:
    // The map block: 256 x 256 samples (x 0 .. 63750, z 0 .. -63750) at height 0
    // with the given gravel mask.
    explicit World(std::uint8_t gravel_mask = 0)
    {
        landscape_test::BlockImages map(256, 256, 129);
        map.gravel.assign(map.n(), gravel_mask);
        map_block = map;
    }

    // Writes a model of scene nodes to data/graphics/environment/<name>/<name>-a.QUORIN.
    void write_model(const std::string& name, const std::string& nodes) const
    {
        const qrn::tools::SceneObjects objects =
            qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene(nodes)));
        folder.write("data/graphics/environment/" + name + "/" + name + "-a.QUORIN",
                     qrn::tools::model_file(objects.file_order()));
    }
    // Writes a file of the map's folder.
    void write_map_file(const std::string& file, const std::string& text) const
    {
        folder.write("data/maps/sandbox/" + file, text);
    }

    // Indexes the data tree, makes the manager and loads the terrain; call after writing.
    void start()
    {
        landscape_test::write_map(folder, "sandbox", map_block);
        index = std::make_unique<DataFileIndex>("data");
        camera.far_distance = 100000.0f;
        environment.camera = &camera;
        test_world::install_object_manager(game_world.playfield(), std::make_unique<ObjectManager>(&landscape, device));
        test_world::state(game_world.playfield()).landscape = &landscape;
        landscape.load("sandbox");
    }

    // The middle of the map.
    static constexpr float kCentreX = 32000.0f, kCentreZ = -32000.0f;

    ObjectManager& manager() { return *game_world.playfield().object_manager(); }
    ObjectManager::State& state() { return TestAccess::state(manager()); }
    void move_camera(const qrn::Vector3& position)
    {
        camera.set_position(position);
        camera.update_transforms();
    }

    landscape_test::BlockImages map_block{16, 16};
    landscape_test::TerrainFolder folder;
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    landscape_test::GameContext game;
    qrn::testing::RecordingDevice device;
    std::unique_ptr<DataFileIndex> index;
    qrn::FileArchiveLocator locator;
    GameWorld game_world;
    Landscape landscape{locator, &game_world};
};

}  // namespace object_step
