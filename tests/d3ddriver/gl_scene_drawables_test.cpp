#include <gtest/gtest.h>

#include <numbers>

#include "engine/persist/object_database.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/rendering_environment.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/sprite.h"
#include "gl_draw_fixture.h"
#include "tests/render/memory_locator.h"
#include "tests/scene/model_support.h"

// Models and sprites drawn by the Direct3D device over the OpenGL back end and
// read back at probe pixels.
namespace qrn::testing {
namespace {

const char* const kDrawablesRenderMethods =
    "Diffuse { Method { shader GouraudDiffuse d3dff_transform d3dff_light } }\n"
    "Gouraud { Method { shader Gouraud d3dff_transform } }\n"
    "Sprite { Method { shader GouraudDiffuse d3dff_transform } }\n"
    "Halo { Method { shader GouraudDiffuse d3dff_transform } }\n";

constexpr D3DCOLOR kDrawablesBackground = 0xFF204060;
// The texel (200, 100, 40) lit by the ambient 32 / 255 and the light's half intensity straight on.
constexpr double kDrawablesLighting = 32.0 / 255 + 0.5;

// A camera at the origin looking down -z with a quarter-turn field of view:
// the quad file's square at distance 2 covers the middle half of the window
// across and two thirds of it vertically.
class GlSceneDrawables : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt", std::string(kDrawablesRenderMethods));
        context_.render_methods().parse(methods);
        locator_.files["rock.tga"] = tga_file(2, 2, {0xC86428, 0xC86428, 0xC86428, 0xC86428});
        camera_.field_of_view = std::numbers::pi_v<float> / 2;
        camera_.near_distance = 0.5f;
        camera_.far_distance = 100.0f;
        camera_.update_transforms();
        environment_.camera = &camera_;
        environment_.ambient = 0x00202020;
    }

    // Loads a file of the quad's objects and one model per material, each two units ahead.
    void load_models()
    {
        std::vector<std::unique_ptr<Model>> models;
        for (std::uint32_t material = 0; material < 3; ++material) {
            models.push_back(parts_.make_model("quad", material, 1));
            models.back()->set_position({0, 0, -2});
        }
        Archive archive =
            corvane_test::fixed_archive("quad.quorin", parts_.file({models[0].get(), models[1].get(), models[2].get()}));
        database_.load_content(archive);
        dynamic_cast<GeneralImageParser&>(*database_.objects()[0]).set_locator(&locator_);
    }

    Model& model(std::uint32_t material)
    {
        return dynamic_cast<Model&>(*database_.objects().at(QuadModelFile::kSharedObjects + material));
    }

    // A frame with only the layers of `layers` in the render list.
    void frame_with_layers(Model& drawn, const std::vector<std::uint32_t>& layers)
    {
        std::vector<RenderListEntry> list;
        for (std::uint32_t layer : layers) list.push_back({layer, 0});
        device_->set_immediate(false);
        device_->set_render_list(list);
        frame(kDrawablesBackground, [&] { drawn.render(*device_); });
    }

    RenderingEnvironment environment_;
    Camera camera_;
    MemoryLocator locator_;
    QuadModelFile parts_;
    ObjectDatabase database_;
};

TEST_F(GlSceneDrawables, ALitTexturedModelDrawsInItsLayerAndInLayerFourAfterSetLayer)
{
    load_models();
    make_device();
    const D3DCOLOR lit = rgb(200 * kDrawablesLighting, 100 * kDrawablesLighting, 40 * kDrawablesLighting);
    frame_with_layers(model(0), {1});
    EXPECT_THAT(pixel(32, 32), RgbNear(lit, 4));
    EXPECT_THAT(pixel(20, 14), RgbNear(lit, 4));
    EXPECT_THAT(pixel(12, 32), RgbNear(kDrawablesBackground, 2));  // beside the quad
    EXPECT_THAT(pixel(32, 6), RgbNear(kDrawablesBackground, 2));   // above it

    Model::SetLayer to_menu(4);
    model(0).accept(to_menu);
    frame_with_layers(model(0), {1});
    EXPECT_THAT(pixel(32, 32), RgbNear(kDrawablesBackground, 2));
    frame_with_layers(model(0), {4});
    EXPECT_THAT(pixel(32, 32), RgbNear(lit, 4));
}

TEST_F(GlSceneDrawables, AlphaBlendedAndAdditiveModelsMixWithTheBackgroundAsTheirFactorsSay)
{
    load_models();
    make_device();
    frame_with_layers(model(QuadModelFile::kBlended), {1});
    // Half the lit texel (opacity 0.5) over half the background.
    EXPECT_THAT(pixel(32, 32),
                RgbNear(rgb(0.5 * 200 * kDrawablesLighting + 0.5 * 0x20, 0.5 * 100 * kDrawablesLighting + 0.5 * 0x40,
                            0.5 * 40 * kDrawablesLighting + 0.5 * 0x60),
                        4));
    frame_with_layers(model(QuadModelFile::kAdditive), {1});
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(200 * kDrawablesLighting + 0x20, 100 * kDrawablesLighting + 0x40,
                                           40 * kDrawablesLighting + 0x60),
                                       4));
}

TEST_F(GlSceneDrawables, ATexturedColouredSpriteCoversItsScreenRectangle)
{
    GeneralImageParser image("rock", &locator_);
    SimpleTexture texture;
    texture.image = &image;
    make_device();
    Sprite sprite;
    sprite.set_texture(&texture);
    sprite.set_color(1.0f, 0.5f, 1.0f, 1.0f);
    sprite.position_x = 0.25f;  // x from -0.25 to 0.75, y from -2/3 to 2/3
    frame(kDrawablesBackground, [&] { sprite.render(*device_); });

    // The texel (200, 100, 40) times the colour (255, 127, 255).
    const D3DCOLOR tinted = rgb(200, 100 * 127 / 255.0, 40);
    for (const auto& [x, y] : {std::pair{26, 13}, {54, 51}, {40, 32}, {26, 51}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(tinted, 4)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{21, 32}, {58, 32}, {40, 8}, {40, 56}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(kDrawablesBackground, 2)) << x << ", " << y;
    }
}

TEST_F(GlSceneDrawables, ASnowSystemDrawsItsTexturedParticlesInTheirKeyColour)
{
    GeneralImageParser image("rock", &locator_);
    SimpleTexture texture;
    texture.image = &image;
    VertexAnimationData keys;
    keys.keys.resize(1);
    keys.keys[0].red = 1;
    keys.keys[0].green = 0.5f;
    keys.keys[0].blue = 0.25f;
    keys.keys[0].alpha = 1;
    keys.keys[0].size = 1;
    // Every particle stays where it was born, four units ahead: a square of
    // half edge 1, a quarter of the half width across.
    SnowParticleSystem snow;
    snow.texture = &texture;
    snow.vertex_animation = &keys;
    snow.set_pool_size(16);
    snow.lifetime = 10;
    snow.birth_rate = 8;
    snow.width = 0;
    snow.depth = 0;
    snow.speed = 0;
    snow.set_position({0, 0, -4});
    snow.update_world_transform();
    ClockReading reading{0, 0};
    ApplicationClock::install(&reading);
    snow.step();  // at the system's start time: takes the emitter's place
    reading.seconds = 1;
    snow.step();
    ASSERT_EQ(snow.live_count(), 8u);
    make_device();
    frame(kDrawablesBackground, [&] { snow.render(*device_); });
    ApplicationClock::install(nullptr);

    // The texel (200, 100, 40) times the key's colour (255, 128, 64).
    const D3DCOLOR tinted = rgb(200, 100 * 128 / 255.0, 40 * 64 / 255.0);
    for (const auto& [x, y] : {std::pair{32, 32}, {26, 24}, {38, 40}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(tinted, 4)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{20, 32}, {44, 32}, {32, 18}, {32, 46}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(kDrawablesBackground, 2)) << x << ", " << y;
    }
}

}  // namespace
}  // namespace qrn::testing
