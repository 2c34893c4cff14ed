#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/radar/radar_support.h"
#include "tests/render/recording_device.h"

namespace {

using radar_test::RadarWorld;
using radar_test::state;

TEST(RadarLayout, TheTextPositionIsDerivedFromTheDefaultDisc)
{
    RadarWorld w;
    EXPECT_FLOAT_EQ(w.radar_state().text_position.x, -0.995f);
    EXPECT_FLOAT_EQ(w.radar_state().text_position.y, -0.29125f);
    // Later changes of the disc leave it where it is.
    w.radar.set_position(0.5f, 0.5f);
    w.radar.set_radius(0.3f);
    EXPECT_FLOAT_EQ(w.radar_state().text_position.x, -0.995f);
}

struct BlipCase {
    const char* name;
    float aspect;
    bool cinema;
    qrn::Vector3 world;  // the camera looks down -Z; the radar's first axis is +X
    float x;             // the blip sprite's x
    float alpha;         // its alpha once faded in
};

class RadarBlipLayout : public ::testing::TestWithParam<BlipCase> {};

TEST_P(RadarBlipLayout, SitsAtItsPlaceInTheDiscAndFadesTowardsTheRim)
{
    const BlipCase& c = GetParam();
    RadarWorld w;
    w.context.aspect_width = c.aspect;
    w.set_cinema(c.cinema);
    int owner = 0;
    BlipRadarObject blip;
    w.radar.add_entry(&owner);
    w.radar.attach(&owner, &blip);
    w.radar.set_entry_position(&owner, c.world);
    w.radar.set_entry_color(&owner, {0.25f, 0.5f, 0.75f, 0.1f});
    w.advance(2.0);  // past the blip's one-second fade in
    w.radar.draw();

    qrn::Sprite& sprite = state(blip).sprite;
    EXPECT_NEAR(sprite.position_x, c.x, 1e-5f);
    EXPECT_NEAR(sprite.square().colour[3], c.alpha, 1e-5f) << "the entry's own alpha is not used";
    EXPECT_EQ(sprite.square().colour[0], 0.25f);
    EXPECT_EQ(sprite.is_visible(), c.alpha != 0.0f);
    EXPECT_FALSE(std::isnan(sprite.position_y));
}

// With range 25000 and radius 0.19 at x -0.765: half the range is 0.095 to the right.
INSTANTIATE_TEST_SUITE_P(
    Table, RadarBlipLayout,
    ::testing::Values(BlipCase{"wide_screen", 1.6f, false, {12500, 0, 0}, -0.41875f, 1.0f},
                      BlipCase{"wide_screen_cinema", 1.6f, true, {12500, 0, 0}, -0.67f, 1.0f},
                      BlipCase{"at_the_range", 1.0f, false, {0, 0, -25000}, -0.765f, 0.0f},
                      BlipCase{"beyond_the_range", 1.0f, false, {0, 500, -40000}, -0.765f, 0.0f},
                      // r^2 = 2/3 radius^2 and just inside: full alpha.
                      BlipCase{"two_thirds_of_the_square", 1.0f, false, {0, 0, -25000.0f * 0.8164f}, -0.765f, 1.0f},
                      BlipCase{"at_the_viewpoint", 1.0f, false, {0, 0, 0}, -0.765f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Two entries: a hidden one whose info text is wide, a shown one far away with
// a health bar and a short info text. Both texts stay docked.
struct DockedPair {
    RadarWorld w;
    int hidden_key = 0;
    int shown_key = 0;
    InfoTextRadarObject hidden_text;
    InfoTextRadarObject shown_text;
    HealthBarRadarObject bar;

    DockedPair()
    {
        w.context.aspect_width = 1.6f;
        hidden_text.set_text("abcdef");  // 6 line units of 0.03: column width 0.19
        shown_text.set_text("ab");
        for (int* key : {&hidden_key, &shown_key}) {
            w.radar.add_entry(key);
            w.radar.set_entry_position(key, {0, 0, -50000});
        }
        w.radar.attach(&hidden_key, &hidden_text);
        w.radar.attach(&shown_key, &bar);
        w.radar.attach(&shown_key, &shown_text);
    }
};

TEST(RadarLayout, AnInvisibleEntryTakesNoRowAndDrawsNothingButWidensTheColumns)
{
    DockedPair p;
    p.w.radar.set_entry_visible(&p.hidden_key, false);
    p.w.advance(2.0);
    p.w.radar.draw();

    const float a = 1.6f;
    const float tx = -0.995f, ty = -0.29125f;
    // Columns: kind 3 (bar) 2 * 0.05 + 0.01; kind 4 (texts) widened to 0.19 by the hidden text.
    const auto& text = p.shown_text.text();
    EXPECT_NEAR(text.position[0], (0.11f + tx) / a, 1e-5f);
    // The row starts at the text position: the hidden entry takes none. Its
    // height is the bar's (0.1 + 0.00375); the text (0.03) is centred in it.
    EXPECT_NEAR(text.position[1], ty + (0.10375f - 0.03f) * 0.5f, 1e-5f);
    qrn::Sprite& frame = state(p.bar).sprite;
    EXPECT_NEAR(frame.position_x, tx / a, 1e-5f);
    EXPECT_NEAR(frame.position_y, -(ty + (0.10375f - 0.1f) * 0.5f), 1e-5f) << "the bar negates the text frame's y";

    qrn::testing::RecordingDevice device;
    p.w.radar.render(device);
    // The bar's frame and fill and the shown text: nothing of the hidden entry.
    ASSERT_EQ(device.batches.size(), 3u);
    EXPECT_EQ(device.batches[2].item, &p.shown_text.text().item());
    EXPECT_EQ(state(p.hidden_text).fade.opacity(), 0.0f) << "a hidden entry's objects are not updated";
}

TEST(RadarLayout, ShownEntriesTakeRowsInKeyOrderWithoutTheHiddenTextsWidth)
{
    DockedPair p;
    p.hidden_text.set_visible(false);  // an object's own flag: it widens nothing
    p.w.advance(2.0);
    p.w.radar.draw();
    const float a = 1.6f;
    EXPECT_NEAR(p.shown_text.text().position[0], (0.11f - 0.995f) / a, 1e-5f);

    // Shown again: the key that is lower takes the first row.
    p.hidden_text.set_visible(true);
    p.w.radar.draw();
    const bool hidden_first = &p.hidden_key < &p.shown_key;
    // Each object is centred in its row by half of what the row's tallest
    // (plus the gap of 0.00375) exceeds it: 0.001875 for both here.
    const float first_row = -0.29125f;
    const float text_row_height = 0.03375f, bar_row_height = 0.10375f;
    const float hidden_y = p.hidden_text.text().position[1];
    const float shown_bar_y = -state(p.bar).sprite.position_y;
    if (hidden_first) {
        EXPECT_NEAR(hidden_y, first_row + 0.001875f, 1e-5f);
        EXPECT_NEAR(shown_bar_y, first_row + text_row_height + 0.001875f, 1e-5f);
    } else {
        EXPECT_NEAR(shown_bar_y, first_row + 0.001875f, 1e-5f);
        EXPECT_NEAR(hidden_y, first_row + bar_row_height + 0.001875f, 1e-5f);
    }
}

TEST(RadarLayout, EntryOperationsOnAMissingKeyChangeNothingAndAddingTwiceKeepsTheFirst)
{
    RadarWorld w;
    int owner = 0, stranger = 0;
    BlipRadarObject blip;
    w.radar.set_entry_color(&owner, {1, 0, 0, 1});
    w.radar.attach(&owner, &blip);
    EXPECT_TRUE(w.radar_state().entries.empty());

    w.radar.add_entry(&owner);
    w.radar.set_entry_color(&owner, {0, 1, 0, 0.5f});
    w.radar.attach(&owner, &blip);
    w.radar.add_entry(&owner);
    w.radar.set_entry_color(&stranger, {1, 0, 0, 1});
    ASSERT_EQ(w.radar_state().entries.size(), 1u);
    const Radar::State::Entry& entry = *w.radar_state().entries.begin()->second;
    EXPECT_EQ(entry.objects, std::vector<RadarObject*>{&blip});
    EXPECT_EQ(entry.color.g, 1.0f);
    EXPECT_EQ(entry.color.a, 0.5f);

    w.radar.remove_entry(&owner);
    EXPECT_TRUE(w.radar_state().entries.empty());
    w.radar.draw();  // the blip is no longer reached
    EXPECT_EQ(blip.opacity(), 0.0f);
}

TEST(RadarLayout, AVerticalViewDirectionGivesZeroAxesAndNoNaN)
{
    RadarWorld w;
    w.radar.set_view_position({1, 2, 3});
    w.radar.set_view_direction({0, -5, 0});
    const qrn::Matrix& frame = w.radar_state().view_frame;
    EXPECT_EQ(frame.row(0), (qrn::Vector3{0, 0, 0}));
    EXPECT_EQ(frame.row(1), (qrn::Vector3{0, 1, 0}));
    EXPECT_EQ(frame.row(2), (qrn::Vector3{0, 0, 0}));
    EXPECT_EQ(frame.row(3), (qrn::Vector3{1, 2, 3})) << "the position stays";

    // A whole frame: its first row rebuilds the axes, its position is taken.
    qrn::Matrix view;
    view.set_row(0, {0, 0, 2});
    view.set_row(3, {7, 8, 9});
    w.radar.set_view(view);
    EXPECT_EQ(w.radar_state().view_frame.row(0), (qrn::Vector3{0, 0, 1}));
    EXPECT_EQ(w.radar_state().view_frame.row(2), (qrn::Vector3{1, 0, 0}));
    EXPECT_EQ(w.radar_state().view_frame.row(3), (qrn::Vector3{7, 8, 9}));
}

TEST(RadarLayout, AHiddenRadarLaysOutAndDrawsNothing)
{
    RadarWorld w;
    int owner = 0;
    BlipRadarObject blip;
    w.radar.add_entry(&owner);
    w.radar.attach(&owner, &blip);
    w.radar.set_visible(false);
    w.advance(2.0);
    w.radar.draw();
    qrn::testing::RecordingDevice device;
    w.radar.render(device);
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(blip.opacity(), 0.0f);
}

}  // namespace

namespace {

TEST(RadarLayout, WithoutACameraNothingIsOnScreenAndDockedPlacesStillFollow)
{
    RadarWorld w;
    w.environment.camera = nullptr;
    int owner = 0;
    InfoTextRadarObject text;
    text.set_text("ab");
    w.radar.add_entry(&owner);
    w.radar.attach(&owner, &text);
    w.radar.set_entry_position(&owner, {0, 0, -1000});  // in range: it starts to float
    for (int i = 0; i < 4; ++i) {
        w.advance(0.25);
        w.radar.draw();
    }
    EXPECT_FALSE(state(text).docking.on_screen());
    EXPECT_EQ(w.radar_state().frame.floating.x, 0.0f) << "floating places are left alone";
    EXPECT_EQ(w.radar_state().frame.floating.y, 0.0f);

    // Docked, the text sits in its column again.
    w.radar.set_entry_position(&owner, {0, 0, -30000});
    for (int i = 0; i < 4; ++i) {
        w.advance(0.25);
        w.radar.draw();
    }
    EXPECT_NEAR(text.text().position[0], -0.995f, 1e-5f);
    EXPECT_NEAR(text.text().position[1], -0.29125f + 0.001875f, 1e-5f);  // centred in its row
}

}  // namespace
