// The terrain drawn through the real back end with the sample render methods: a
// hill on a flat plane seen from a fixed camera.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "Source/Landscape/Landscape.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/landscape/game_context.h"
#include "tests/landscape/terrain_images.h"
#include "tests/support/memory_data_store.h"

namespace {

using landscape_test::BlockImages;
using qrn::testing::RgbNear;

constexpr d3d8::D3DCOLOR kSky = 0xFF2040C0;

// An 80 x 80 map at height 128 (world 0) with a hill of height 200 (world 1800)
// round sample (40, 40), world (10000, -10000); light (200, 200, 200), blend 0.
BlockImages hill_map()
{
    BlockImages map(80, 80);
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 80; ++c) {
            const double d = std::hypot(c - 40.0, r - 40.0);
            map.heights[map.at(c, r)] = static_cast<std::uint8_t>(d < 8.0 ? 128 + 72 * (1.0 - d / 8.0) : 128);
        }
    std::fill(map.light.begin(), map.light.end(), 200);
    return map;
}

class GlLandscape : public qrn::testing::GlDrawTest {
protected:
    void SetUp() override
    {
        std::ifstream file(CORVANE_RENDER_METHODS);
        ASSERT_TRUE(file) << CORVANE_RENDER_METHODS;
        std::stringstream text;
        text << file.rdbuf();
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", text.str());
        context_.render_methods().parse(methods);
        // The device reads the vertex-program fragments from the working folder.
        std::ifstream fragments(CORVANE_FRAGMENTS, std::ios::binary);
        std::stringstream fragment_bytes;
        fragment_bytes << fragments.rdbuf();
        folder_.write("data/d3d/fragments.nvo", fragment_bytes.str());
        make_device();

        landscape_test::write_map(folder_, "hill", hill_map());
        // Both landscape maps plain white: the vertex light alone colours the ground.
        const std::vector<std::uint8_t> white(4 * 4 * 3, 255);
        folder_.write("data/maps/hill/texture1.tga", landscape_test::targa(4, 4, 3, white));
        folder_.write("data/maps/hill/texture2.tga", landscape_test::targa(4, 4, 3, white));
        DataFileIndex index;
        landscape_.load("hill");

        // 600 units above the plane at z = -1000, looking along -z: the horizon is
        // row 32, the hill's top rises above it in the middle columns.
        camera_.field_of_view = 1.5707964f;
        camera_.far_distance = 60000.0f;
        camera_.set_position({10000.0f, 600.0f, -1000.0f});
        camera_.update_transforms();
        environment_.camera = &camera_;
        landscape_.update_window(10000.0f, 600.0f, -1000.0f);
    }

    void draw() { frame(kSky, [&] { landscape_.render(*device_); }); }
    std::vector<d3d8::D3DCOLOR> flat_ground() const
    {
        std::vector<d3d8::D3DCOLOR> probes;
        for (std::uint32_t y : {44u, 50u, 58u})
            for (std::uint32_t x = 0; x < kSize; ++x) probes.push_back(pixel(x, y));
        return probes;
    }

    landscape_test::GameContext game_;
    landscape_test::TerrainFolder folder_;
    qrn::FileArchiveLocator locator_;
    Landscape landscape_{locator_, nullptr};
    qrn::RenderingEnvironment environment_;
    qrn::Camera camera_;
};

TEST_F(GlLandscape, HillIsLitSkyIsClearAndFlatGroundIsTheSameAtEveryLevelOfDetail)
{
    draw();
    // The hill's top above the horizon is ground, the sky beside and above it clear.
    EXPECT_THAT(pixel(32, 29), RgbNear(qrn::testing::rgb(200, 200, 200), 40));
    for (const auto& [x, y] : {std::pair{32u, 4u}, {2u, 20u}, {61u, 20u}, {32u, 15u}})
        EXPECT_THAT(pixel(x, y), RgbNear(kSky, 2)) << x << ", " << y;
    // No crack lets the sky through the ground.
    const std::vector<d3d8::D3DCOLOR> mixed = flat_ground();
    for (std::size_t k = 0; k < mixed.size(); ++k)
        EXPECT_THAT(mixed[k], RgbNear(qrn::testing::rgb(200, 200, 200), 40)) << "probe " << k;

    // A setting far beyond full detail takes level 1 everywhere; one just below the
    // point where the detail formula turns takes level 5.
    game_.context.landscape = 10000.0f;
    draw();
    const std::vector<d3d8::D3DCOLOR> coarse = flat_ground();
    game_.context.landscape = 117.3f;
    draw();
    const std::vector<d3d8::D3DCOLOR> fine = flat_ground();
    for (std::size_t k = 0; k < mixed.size(); ++k) {
        EXPECT_THAT(coarse[k], RgbNear(fine[k], 2)) << "probe " << k;
        EXPECT_THAT(coarse[k], RgbNear(mixed[k], 2)) << "probe " << k;
    }
}

}  // namespace
