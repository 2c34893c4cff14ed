// A map drawn on the real device over OpenGL: the terrain and a loaded map's
// objects (three rocks, a shrub and a turning beacon) seen from the map's
// camera. Each check compares two frames that differ in one thing, so it
// needs no projection arithmetic: the objects are lit by the map's sun and
// ambient colour (never black), the beacon turns with its animation, and a
// world object's shadow decal darkens the ground under it, less so the higher
// the object stands.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/landscape/game_context.h"
#include "tests/landscape/terrain_images.h"
#include "tests/support/memory_data_store.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

using namespace qrn::testing;

constexpr D3DCOLOR kSky = 0xFF2040C0;

// Lit objects (two lights: the sun and the shadow light) and the terrain's
// method as the game has it.
const char* const kRenderMethods =
    "Gouraud\r\n{\r\n    Method { shader Gouraud d3dff_transform d3dff_light d3dff_light }\r\n}\r\n"
    "Landscape\r\n{\r\n    Method { shader GouraudTextureBlend d3dff_transform }\r\n}\r\n"
    "ShadowDecal\r\n{\r\n    Method { shader GouraudDiffuseShadow d3dff_transform }\r\n}\r\n";

// A model file of the nodes with the dynamic light set their models are lit by.
std::string model_bytes(const std::string& nodes)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource(
        "t.scene", "<scene>\n  <material name=\"m\"/>\n  <lightset name=\"LightSet:Dynamic Lights\" lights=\"\"/>\n" +
                       nodes + "</scene>\n"));
    return qrn::tools::model_file(objects.file_order());
}

std::string box(const std::string& name, const std::string& size, const std::string& position,
                const std::string& colour, const std::string& text = "")
{
    return "  <model name=\"" + name + "\" primitive=\"box\" size=\"" + size + "\" position=\"" + position +
           "\" materials=\"m\" lights=\"LightSet:Dynamic Lights\" colours=\"" + colour + "\"><text>" + text +
           "</text></model>\n";
}

bool grey(D3DCOLOR c)
{
    const int r = red_of(c), g = green_of(c), b = blue_of(c);
    return r > 40 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}
int brightness(D3DCOLOR c) { return red_of(c) + green_of(c) + blue_of(c); }

class GlMapDraw : public GlDrawTest {
protected:
    void SetUp() override
    {
        std::ifstream fragments(CORVANE_D3D_FRAGMENTS, std::ios::binary);
        std::stringstream fragment_bytes;
        fragment_bytes << fragments.rdbuf();
        folder.write("data/d3d/fragments.nvo", fragment_bytes.str());
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", kRenderMethods);
        context_.render_methods().parse(methods);
        make_device();
        game.context.render_device = device_.get();
        qrn::ApplicationClock::install(&clock);

        // An 80 x 80 flat map (world 0 .. 20000 on x and 0 .. -20000 on z), light 200.
        landscape_test::BlockImages map(80, 80);
        std::fill(map.light.begin(), map.light.end(), 200);
        landscape_test::write_map(folder, "testmap", map);
        const std::vector<std::uint8_t> white(4 * 4 * 3, 255);
        folder.write("data/maps/testmap/texture1.tga", landscape_test::targa(4, 4, 3, white));
        folder.write("data/maps/testmap/texture2.tga", landscape_test::targa(4, 4, 3, white));
        // The shadow's texture: the decal darkens the ground by its colour.
        const std::vector<std::uint8_t> shadow(8 * 8 * 3, 200);
        folder.write("data/maps/testmap/blob.tga", landscape_test::targa(8, 8, 3, shadow));
        folder.write("data/maps/testmap/testmap_light.txt", "sun_color: e0e0e0\nambient_color: 404040\n");

        // The map's scene is z up: a node at (x, y, z) stands at the game's (x, z, -y).
        folder.write("data/maps/testmap/testmap-a.QUORIN",
                     model_bytes(box("rock1", "10 10 10", "9000 10000 0", "ffffff", "rock") +
                                 box("rock2", "10 10 10", "10000 10000 0", "ffffff", "rock") +
                                 box("rock3", "10 10 10", "11000 10000 0", "ffffff", "rock") +
                                 box("shrub1", "10 10 10", "10000 11500 0", "ffffff", "shrub") +
                                 box("beacon", "10 10 10", "8000 8500 0", "ffffff", "beacon") +
                                 "  <controller name=\"spin\" target=\"beacon\" channel=\"rotation\">\n"
                                 "    <key t=\"0\" value=\"0 0 0\"/>\n    <key t=\"4\" value=\"0 0 180\"/>\n"
                                 "  </controller>\n"
                                 "  <camera name=\"mapcam\" fov=\"90\" near=\"1\" far=\"50000\" position=\"0 0 0\"/>\n"));
        folder.write("data/graphics/environment/rock/rock-a.QUORIN",
                     model_bytes(box("r", "600 600 600", "0 0 0", "ffffff")));
        folder.write("data/graphics/environment/shrub/shrub-a.QUORIN",
                     model_bytes(box("s", "500 500 500", "0 0 0", "00ff00")));
        folder.write("data/graphics/environment/beacon/beacon-a.QUORIN",
                     model_bytes(box("b", "1600 250 250", "0 0 0", "ff0000")));
        index = std::make_unique<DataFileIndex>("data");

        landscape.load("testmap");
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape, *device_));
        test_world::state(world.playfield()).landscape = &landscape;
        ASSERT_TRUE(manager().load_map("testmap"));
        manager().build_quadtree();

        // The map camera, 4000 before the rocks and 2000 above, looking down at
        // them. It hangs below the upright map scene, so its local placement
        // is the wanted world placement taken out of its parent's frame.
        camera = manager().find_named_object("mapcam");
        ASSERT_NE(camera, nullptr);
        environment.camera = camera;
        const float pitch = std::atan2(2000.0f, 4000.0f);
        qrn::Matrix wanted;
        wanted.set_rotation(-pitch, 0.0f, 0.0f);
        if (wanted.row(2).y < 0.0f) wanted.set_rotation(pitch, 0.0f, 0.0f);  // the view axis points back and up
        wanted.set_translation({10000.0f, 2000.0f, -6000.0f});
        qrn::Matrix parent_inverse =
            camera->parent() != nullptr ? camera->parent()->world_matrix() : qrn::Matrix::identity();
        parent_inverse.invert();
        const qrn::Matrix local = wanted * parent_inverse;
        qrn::Matrix turn = local;
        turn.set_translation({0.0f, 0.0f, 0.0f});
        camera->set_local_orientation(turn);
        camera->set_position(local.translation());
        camera->update_transforms();
        landscape.update_window(10000.0f, 2000.0f, -6000.0f);
    }
    void TearDown() override
    {
        environment.camera = nullptr;
        qrn::ApplicationClock::install(nullptr);
        game.context.render_device = nullptr;
        // The manager's models and textures go before the device.
        test_world::install_object_manager(world.playfield(), nullptr);
        GlDrawTest::TearDown();
    }

    ObjectManager& manager() { return *world.playfield().object_manager(); }
    ObjectManager::State& state() { return TestAccess::state(manager()); }
    std::vector<D3DCOLOR> draw(bool objects = true)
    {
        manager().update_animations();
        frame(kSky, [&] {
            landscape.render(*device_);
            if (objects) manager().render(10000.0f, 0.0f, -10000.0f, 20000.0f);
        });
        return frame_;
    }

    landscape_test::TerrainFolder folder;
    landscape_test::GameContext game;
    qrn::ClockReading clock{};
    std::unique_ptr<DataFileIndex> index;
    qrn::RenderingEnvironment environment;
    qrn::Camera* camera = nullptr;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
};

TEST_F(GlMapDraw, TheRocksAreLitAndTheBeaconTurnsWithItsAnimation)
{
    ASSERT_EQ(state().instances.size(), 4u);  // three rocks and the shrub
    AnimatedObject* beacon = manager().find_animated_object("beacon");
    ASSERT_NE(beacon, nullptr);

    // The pixels the objects cover hold lit grey (their material is white),
    // none black: faces the sun misses still take the ambient colour.
    const std::vector<D3DCOLOR> ground = draw(false);
    const std::vector<D3DCOLOR> with_objects = draw();
    int changed = 0, lit_grey = 0, dark = 0;
    for (std::size_t i = 0; i < ground.size(); ++i) {
        if (ground[i] == with_objects[i]) continue;
        ++changed;
        lit_grey += grey(with_objects[i]) ? 1 : 0;
        dark += brightness(with_objects[i]) < 30 ? 1 : 0;
    }
    EXPECT_GT(changed, 0);
    EXPECT_GE(lit_grey, 12) << "three rocks of several pixels each";
    EXPECT_EQ(dark, 0) << "no object is drawn black";

    // The beacon (lower left) stands turned a second later on its running
    // ramp, while the rocks and the shrub stand still.
    beacon->ramp.set_rate(1.0f);
    clock.seconds += 1.0f;
    const std::vector<D3DCOLOR> turned = draw();
    int moved = 0, moved_elsewhere = 0;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            if (turned[y * kSize + x] == with_objects[y * kSize + x]) continue;
            ++moved;
            moved_elsewhere += (x >= kSize / 3 || y < kSize / 2) ? 1 : 0;
        }
    EXPECT_GT(moved, 10) << "the beacon's rotation advanced";
    EXPECT_EQ(moved_elsewhere, 0);
    beacon->ramp.set_rate(0.0f);
}

TEST_F(GlMapDraw, AWorldObjectsShadowDecalDarkensTheGroundUnderItFadingWithHeight)
{
    // A shrub 200 above the ground ahead of the camera, with a decal of 1000 x 1000.
    auto& shrub = *static_cast<LODObject3D*>(
        manager().create_object("graphics\\environment", "shrub", class_id::LODObject3D, true, false));
    shrub.set_ground_decal(500.0f, 500.0f, "blob", "data\\maps\\testmap", manager().texture_manager());
    ASSERT_NE(shrub.decal(), nullptr);
    const auto place = [&](float height) {
        shrub.set_position({10000.0f, height, -8500.0f});
        shrub.update_transforms();
    };
    // Darkened pixels of a frame with shadows against one without, and the
    // summed darkening.
    struct Shade {
        int darker = 0, brighter = 0, total = 0;
    };
    const auto shade = [&] {
        game.context.shadow = false;
        const std::vector<D3DCOLOR> plain = draw();
        game.context.shadow = true;
        const std::vector<D3DCOLOR> shadowed = draw();
        Shade result;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const int drop = brightness(plain[i]) - brightness(shadowed[i]);
            result.darker += drop > 0 ? 1 : 0;
            result.brighter += drop < 0 ? 1 : 0;
            result.total += std::max(drop, 0);
        }
        return result;
    };

    place(200.0f);
    const Shade low = shade();
    ASSERT_GE(low.darker, 12) << "the decal covers ground before the camera";
    EXPECT_EQ(low.brighter, 0) << "a shadow only darkens";
    EXPECT_LT(low.darker, static_cast<int>(kSize * kSize / 4)) << "the ground beside the decal keeps its colour";
    EXPECT_GE(low.total / low.darker, 60) << "the shadow is clearly darker than the ground next to it";

    // 600 up the decal fades to a fifth of its strength.
    place(600.0f);
    const Shade high = shade();
    EXPECT_EQ(high.brighter, 0);
    EXPECT_LT(high.total * 2, low.total);
    manager().unregister_object(&shrub);
}

}  // namespace
