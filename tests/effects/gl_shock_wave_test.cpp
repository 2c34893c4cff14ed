// A shock-wave ring drawn through the real back end: one wave on flat ground
// at half its life, seen from straight above, with the ring texture loaded by
// the texture manager from the working folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Source/InGame/Object/effects/ChockWave.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "ring_support.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using d3d8::D3DCOLOR;
using qrn::testing::RgbNear;

constexpr D3DCOLOR kBackground = 0xFF000000;

// An uncompressed 32-bit Targa of one colour (blue, green, red, alpha bytes).
std::string solid_targa(int size, std::uint32_t argb)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>(size);
    file[14] = static_cast<char>(size);
    file[16] = 32;
    file[17] = 8;
    for (int i = 0; i < size * size; ++i) {
        for (int shift : {0, 8, 16, 24}) file.push_back(static_cast<char>((argb >> shift) & 0xFF));
    }
    return file;
}

class GlShockWave : public qrn::testing::GlDrawTest {
protected:
    GlShockWave() : previous_(std::filesystem::current_path())
    {
        folder_.write("data/effects/weapon_ground/hit_force.tga", solid_targa(4, 0xFFC08040));
    }
    ~GlShockWave() override { std::filesystem::current_path(previous_); }

    void SetUp() override
    {
        make_device();
        // The ring texture is found relative to the working folder.
        std::filesystem::current_path(folder_.path());
        // Straight down from 2000 above the origin, world -z up on the screen.
        camera_.field_of_view = 1.5707964f;
        camera_.far_distance = 10000.0f;
        camera_.set_position({0.0f, 2000.0f, 0.0f});
        camera_.look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        camera_.set_position({0.0f, 2000.0f, 0.0f});
        camera_.update_transforms();
        environment_.camera = &camera_;
    }

    bool lit(std::uint32_t x, std::uint32_t y) const
    {
        const D3DCOLOR c = pixel(x, y);
        return qrn::testing::red_of(c) > 24 || qrn::testing::green_of(c) > 24 || qrn::testing::blue_of(c) > 24;
    }

    std::filesystem::path previous_;
    corvane_test::TempFolder folder_;
    qrn::RenderingEnvironment environment_;
    qrn::Camera camera_;
};

TEST_F(GlShockWave, ARingAtHalfItsLifeShowsAtItsRadiusAndLeavesTheCentreEmpty)
{
    ring_test::RingWorld ring_world(context_);
    TextureManager textures(*device_);
    ring_world.install(textures);
    ring_world.set_time(10.0f);
    ChockWave rings(&ring_world.world);
    rings.add_wave({0.0f, 0.0f, 0.0f}, 2000.0f, 1.0f);
    ring_world.set_time(10.5f);

    frame(kBackground, [&] {
        rings.expire_waves();
        rings.render(*device_);
    });

    std::string picture;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) picture += lit(x, y) ? '#' : '.';
        picture += '\n';
    }
    SCOPED_TRACE("\n" + picture);
    // Radius 1000 seen from 2000 (ground) and 1750 (the raised ring): about 16
    // to 20 pixels right of the centre, 21 to 27 below it (the screen is 4:3).
    int right = 0, below = 0;
    for (std::uint32_t x = 46; x <= 54; ++x)
        for (std::uint32_t y = 30; y <= 36; ++y) right += lit(x, y);
    for (std::uint32_t x = 29; x <= 37; ++x)
        for (std::uint32_t y = 52; y <= 60; ++y) below += lit(x, y);
    EXPECT_GT(right, 0);
    EXPECT_GT(below, 0);
    // Nothing within 10 pixels of the centre, nor in the far corners.
    for (std::uint32_t x = 22; x <= 42; ++x)
        for (std::uint32_t y = 22; y <= 42; ++y) EXPECT_FALSE(lit(x, y)) << x << ", " << y;
    EXPECT_THAT(pixel(1, 1), RgbNear(kBackground, 0));
    EXPECT_THAT(pixel(62, 1), RgbNear(kBackground, 0));
    // The texture, half faded over the black background.
    D3DCOLOR brightest = kBackground;
    for (std::uint32_t x = 46; x <= 54; ++x)
        for (std::uint32_t y = 30; y <= 36; ++y)
            if (qrn::testing::red_of(pixel(x, y)) > qrn::testing::red_of(brightest)) brightest = pixel(x, y);
    EXPECT_THAT(brightest, RgbNear(qrn::testing::rgb(0xC0 * 0.5, 0x80 * 0.5, 0x40 * 0.5), 6));
}

}  // namespace
