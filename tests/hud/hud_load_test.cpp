#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Source/InGame/Interface/HUDMarkerState.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/Shell/data_file_index.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "tests/hud/hud_support.h"

namespace {

using namespace hud_test;

class HudLoad : public ::testing::Test, public HudFixture {};

TEST_F(HudLoad, FileSetsDecideWhichScriptLoadsOrWhichErrorTheLoadThrows)
{
    struct Case {
        const char* name;
        bool scene;
        bool plain;
        bool cipher;
        std::string error;  // empty: loads and runs "init" once
    };
    const Case cases[] = {
        {"plain script", true, true, false, ""},
        {"only the enciphered script", true, false, true, ""},
        {"no script", true, false, false, "Could not find HUD Script!"},
        {"no scene", false, true, true, "Could not find HUD.quorin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path() / "Data");
        write_hud(c.scene ? scene_of(kCamera + kPaint + kPanel) : "", kLogScript, c.plain, c.cipher);
        HUD hud(nullptr, &world);
        try {
            hud.load(device);
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(log_of(hud), "init;");
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

TEST_F(HudLoad, TheLastCameraOfTheSceneViewsTheHudAndInitRunsWithItCurrent)
{
    const std::string second = "<camera name=\"second\" fov=\"60\" near=\"1\" far=\"100\" position=\"0 0 20\"/>\n";
    const std::string script = R"qsf(
import second;
declare seen;
init() { seen := second.position(); }
)qsf";
    auto hud = make_hud(scene_of(kCamera + second + kPaint + kPanel), script);
    HUD::State& s = state(*hud);
    ASSERT_NE(s.camera, nullptr);
    EXPECT_EQ(s.camera->name(), "second");
    ASSERT_EQ(s.atom_patchers.size(), 1u);
    EXPECT_EQ(s.atom_patchers[0].view(), &s.camera->view_matrix());
    EXPECT_EQ(s.atom_patchers[0].projection(), &s.camera->projection_matrix());
    // The game view's camera is current again after the load.
    EXPECT_EQ(environment.camera, &game_camera);

    hud->render(device);
    ASSERT_EQ(device.indexed_draws.size(), 1u);
    EXPECT_EQ(device.indexed_draws[0], &s.atom_patchers[0].record());
    EXPECT_EQ(device.indexed_draws[0]->parameters, &s.atom_patchers[0]);
}

TEST_F(HudLoad, ASceneWithoutCameraLoadsRunsAndDrawsEverythingButItsScene)
{
    auto hud = make_hud(scene_of(kPaint + kPanel));
    HUD::State& s = state(*hud);
    EXPECT_EQ(s.camera, nullptr);
    EXPECT_EQ(s.atom_patchers.size(), 1u);
    EXPECT_EQ(s.atom_patchers[0].view(), nullptr);
    hud->update();
    hud->render(device);
    EXPECT_EQ(log_of(*hud), "init;update;");
    EXPECT_TRUE(device.indexed_draws.empty());
    EXPECT_EQ(device.viewports.size(), 2u);  // centred part, then back for the radar
}

TEST_F(HudLoad, AHiddenModelIsNotDrawnBatchByBatch)
{
    const std::string second =
        "<model name=\"badge\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"2 0 0\"/>\n";
    auto hud = make_hud(scene_of(kCamera + kPaint + kPanel + second));
    HUD::State& s = state(*hud);
    ASSERT_EQ(s.atom_patchers.size(), 2u);
    s.models[0]->set_visible(false);
    hud->render(device);
    ASSERT_EQ(device.indexed_draws.size(), 1u);
    EXPECT_EQ(device.indexed_draws[0], &s.atom_patchers[1].record());
}

TEST_F(HudLoad, TheConsoleIsSetUpAndTheInputInactiveAfterLoad)
{
    auto hud = make_hud(scene_of(kCamera));
    HUD::State& s = state(*hud);
    EXPECT_FLOAT_EQ(s.console.x, -1.0f);
    EXPECT_FLOAT_EQ(s.console.y, 0.25f);
    EXPECT_FLOAT_EQ(s.console.width, 2.0f);
    EXPECT_FLOAT_EQ(s.console.height, 0.0751f);
    EXPECT_FLOAT_EQ(s.console.char_width, 0.055f);
    EXPECT_FLOAT_EQ(s.console.line_height, 0.055f);
    EXPECT_EQ(s.input.console, &s.console);
    EXPECT_FALSE(s.input.active);
    EXPECT_EQ(s.input_was_active, 0);
    ASSERT_NE(hud->game_dialog(), nullptr);
    ASSERT_NE(s.order_system, nullptr);
}

// ---- patchers ----

// A scene of two models, the first with two materials (two batches).
const std::string kTwoModels = kCamera + kPaint + "<material name=\"glass\" blend=\"alpha\" sides=\"two\"/>\n" +
                               "<model name=\"box\" materials=\"paint glass\" faces=\"0 0 1 1 0 0\" "
                               "primitive=\"box\" size=\"1 1 1\" position=\"1 2 3\"/>\n" +
                               kPanel;

void expect_batch_answers(OverlayPatcher& patcher)
{
    qrn::ShaderParameterSource& batch = *patcher.batch_source();
    EXPECT_EQ(patcher.rasterizer(), &patcher);
    EXPECT_EQ(patcher.transform(), &patcher);
    EXPECT_EQ(patcher.cull_mode(), 0u);
    EXPECT_EQ(patcher.depth_mode(), 0u);
    EXPECT_EQ(patcher.fill_mode(), batch.rasterizer()->fill_mode());
    EXPECT_EQ(patcher.source_blend(), batch.rasterizer()->source_blend());
    EXPECT_EQ(patcher.destination_blend(), batch.rasterizer()->destination_blend());
    EXPECT_EQ(patcher.world(), batch.transform()->world());
    EXPECT_EQ(patcher.exponential_fog(), batch.exponential_fog());
    EXPECT_EQ(patcher.diffuse_map(), batch.diffuse_map());
    EXPECT_EQ(patcher.self_illumination_map(), batch.self_illumination_map());
    EXPECT_EQ(patcher.bump_map(), batch.bump_map());
    EXPECT_EQ(patcher.distortion_map(), batch.distortion_map());
    EXPECT_EQ(patcher.environment_map(), batch.environment_map());
    EXPECT_EQ(patcher.linear_fog(), nullptr);
    EXPECT_EQ(patcher.second_map(), nullptr);
    EXPECT_EQ(patcher.bump_environment(), nullptr);
    EXPECT_EQ(patcher.record().parameters, &patcher);
}

TEST_F(HudLoad, HudPatchersAnswerOneBatchEachInModelAndBatchOrder)
{
    environment.fog_enabled = true;
    auto hud = make_hud(scene_of(kTwoModels));
    HUD::State& s = state(*hud);
    std::vector<const qrn::RenderBatch*> batches;
    for (qrn::Model* model : s.models)
        for (const qrn::RenderBatch& batch : model->batches()) batches.push_back(&batch);
    ASSERT_EQ(batches.size(), 3u);
    ASSERT_EQ(s.atom_patchers.size(), 3u);
    EXPECT_EQ(s.atom_patchers[1].source_blend(), 4u);  // the glass blends
    for (std::size_t i = 0; i < batches.size(); ++i) {
        SCOPED_TRACE(i);
        OverlayPatcher& patcher = s.atom_patchers[i];
        EXPECT_EQ(patcher.batch_source(), batches[i]->parameters);
        EXPECT_EQ(patcher.record().indices, batches[i]->indices);
        EXPECT_EQ(patcher.record().streams, batches[i]->streams);
        expect_batch_answers(patcher);
        EXPECT_EQ(patcher.light(), patcher.batch_source()->light());
        EXPECT_EQ(patcher.view(), &s.camera->view_matrix());
        EXPECT_EQ(patcher.projection(), &s.camera->projection_matrix());
        EXPECT_EQ(patcher.texcoord_wrap(0), 0u);
    }
}

TEST_F(HudLoad, MarkerPatchersAnswerTheirHudMatrixIdentityAndOwnLight)
{
    environment.fog_enabled = true;
    folder.write("Data/Interface/Markers/CrossHair/CrossHair.quorin", model_bytes(scene_of(kTwoModels)));
    folder.write("Data/Interface/Markers/marker_enemy/marker_enemy.quorin", model_bytes(scene_of(kTwoModels)));
    DataFileIndex index("Data");
    HUDCrossHair crosshair(&world);
    crosshair.load("CrossHair");
    HUDMarker marker(&world);
    marker.load("marker_enemy");
    crosshair.render({});
    marker.render({0.0f, 0.0f, -10.0f});

    struct Case {
        const char* name;
        MarkerRenderer& renderer;
        float opacity;
        float first_alpha;  // the world marker's first colour follows its opacity
    };
    const Case cases[] = {
        {"crosshair", TestAccess::state(crosshair), 0.5f, 1.0f},
        {"marker", TestAccess::state(marker), TestAccess::state(marker).opacity, TestAccess::state(marker).opacity},
    };
    EXPECT_GT(TestAccess::state(marker).opacity, 0.99f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.renderer.patchers().size(), 3u);
        for (OverlayPatcher& patcher : c.renderer.patchers()) {
            expect_batch_answers(patcher);
            EXPECT_EQ(patcher.view(), &c.renderer.hud_matrix());
            EXPECT_EQ(patcher.projection(), &c.renderer.projection());
            EXPECT_EQ(*patcher.projection(), qrn::Matrix());
            ASSERT_EQ(patcher.light(), &c.renderer.light());
            qrn::LightSP& light = *patcher.light();
            EXPECT_TRUE(light.lights()->lights.empty());
            EXPECT_FLOAT_EQ(light.opacity(), c.opacity);
            EXPECT_FLOAT_EQ(light.first_colour()[3], c.first_alpha);
            EXPECT_FLOAT_EQ(light.second_colour()[3], 1.0f);
            EXPECT_FLOAT_EQ(light.second_value(), 0.0f);
            EXPECT_EQ(light.ambient(), 0u);
        }
    }
}

TEST_F(HudLoad, AMissingMarkerModelFailsWithItsFileName)
{
    HUDCrossHair crosshair(&world);
    try {
        crosshair.load("CrossHair");
        FAIL() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CrossHair.quorin");
    }
}

// ---- marker placement ----

class MarkerPlacement : public HudLoad {
protected:
    MarkerPlacement()
    {
        folder.write("Data/Interface/target01/target01.quorin", model_bytes(scene_of(kPaint + kPanel)));
        folder.write("Data/Interface/marker_waypoint/marker_waypoint.quorin", model_bytes(scene_of(kPaint + kPanel)));
        folder.write("Data/Interface/CrossHair/CrossHair.quorin", model_bytes(scene_of(kPaint + kPanel)));
        index = std::make_unique<DataFileIndex>("Data");
        game_camera.far_distance = 100000.0f;
        game_camera.update_transforms();
    }
    std::unique_ptr<DataFileIndex> index;
};

TEST_F(MarkerPlacement, TargetsProjectThroughTheCameraAndAreNotDrawnBehindIt)
{
    HUDTarget target(&world);
    target.load("target01");
    MarkerRenderer& renderer = TestAccess::state(target);
    const qrn::Matrix m = game_camera.view_matrix() * game_camera.projection_matrix();
    struct Case {
        const char* name;
        qrn::Vector3 point;
        bool drawn;
    };
    const Case cases[] = {
        {"ahead", {3.0f, 2.0f, -10.0f}, true},
        {"in the camera plane", {5.0f, 1.0f, 0.0f}, true},
        {"behind", {0.0f, 0.0f, 10.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.indexed_draws.clear();
        target.render(c.point);
        EXPECT_EQ(device.indexed_draws.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const qrn::Vector3& p = c.point;
        const auto column = [&](int i) { return p.x * m.m[0][i] + p.y * m.m[1][i] + p.z * m.m[2][i] + m.m[3][i]; };
        const float w = column(3) == 0.0f ? 0.00001f : column(3);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[3][0], column(0) / w);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[3][1], column(1) / w);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[3][2], 1.0f);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[0][0], 0.0075f);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[1][2], -0.01f);
        EXPECT_FLOAT_EQ(renderer.hud_matrix().m[2][1], 0.01f);
    }
}

TEST_F(MarkerPlacement, WorldMarkerOpacityFollowsAngleAndDistance)
{
    HUDMarker marker(&world);
    marker.load("marker_waypoint");
    MarkerRenderer& renderer = TestAccess::state(marker);
    const float off30 = std::pow(std::cos(3.14159265f / 6.0f), 18.0f);
    struct Case {
        const char* name;
        qrn::Vector3 point;
        float opacity;
    };
    const Case cases[] = {
        {"straight ahead, near", {0.0f, 0.0f, -100.0f}, 1.0f},
        {"45000 ahead", {0.0f, 0.0f, -45000.0f}, 0.5f},
        {"50000 ahead", {0.0f, 0.0f, -50000.0f}, 0.0f},
        {"60000 ahead", {0.0f, 0.0f, -60000.0f}, 0.0f},
        {"30 degrees off", {100.0f * 0.5f, 0.0f, -100.0f * 0.8660254f}, off30},
        {"at the camera", {0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        marker.render(c.point);
        EXPECT_NEAR(renderer.opacity, c.opacity, 1e-4f);
        EXPECT_NEAR(renderer.light().opacity(), c.opacity, 1e-4f);
    }
}

TEST_F(MarkerPlacement, TheCrosshairStaysAtTheCentreWhateverTheCameraDoes)
{
    HUDCrossHair crosshair(&world);
    crosshair.load("CrossHair");
    MarkerRenderer& renderer = TestAccess::state(crosshair);
    for (const qrn::Vector3 place : {qrn::Vector3{0, 0, 0}, qrn::Vector3{500, -20, 7}}) {
        game_camera.set_position(place);
        game_camera.update_transforms();
        device.indexed_draws.clear();
        crosshair.render(place);
        EXPECT_EQ(renderer.hud_matrix().translation(), (qrn::Vector3{0.0f, 0.0f, 0.5f}));
        EXPECT_EQ(device.indexed_draws.size(), 1u);
    }
}

}  // namespace
