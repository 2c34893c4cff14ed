// Halos drawn through the real back end: the shared square turned to face the
// camera, textured, added onto the scene without writing depth.

#include <gtest/gtest.h>

#include <utility>

#include "engine/io/archive.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/halo.h"
#include "engine/scene/rendering_environment.h"
#include "gl_draw_fixture.h"
#include "tests/support/memory_data_store.h"

namespace qrn::testing {
namespace {

constexpr D3DCOLOR kHaloBackground = 0xFF000000;

class GlHalo : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", "Halo\r\n{\r\n    Method { shader SelfIllumination d3dff_transform }\r\n}\r\n");
        context_.render_methods().parse(methods);
        make_device();
        // A quarter-turn view; the 64 x 64 screen shows x / -z from -1 to 1 and
        // y / -z from -0.75 to 0.75.
        camera_.field_of_view = 1.5707964f;
        camera_.update_transforms();
        environment_.camera = &camera_;
    }

    // A halo of half edge 50 at 100 units straight ahead: on screen x from 16
    // to 48 and y from 32 - 64 / 3 to 32 + 64 / 3.
    void place(Halo& halo, Texture& texture)
    {
        halo.set_position({0, 0, -100});
        halo.size = 50.0f;
        halo.texture = &texture;
        halo.update_transforms();
    }

    RenderingEnvironment environment_;
    Camera camera_;
};

TEST_F(GlHalo, TexturedHaloCoversItsSquareWithTheTextureUpright)
{
    // Top row red, green; bottom row blue, white.
    MemoryImage image(PF_A8R8G8B8, 2, 2, {MemoryImage::pixels({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF})});
    SimpleTexture texture;
    texture.image = &image;
    Halo halo;
    place(halo, texture);
    ASSERT_NE(halo.batch().method, nullptr);

    frame(kHaloBackground, [&] { halo.render(*device_); });
    EXPECT_EQ(halo.batch().method, context_.render_methods().find_method("Halo"));
    EXPECT_THAT(pixel(24, 21), RgbNear(0xFFFF0000, 12));
    EXPECT_THAT(pixel(40, 21), RgbNear(0xFF00FF00, 12));
    EXPECT_THAT(pixel(24, 43), RgbNear(0xFF0000FF, 12));
    EXPECT_THAT(pixel(40, 43), RgbNear(0xFFFFFFFF, 12));
    // Outside the square only the background.
    for (const auto& [x, y] : {std::pair{12u, 32u}, {52u, 32u}, {32u, 7u}, {32u, 57u}, {2u, 2u}, {61u, 61u}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(kHaloBackground, 0)) << x << ", " << y;
    }
}

TEST_F(GlHalo, AHaloBehindANearerOneStillAddsOnBecauseHalosWriteNoDepth)
{
    MemoryImage image = MemoryImage::solid(2, 2, 0xFF403020);
    SimpleTexture texture;
    texture.image = &image;
    Halo first, second;
    place(first, texture);
    // Twice as far and twice as large: the same square on screen.
    place(second, texture);
    second.set_position({0, 0, -200});
    second.size = 100.0f;
    second.update_transforms();

    frame(0xFF101010, [&] {
        first.render(*device_);
        second.render(*device_);
    });
    EXPECT_THAT(pixel(32, 32), RgbNear(rgb(0x90, 0x70, 0x50), 3));
    EXPECT_THAT(pixel(8, 32), RgbNear(0xFF101010, 0));
}

}  // namespace
}  // namespace qrn::testing
