// The built map "sandpit" on screen: its terrain drawn through the real back
// end from the map camera (its place and its aim at cam_target, read from the
// level model), over a cleared background, without and with the map's fog.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <memory>
#include <string>

#include "Source/GameWorld/FogFile.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/file_archive_locator.h"
#include "engine/persist/object_database.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/landscape/game_context.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace {

using qrn::testing::RgbNear;

constexpr d3d8::D3DCOLOR kClear = 0xFF2040C0;
const std::string kGameData = CORVANE_GAMEDATA_DIR;

class SandpitView : public qrn::testing::GlDrawTest {
protected:
    SandpitView() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(kGameData); }
    ~SandpitView() override { std::filesystem::current_path(previous_); }

    void SetUp() override
    {
        qrn::Archive methods = qrn::tools::reading_archive(
            "render_methods.txt", qrn::tools::read_file("data/d3d/render_methods.txt"));
        context_.render_methods().parse(methods);
        make_device();
        index_ = std::make_unique<DataFileIndex>("data");
        landscape_.load("sandpit");

        // The level model is authored z up: world (x, height, z) = (x, z, -y).
        qrn::Archive file =
            qrn::tools::reading_archive("sandpit.quorin", qrn::tools::read_file("data/maps/sandpit/sandpit.quorin"));
        level_.load_content(file);
        const auto* map_camera = dynamic_cast<const qrn::Camera*>(find("intro_cam"));
        const auto* target = dynamic_cast<const qrn::Object3D*>(find("cam_target"));
        ASSERT_NE(map_camera, nullptr);
        ASSERT_NE(target, nullptr);
        const auto world = [](const qrn::Vector3& p) { return qrn::Vector3{p.x, p.z, -p.y}; };
        eye_ = world(map_camera->position());
        aim_ = world(target->position());
        camera_.field_of_view = map_camera->field_of_view;
        camera_.near_distance = map_camera->near_distance;
        camera_.far_distance = map_camera->far_distance;
        camera_.set_position(eye_);
        camera_.look_at(aim_, {0.0f, 1.0f, 0.0f});
        camera_.update_transforms();
        environment_.camera = &camera_;
        landscape_.update_window(eye_.x, eye_.y, eye_.z);
    }
    void TearDown() override
    {
        environment_.camera = nullptr;
        GlDrawTest::TearDown();
    }

    const qrn::PersistentObject* find(const std::string& name) const
    {
        for (const auto& object : level_.objects())
            if (object->name() == name) return object.get();
        return nullptr;
    }
    // The pixel on which the camera shows world point p (far off the picture: kSize).
    std::pair<std::uint32_t, std::uint32_t> on_screen(const qrn::Vector3& p) const
    {
        const qrn::Matrix& m = camera_.world_matrix();
        const qrn::Vector3 d = p - m.translation();
        const auto dot = [](const qrn::Vector3& a, const qrn::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        const float depth = -dot(d, m.row(2));
        const float scale = 1.0f / (depth * std::tan(camera_.field_of_view / 2.0f));
        const float sx = dot(d, m.row(0)) * scale, sy = dot(d, m.row(1)) * scale;
        if (depth <= 0.0f || std::abs(sx) >= 1.0f || std::abs(sy) >= 1.0f) return {kSize, kSize};
        return {static_cast<std::uint32_t>((sx + 1.0f) / 2.0f * kSize),
                static_cast<std::uint32_t>((1.0f - sy) / 2.0f * kSize)};
    }
    // The first row from the top in column x that is not the clear colour; kSize when none.
    std::uint32_t skyline(std::uint32_t x) const
    {
        for (std::uint32_t y = 0; y < kSize; ++y)
            if (!testing::Value(pixel(x, y), RgbNear(kClear, 4))) return y;
        return kSize;
    }

    // How far a pixel is from a colour: the largest channel difference.
    static int difference(d3d8::D3DCOLOR pixel, std::uint32_t colour)
    {
        return std::max({std::abs(int(qrn::testing::red_of(pixel)) - int(colour >> 16 & 0xFF)),
                         std::abs(int(qrn::testing::green_of(pixel)) - int(colour >> 8 & 0xFF)),
                         std::abs(int(qrn::testing::blue_of(pixel)) - int(colour & 0xFF))});
    }

    std::filesystem::path previous_;
    landscape_test::GameContext game_;
    std::unique_ptr<DataFileIndex> index_;
    qrn::FileArchiveLocator locator_;
    Landscape landscape_{locator_, nullptr};
    qrn::ObjectDatabase level_;
    qrn::RenderingEnvironment environment_;
    qrn::Camera camera_;
    qrn::Vector3 eye_;
    qrn::Vector3 aim_;
};

TEST_F(SandpitView, TheMapCameraSeesSkyAboveTheHorizonLitHillsAndGroundWithoutCracks)
{
    frame(kClear, [&] { landscape_.render(*device_); });
    std::string skylines;
    for (std::uint32_t x = 0; x < kSize; x += 4) skylines += std::to_string(skyline(x)) + " ";
    SCOPED_TRACE("skyline every fourth column: " + skylines);

    // Above the horizon only the cleared background.
    for (std::uint32_t x = 0; x < kSize; ++x) EXPECT_THAT(pixel(x, 2), RgbNear(kClear, 4)) << "column " << x;
    // Both hill tops (from the recipe: samples (30, 40) at 1300 and (100, 52)
    // at 900, one sample 250 units) are ground in the picture, and lit.
    for (const qrn::Vector3& top : {qrn::Vector3{30 * 250.0f, 1300.0f, -40 * 250.0f},
                                    qrn::Vector3{100 * 250.0f, 900.0f, -52 * 250.0f}}) {
        const auto [x, y] = on_screen(top);
        SCOPED_TRACE("hill top at pixel " + std::to_string(x) + ", " + std::to_string(y));
        ASSERT_LT(x, kSize);
        ASSERT_LT(y, kSize);
        const d3d8::D3DCOLOR ground = pixel(x, y + 1);
        EXPECT_FALSE(testing::Value(ground, RgbNear(kClear, 8)));
        EXPECT_GT(qrn::testing::red_of(ground) + qrn::testing::green_of(ground) + qrn::testing::blue_of(ground),
                  3 * 60);
    }
    // Rows across the flat play area in front of the camera show no background: no cracks.
    for (std::uint32_t y : {40u, 48u, 56u, 62u})
        for (std::uint32_t x = 0; x < kSize; ++x)
            EXPECT_FALSE(testing::Value(pixel(x, y), RgbNear(kClear, 8))) << x << ", " << y;
}

TEST_F(SandpitView, TheMapsFogTintsTheFarHillsAndBarelyTheNearGround)
{
    frame(kClear, [&] { landscape_.render(*device_); });
    const std::vector<d3d8::D3DCOLOR> clear_air = frame_;

    std::ifstream fog_file("data/maps/sandpit/sandpit_fog.txt");
    ASSERT_TRUE(fog_file.is_open());
    FogValues fog;
    read_fog_words(fog_file, fog, environment_);
    ASSERT_TRUE(environment_.fog_enabled);
    // The game blends the front and back values by the view direction; the
    // front ones (a blue grey, unlike the sand) show the tint best.
    ASSERT_GT(fog.front_density, 0.0f);
    environment_.fog_colour = fog.front_color;
    environment_.fog_density = fog.front_density;
    frame(kClear, [&] { landscape_.render(*device_); });
    const std::uint32_t colour = environment_.fog_colour;
    const auto before = [&](std::uint32_t x, std::uint32_t y) { return clear_air.at(y * kSize + x); };

    // The background stays the cleared colour: fog tints what is drawn.
    for (std::uint32_t x = 0; x < kSize; ++x) EXPECT_THAT(pixel(x, 2), RgbNear(kClear, 4)) << "column " << x;
    // The hill tops, 15000 and more units away, move well towards the fog colour.
    for (const qrn::Vector3& top : {qrn::Vector3{30 * 250.0f, 1300.0f, -40 * 250.0f},
                                    qrn::Vector3{100 * 250.0f, 900.0f, -52 * 250.0f}}) {
        const auto [x, y] = on_screen(top);
        ASSERT_LT(y + 1, kSize);
        const int was = difference(before(x, y + 1), colour), is = difference(pixel(x, y + 1), colour);
        EXPECT_LT(is, was * 3 / 4) << "hill top at pixel " << x << ", " << y + 1 << ": " << was << " -> " << is;
    }
    // The ground at the bottom of the picture, a few thousand units away, keeps
    // most of its own colour.
    for (std::uint32_t x = 8; x < kSize; x += 16) {
        const int was = difference(before(x, kSize - 2), colour), is = difference(pixel(x, kSize - 2), colour);
        EXPECT_GT(is, was * 3 / 4) << "near ground at column " << x << ": " << was << " -> " << is;
        EXPECT_FALSE(testing::Value(pixel(x, kSize - 2), RgbNear(kClear, 8))) << x;
    }
}

}  // namespace
