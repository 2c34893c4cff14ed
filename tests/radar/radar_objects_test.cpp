#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "engine/scene/engine_context.h"
#include "tests/radar/radar_support.h"
#include "tests/render/recording_device.h"

namespace {

using radar_test::RadarWorld;
using radar_test::state;

constexpr float kPi = std::numbers::pi_v<float>;

// A radar world with one entry that owns the objects a test attaches.
struct OneEntry {
    RadarWorld w;
    int owner = 0;

    OneEntry() { w.radar.add_entry(&owner); }
    void attach(RadarObject& object) { w.radar.attach(&owner, &object); }
    void place(const qrn::Vector3& position) { w.radar.set_entry_position(&owner, position); }
    void frame(double seconds)
    {
        w.advance(seconds);
        w.radar.draw();
    }
};

enum class Start { none, fade_in_half_second, fade_in_at_once, fade_out_at_once_from_full, opacity_three_tenths };

struct FadeCase {
    const char* name;
    Start start;
    std::vector<std::pair<double, float>> steps;  // clock advance, then the opacity after the draw
};

class RadarFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(RadarFade, OpacityFollowsTheInterfaceClock)
{
    const FadeCase& c = GetParam();
    OneEntry e;
    BlipRadarObject blip;  // fades in over 1 s from 0 when made
    e.attach(blip);
    if (c.start == Start::fade_out_at_once_from_full) e.frame(2.0);
    switch (c.start) {
        case Start::fade_in_half_second:
            blip.fade_in(0.5f);
            break;
        case Start::fade_in_at_once:
            blip.fade_in(0.0f);
            break;
        case Start::fade_out_at_once_from_full:
            blip.fade_out(0.0f);
            break;
        case Start::opacity_three_tenths:
            blip.set_opacity(0.3f);
            break;
        case Start::none:
            break;
    }
    for (const auto& [advance, expected] : c.steps) {
        e.frame(advance);
        EXPECT_FALSE(std::isnan(blip.opacity())) << "at +" << advance;
        EXPECT_NEAR(blip.opacity(), expected, 1e-4f) << "at +" << advance;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadarFade,
    ::testing::Values(
        FadeCase{"made_fades_in_over_one_second", Start::none, {{0.5, 0.5f}, {0.5, 1.0f}, {3.0, 1.0f}}},
        FadeCase{"fade_in_half_a_second", Start::fade_in_half_second, {{0.25, 0.5f}, {0.25, 1.0f}, {1.0, 1.0f}}},
        // Zero length, stepped at the very reading it started: the target, no 0/0.
        FadeCase{"zero_length_fade_in_same_reading", Start::fade_in_at_once, {{0.0, 1.0f}, {0.1, 1.0f}}},
        FadeCase{"zero_length_fade_out_same_reading", Start::fade_out_at_once_from_full, {{0.0, 0.0f}}},
        FadeCase{"set_opacity_at_the_next_update", Start::opacity_three_tenths, {{0.0, 0.3f}, {1.0, 0.3f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RadarDocking, ATextFloatsAboveItsObjectWithinRangeAndDocksAgainOnlyBeyondIt)
{
    OneEntry e;
    InfoTextRadarObject text;
    text.set_text("Bob");
    e.attach(text);
    auto position = [&] { return RadarVec2{text.text().position[0], text.text().position[1]}; };
    auto phase = [&] { return state(text).docking.phase(); };
    using Phase = RadarDocking::Phase;

    e.place({0, 0, -0.95f * 25000});  // on screen, but beyond 90 % of the range
    e.frame(0.0);
    EXPECT_EQ(phase(), Phase::docked);
    const RadarVec2 docked = position();
    EXPECT_NEAR(docked.x, -0.995f, 1e-5f);

    e.place({0, 0, -0.85f * 25000});
    e.frame(0.0);  // placed by the state of the frame before, then the move starts
    EXPECT_EQ(phase(), Phase::to_floating);
    e.frame(0.25);
    e.frame(0.0);  // placed half way
    const RadarVec2 half = position();
    e.frame(0.25);
    EXPECT_EQ(phase(), Phase::floating);
    e.frame(0.0);
    const RadarVec2 above = position();
    EXPECT_NEAR(half.x, (docked.x + above.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(half.y, (docked.y + above.y) * 0.5f, 1e-5f);
    // Above the object's projection: centred (x - width / 2), and higher on the
    // screen (y down) than the object itself.
    // Its row of the stack (the text's height plus the gap) above the projection
    // of a point 200 units over the object, whose y is scaled into the text frame.
    float projected[2];
    e.w.camera.world_to_screen({0, 200, -0.85f * 25000}, projected);
    EXPECT_NEAR(above.x, projected[0] - 0.5f * 3 * 0.03f, 1e-5f);
    EXPECT_NEAR(above.y, projected[1] * 0.75f - 0.03375f, 1e-5f);
    EXPECT_LT(above.y, 0.0f);

    e.place({0, 0, -0.95f * 25000});  // the hysteresis: still floating
    e.frame(1.0);
    EXPECT_EQ(phase(), Phase::floating);
    e.place({0, 0, -25000});
    e.frame(0.0);
    EXPECT_EQ(phase(), Phase::to_docked);
    e.frame(0.5);
    EXPECT_EQ(phase(), Phase::docked);
    e.frame(0.0);
    EXPECT_NEAR(position().x, docked.x, 1e-5f);
    EXPECT_NEAR(position().y, docked.y, 1e-5f);
}

TEST(RadarDocking, AnObjectBehindTheCameraIsNotDrawnWhileFloating)
{
    OneEntry e;
    InfoTextRadarObject text;
    text.set_text("Bob");
    e.attach(text);
    e.place({0, 0, -1000});
    for (int i = 0; i < 4; ++i) e.frame(0.25);
    ASSERT_EQ(state(text).docking.phase(), RadarDocking::Phase::floating);
    qrn::testing::RecordingDevice device;
    e.w.radar.render(device);
    EXPECT_EQ(device.batches.size(), 1u);

    e.place({0, 0, 1000});  // behind: in range, but off screen
    e.frame(0.1);
    device.batches.clear();
    e.w.radar.render(device);
    EXPECT_TRUE(device.batches.empty());
}

struct HealthCase {
    const char* name;
    float health;
    float fill_fraction;
};

class RadarHealthBar : public ::testing::TestWithParam<HealthCase> {};

TEST_P(RadarHealthBar, FillsItsShareOverABlackFrame)
{
    const HealthCase& c = GetParam();
    OneEntry e;
    e.w.context.aspect_width = 1.25f;
    HealthBarRadarObject bar;
    bar.set_health(c.health);
    e.attach(bar);
    e.w.radar.set_entry_color(&e.owner, {1.0f, 0.5f, 0.0f, 0.5f});
    e.place({0, 0, -50000});  // docked
    e.frame(2.0);
    qrn::Sprite& frame = state(bar).sprite;
    qrn::Sprite& fill = state(bar).fill;
    EXPECT_NEAR(frame.size_x, 0.05f / 1.25f, 1e-6f);
    EXPECT_NEAR(fill.size_x, frame.size_x * c.fill_fraction, 1e-6f);
    EXPECT_EQ(frame.size_y, 0.05f);
    EXPECT_EQ(frame.square().colour, (std::array<float, 4>{0, 0, 0, 0.5f}));
    EXPECT_EQ(fill.square().colour, (std::array<float, 4>{0.5f, 0.25f, 0.0f, 0.5f}));
    // Both anchored at the left edge, at the same place.
    EXPECT_EQ(fill.pivot_x, -1.0f);
    EXPECT_EQ(fill.position_x, frame.position_x);
    qrn::testing::RecordingDevice device;
    e.w.radar.render(device);
    ASSERT_EQ(device.batches.size(), 2u);
    EXPECT_EQ(device.batches[0].item, &frame.batch()) << "the frame first, the fill over it";
}

INSTANTIATE_TEST_SUITE_P(Table, RadarHealthBar,
                         ::testing::Values(HealthCase{"over_full", 1.5f, 1.0f}, HealthCase{"below_empty", -1.0f, 0.0f},
                                           HealthCase{"not_a_number", std::nanf(""), 0.0f},
                                           HealthCase{"a_quarter", 0.25f, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DistanceCase {
    float distance;
    const char* text;
};

class RadarDistanceText : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(RadarDistanceText, ShowsKilometres)
{
    OneEntry e;
    DistanceMesureRadarObject distance;
    e.attach(distance);
    e.place({0, 0, -GetParam().distance});
    e.frame(0.1);
    EXPECT_EQ(distance.text().text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, RadarDistanceText,
                         ::testing::Values(DistanceCase{12345.678f, "0.12KM"}, DistanceCase{100000.0f, "1.00KM"},
                                           DistanceCase{0.0f, "0.00KM"}));

struct ArrowCase {
    const char* name;
    qrn::Vector3 world;
    float angle;
    RadarVec2 position;  // the sprite's, aspect 1, cinema off
};

class RadarArrow : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(RadarArrow, PointsAtItsObjectFromTheRim)
{
    const ArrowCase& c = GetParam();
    OneEntry e;
    ArrowRadarObject arrow;
    e.attach(arrow);
    e.place(c.world);
    e.frame(0.1);
    EXPECT_NEAR(arrow.angle(), c.angle, 1e-5f);
    qrn::Sprite& sprite = state(arrow).sprite;
    EXPECT_NEAR(sprite.position_x, c.position.x, 1e-5f);
    EXPECT_NEAR(sprite.position_y, c.position.y, 1e-5f);
    EXPECT_EQ(sprite.square().colour[3], 1.0f) << "an arrow shows at full alpha at once";
    EXPECT_FALSE(arrow.is_docked()) << "an arrow takes no column";
}

// The disc's centre in the sprite frame is (-0.765, 0.52125); its radius 0.19.
INSTANTIATE_TEST_SUITE_P(
    Table, RadarArrow,
    ::testing::Values(ArrowCase{"ahead_along_the_third_axis", {0, 0, -90000}, 0.0f, {-0.765f, 0.71125f}},
                      ArrowCase{"straight_behind", {0, 0, 90000}, kPi, {-0.765f, 0.33125f}},
                      ArrowCase{"to_the_side", {90000, 0, 0}, 1.5f * kPi, {-0.575f, 0.52125f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RadarArrowFloating, TheArrowFloatsAboveItsObjectPointingDown)
{
    OneEntry e;
    ArrowRadarObject arrow;
    e.attach(arrow);
    e.place({0, 0, -1000});
    for (int i = 0; i < 4; ++i) e.frame(0.25);
    ASSERT_TRUE(arrow.is_floating());
    EXPECT_NEAR(arrow.angle(), kPi, 1e-5f);
}

// The default textures are counted uses of the map's texture manager, dropped
// before the manager goes.
class RadarDefaults : public ::testing::Test {
protected:
    RadarDefaults() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.path());
        folder_.write("marker.tga", "image");
        folder_.write("arrow.tga", "image");
    }
    ~RadarDefaults() override { std::filesystem::current_path(previous_); }

    std::filesystem::path previous_;
    corvane_test::TempFolder folder_;
    OneEntry e;
    qrn::testing::RecordingDevice device_;
};

TEST_F(RadarDefaults, ObjectsMadeAfterTheTexturesWereDroppedHaveNone)
{
    auto textures = std::make_unique<TextureManager>(device_);
    qrn::Texture* marker = textures->load_texture("", "marker", false, false, true);
    qrn::Texture* arrow_texture = textures->load_texture("", "arrow", false, false, true);
    radar_object_defaults().set_blip_texture(textures.get(), marker);
    radar_object_defaults().set_arrow_texture(textures.get(), arrow_texture);
    {
        BlipRadarObject blip;
        ArrowRadarObject arrow;
        EXPECT_EQ(state(blip).sprite.texture(), marker);
        EXPECT_EQ(state(arrow).sprite.texture(), arrow_texture);
    }

    // The defaults held the only uses: dropping them frees both textures.
    Radar::drop_default_textures();
    EXPECT_EQ(std::count(device_.heard.begin(), device_.heard.end(),
                         qrn::testing::RecordingDevice::line("texture_destroyed", marker)),
              1);
    textures.reset();

    BlipRadarObject blip;
    ArrowRadarObject arrow;
    EXPECT_EQ(state(blip).sprite.texture(), nullptr);
    EXPECT_EQ(state(arrow).sprite.texture(), nullptr);
    e.attach(blip);
    e.frame(2.0);
    qrn::testing::RecordingDevice device;
    e.w.radar.render(device);
    ASSERT_EQ(device.batches.size(), 1u) << "drawn untextured";
    EXPECT_EQ(state(blip).sprite.shader_parameters().diffuse_map(), nullptr);

    // A default set later is used from then on.
    TextureManager next(device_);
    qrn::Texture* again = next.load_texture("", "marker", false, false, true);
    radar_object_defaults().set_blip_texture(&next, again);
    BlipRadarObject later;
    EXPECT_EQ(state(later).sprite.texture(), again);
    Radar::drop_default_textures();
}

TEST(RadarObjectDefaultsTest, SizesAndTheFontAreReadWhenAnObjectIsMade)
{
    RadarWorld w;
    text_test::FixedFont other;
    radar_object_defaults().blip_size[0] = 0.1f;
    radar_object_defaults().text_size = 0.05f;
    radar_object_defaults().font = &other;
    BlipRadarObject blip;
    InfoTextRadarObject text;
    radar_object_defaults().blip_size[0] = 0.2f;  // objects that exist keep theirs
    EXPECT_EQ(state(blip).size.x, 0.1f);
    EXPECT_EQ(text.text().font, &other);
    EXPECT_EQ(state(text).text_size.x, 0.05f);

    text.set_font(nullptr);  // a text without a font draws nothing
    int owner = 0;
    w.radar.add_entry(&owner);
    w.radar.attach(&owner, &text);
    w.radar.set_entry_position(&owner, {0, 0, -50000});
    w.advance(2.0);
    w.radar.draw();
    qrn::testing::RecordingDevice device;
    w.radar.render(device);
    EXPECT_TRUE(device.batches.empty());
}

}  // namespace
