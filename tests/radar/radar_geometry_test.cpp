#include <gtest/gtest.h>

#include <cmath>

#include "Source/InGame/Interface/RadarGeometry.h"

namespace {

const RadarDisc kDisc;  // the radar's defaults

TEST(RadarGeometry, DefaultTextPositionSitsLeftOfAndBelowTheDisc)
{
    const RadarVec2 text = radar_text_position(kDisc);
    EXPECT_NEAR(text.x, -0.995f, 1e-6f);
    EXPECT_NEAR(text.y, -0.29125f, 1e-6f);
}

// Projections from a viewpoint at (100, 5, -40) with the identity axes.
struct ProjectionCase {
    const char* name;
    qrn::Vector3 local;  // the object relative to the viewpoint
    float divisor;       // aspect width with the cinema flag off, else 1
    float screen_x;
    float rim_alpha;
};

const float kRange = kDisc.range;

const ProjectionCase kProjections[] = {
    {"at the viewpoint", {0, 0, 0}, 1.0f, -0.765f, 1.0f},
    {"exactly at the range", {kRange, 0, 0}, 1.0f, -0.575f, 0.0f},
    {"beyond the range", {0, 0, 2 * kRange}, 1.0f, -0.765f, 0.0f},
    {"at two thirds of the squared radius",
     {kRange * std::sqrt(2.0f / 3.0f), 0, 0},
     1.0f,
     -0.765f + 0.19f * std::sqrt(2.0f / 3.0f),
     1.0f},
    {"height does not move the blip", {0, 3 * kRange, 0}, 1.0f, -0.765f, 1.0f},
    {"half range, wide screen, cinema off", {kRange / 2, 0, 0}, 1.6f, -0.41875f, 1.0f},
    {"half range, wide screen, cinema on", {kRange / 2, 0, 0}, 1.0f, -0.67f, 1.0f},
};

class RadarProjectionTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(RadarProjectionTest, PlacesTheObjectInTheDisc)
{
    const ProjectionCase& c = GetParam();
    qrn::Matrix view;
    view.set_translation({100, 5, -40});
    qrn::Matrix inverse = view;
    inverse.invert_rigid();
    const qrn::Vector3 world{100 + c.local.x, 5 + c.local.y, -40 + c.local.z};
    const RadarProjection p = project_on_radar(inverse, kDisc, c.divisor, world);
    EXPECT_NEAR(p.screen.x, c.screen_x, 1e-5f) << c.name;
    EXPECT_NEAR(p.screen.y, 0.75f * kDisc.center.y + c.local.z * kDisc.radius / kRange, 1e-5f) << c.name;
    EXPECT_NEAR(p.rim_alpha, c.rim_alpha, 1e-5f) << c.name;
    EXPECT_NEAR(p.distance, c.local.length(), 1e-2f) << c.name;
    const float direction_length = p.direction.length();
    EXPECT_NEAR(direction_length, c.local.length() < 1e-4f ? 0.0f : 1.0f, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RadarProjectionTest, ::testing::ValuesIn(kProjections));

TEST(RadarGeometry, ProjectionFollowsTheViewAxes)
{
    // Looking along +x: the first axis (screen x) is world x, the third is -z.
    qrn::Matrix view;
    rebuild_radar_axes(view, {2, 7, 0});
    view.set_translation({10, 0, 10});
    qrn::Matrix inverse = view;
    inverse.invert_rigid();
    const RadarProjection p = project_on_radar(inverse, kDisc, 1.0f, {10, 0, 10 - kRange / 2});
    EXPECT_NEAR(p.local.x, 0.0f, 1e-2f);
    EXPECT_NEAR(p.local.z, kRange / 2, 1e-2f);
    EXPECT_NEAR(p.screen.y, 0.75f * kDisc.center.y + kDisc.radius / 2, 1e-5f);
}

TEST(RadarGeometry, RebuiltAxesAreHorizontalAndNeverNaN)
{
    const struct {
        qrn::Vector3 direction, first, third;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -3, 4}, {0, 0, 1}, {1, 0, 0}},
        {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}},  // vertical: no horizontal part
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        qrn::Matrix frame;
        frame.set_translation({1, 2, 3});
        rebuild_radar_axes(frame, c.direction);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) ASSERT_FALSE(std::isnan(frame.m[row][col]));
        const qrn::Vector3 first = frame.row(0), second = frame.row(1), third = frame.row(2);
        EXPECT_NEAR(first.x, c.first.x, 1e-6f);
        EXPECT_NEAR(first.y, c.first.y, 1e-6f);
        EXPECT_NEAR(first.z, c.first.z, 1e-6f);
        EXPECT_EQ(second.y, 1.0f);
        EXPECT_EQ(second.x, 0.0f);
        EXPECT_EQ(second.z, 0.0f);
        EXPECT_NEAR(third.x, c.third.x, 1e-6f);
        EXPECT_NEAR(third.z, c.third.z, 1e-6f);
        EXPECT_EQ(frame.translation().y, 2.0f);
    }
}

TEST(RadarRunningSums, MaximaPerSlotAndRunningSums)
{
    RadarRunningSums sums;
    sums.extend(2);  // a zero-width object still opens its column
    sums.raise(3, 0.2f);
    sums.raise(3, 0.1f);  // smaller: kept at 0.2
    sums.raise(2, 0.05f);
    sums.raise(-1, 9.0f);  // ignored
    sums.finish();
    ASSERT_EQ(sums.size(), 4);
    EXPECT_FLOAT_EQ(sums.through(0), 0.0f);
    EXPECT_FLOAT_EQ(sums.through(1), 0.0f);
    EXPECT_FLOAT_EQ(sums.through(2), 0.05f);
    EXPECT_FLOAT_EQ(sums.through(3), 0.25f);
    EXPECT_FLOAT_EQ(sums.through(10), 0.25f);  // beyond: the whole sum
    EXPECT_FLOAT_EQ(sums.through(-1), 0.0f);

    sums.clear();  // the next frame starts empty
    sums.finish();
    EXPECT_EQ(sums.size(), 0);
    EXPECT_FLOAT_EQ(sums.through(3), 0.0f);
}

}  // namespace

namespace {

TEST(RadarHealthBar, FillIsTheHealthLimitedToTheFrameOverBlack)
{
    const Radar::Color red{1.0f, 0.5f, 0.0f, 1.0f};
    const RadarVec2 size{0.05f, 0.0075f};
    const struct {
        float health, fill_width;
    } cases[] = {
        {1.5f, 0.05f / 1.6f},                                         // over full: a full bar
        {1.0f, 0.05f / 1.6f},  {0.5f, 0.025f / 1.6f}, {-1.0f, 0.0f},  // below empty: an empty fill over the frame
        {std::nanf(""), 0.0f},
    };
    for (const auto& c : cases) {
        const RadarBarLook look = radar_health_bar(c.health, size, 1.6f, red, 0.5f);
        EXPECT_NEAR(look.fill_size.x, c.fill_width, 1e-7f) << c.health;
        EXPECT_NEAR(look.frame_size.x, 0.05f / 1.6f, 1e-7f) << c.health;
        EXPECT_EQ(look.fill_size.y, 0.0075f);
        EXPECT_EQ(look.frame_color.r + look.frame_color.g + look.frame_color.b, 0.0f);
        EXPECT_EQ(look.frame_color.a, 0.5f);
        EXPECT_FLOAT_EQ(look.fill_color.r, 0.5f);  // premultiplied by alpha
        EXPECT_FLOAT_EQ(look.fill_color.g, 0.25f);
        EXPECT_FLOAT_EQ(look.fill_color.a, 0.5f);
        EXPECT_TRUE(look.visible);
    }
    EXPECT_FALSE(radar_health_bar(1.0f, size, 1.0f, red, 0.0f).visible);
}

}  // namespace
