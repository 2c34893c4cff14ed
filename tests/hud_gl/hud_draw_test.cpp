#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/io/archive.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/context/context_support.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/support/memory_data_store.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

using namespace qrn::testing;

// Vertex colours drawn unlit.
const char* const kRenderMethods =
    "Gouraud\r\n{\r\n"
    "    Method { shader Gouraud fetch_position xform_position_objspace_clipspace_4x4 output_position\r\n"
    "             fetch_color0 output_color0 }\r\n"
    "}\r\n";

// A red panel of side 2 ten units before the HUD camera: it covers the
// middle of the screen and leaves the edges to the background.
const char* const kScene =
    "<scene>\n"
    "<camera name=\"eye\" fov=\"60\" near=\"1\" far=\"100\" position=\"0 0 10\"/>\n"
    "<material name=\"paint\"/>\n"
    "<model name=\"panel\" materials=\"paint\" primitive=\"quad\" size=\"2 2\" colours=\"ff0000\"/>\n"
    "</scene>\n";

constexpr D3DCOLOR kBackground = 0xFF203040;

class HudDraw : public GlDrawTest, public context_test::ContextFixture {
protected:
    void SetUp() override
    {
        std::filesystem::current_path(folder.path());
        std::ifstream fragments(CORVANE_D3D_FRAGMENTS, std::ios::binary);
        folder.write("data/d3d/fragments.nvo", std::string(std::istreambuf_iterator<char>(fragments), {}));
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", kRenderMethods);
        context_.render_methods().parse(methods);
        const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("hud.scene", kScene));
        folder.write("Data/Interface/Hud/HUD.quorin", qrn::tools::model_file(objects.file_order()));
        folder.write("Data/Interface/Hud/HUD.qsf", "");
        make_device();
        start();
        context->render_device = device_.get();
        environment.camera = &game_camera;
    }
    void TearDown() override
    {
        context->render_device = nullptr;
        radar_object_defaults() = RadarObjectDefaults{};
        GlDrawTest::TearDown();
        std::filesystem::current_path(previous);
    }

    std::filesystem::path previous = std::filesystem::current_path();
    qrn::RenderingEnvironment environment;
    qrn::Camera game_camera;
    ConnectionManager connection;
    GameWorld world;
    MessageRouter router;
};

TEST_F(HudDraw, TheHudSceneDrawsItsPanelOverTheClearedBackground)
{
    HUD hud(nullptr, &world);
    hud.load(*device_);
    frame(kBackground, [&] {
        hud.update();
        hud.render(*device_);
    });
    EXPECT_THAT(pixel(kSize / 2, kSize / 2), RgbNear(0xFFFF0000u, 8));
    EXPECT_THAT(pixel(3, kSize / 2), RgbNear(kBackground, 8));
    EXPECT_THAT(pixel(kSize / 2, 3), RgbNear(kBackground, 8));
}

}  // namespace
