// A halo effect drawn through the real back end: the effect manager reads the
// definition, loads the halo image with the real texture manager from the
// working folder, and draws its batch on a hidden 64 x 64 window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/io/archive.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

using d3d8::D3DCOLOR;
using qrn::testing::RgbNear;

constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr std::uint32_t kGlow = 0x408060;

class GlHaloEffect : public qrn::testing::GlDrawTest {
protected:
    GlHaloEffect() : previous_(std::filesystem::current_path())
    {
        folder_.write("data/effects/textures/glow.tga", qrn::testing::tga_file(2, 2, {kGlow, kGlow, kGlow, kGlow}));
    }
    ~GlHaloEffect() override
    {
        qrn::ApplicationClock::install(nullptr);
        std::filesystem::current_path(previous_);
    }

    void SetUp() override
    {
        qrn::Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", "Halo\r\n{\r\n    Method { shader SelfIllumination d3dff_transform }\r\n}\r\n");
        context_.render_methods().parse(methods);
        make_device();
        std::filesystem::current_path(folder_.path());
        // A quarter-turn view down -z from the origin.
        camera_.field_of_view = 1.5707964f;
        camera_.update_transforms();
        environment_.camera = &camera_;
        qrn::ApplicationClock::install(&clock_);
    }

    std::filesystem::path previous_;
    corvane_test::TempFolder folder_;
    qrn::RenderingEnvironment environment_;
    qrn::Camera camera_;
    qrn::ClockReading clock_;
};

TEST_F(GlHaloEffect, AnAdditiveHaloShowsItsImageColourAtTheCentreOverTheClearColour)
{
    GameWorld world;
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
    TextureManager textures(*device_);
    fake(*world.playfield().object_manager()).texture_manager = &textures;

    EffectManager effects(&world);
    qrn::Archive file = corvane_test::fixed_archive(
        "game_effects.xml", R"(<effects><effect name="glow"><halo image="glow" blend="add" size="30"/></effect></effects>)");
    effects.load(file, false);
    const EffectTransform ahead{{0.0f, 0.0f, -100.0f}, {}, {0.0f, 1.0f, 0.0f}};
    ASSERT_TRUE(effects.spawn_effect(effects.find_effect("glow"), &ahead, 0.0f));

    frame(kBackground, [&] {
        effects.update();
        effects.render(*device_);
    });
    EXPECT_THAT(pixel(32, 32), RgbNear(0xFF000000u | kGlow, 3));
    EXPECT_THAT(pixel(1, 1), RgbNear(kBackground, 0));
    EXPECT_THAT(pixel(62, 62), RgbNear(kBackground, 0));
}

}  // namespace
