#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "Source/InGame/Interface/RadarMotion.h"

// The file's own namespace keeps its cases and constants apart from the other
// radar tests' ones when the test files are compiled together.
namespace radar_motion_test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A test name from a case's description.
struct CaseName {
    std::string operator()(const auto& info) const
    {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    }
};

// ---- fades ----

struct FadeCase {
    const char* name;
    void (*start)(RadarFade&);  // at clock 10
    float at;                   // clock reading of the step
    float expected;
};

const FadeCase kFades[] = {
    {"fade in halfway", [](RadarFade& f) { f.fade_in(10.0f, 0.5f); }, 10.25f, 0.5f},
    {"fade in at its end", [](RadarFade& f) { f.fade_in(10.0f, 0.5f); }, 10.5f, 1.0f},
    {"fade in after its end", [](RadarFade& f) { f.fade_in(10.0f, 0.5f); }, 30.0f, 1.0f},
    {"fade in before it starts", [](RadarFade& f) { f.fade_in(10.0f, 0.5f); }, 9.0f, 0.0f},
    {"zero-length fade at its own reading", [](RadarFade& f) { f.fade_in(10.0f, 0.0f); }, 10.0f, 1.0f},
    {"zero-length fade later", [](RadarFade& f) { f.fade_in(10.0f, 0.0f); }, 10.1f, 1.0f},
    {"set_opacity at once", [](RadarFade& f) { f.set_opacity(10.0f, 0.3f); }, 10.0f, 0.3f},
    {"fade out from full, a quarter in",
     [](RadarFade& f) {
         f.set_opacity(10.0f, 1.0f);
         f.step(10.0f);
         f.fade_out(10.0f, 2.0f);
     },
     10.5f, 0.75f},
};

class RadarFadeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(RadarFadeTest, OpacityFollowsTheClock)
{
    RadarFade fade;
    GetParam().start(fade);
    const float opacity = fade.step(GetParam().at);
    ASSERT_FALSE(std::isnan(opacity));
    EXPECT_NEAR(opacity, GetParam().expected, 1e-5f);
    EXPECT_EQ(fade.opacity(), opacity);
}

INSTANTIATE_TEST_SUITE_P(Fades, RadarFadeTest, ::testing::ValuesIn(kFades), CaseName{});

TEST(RadarFade, FadeOutMidwayStartsFromTheCurrentOpacity)
{
    RadarFade fade;
    fade.fade_in(0.0f, 1.0f);
    fade.step(0.5f);  // 0.5
    fade.fade_out(0.5f, 1.0f);
    EXPECT_NEAR(fade.step(1.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(fade.step(2.0f), 0.0f, 1e-5f);
}

// ---- docked and floating ----

constexpr float kRange = 25000.0f;

TEST(RadarDocking, TextFloatsWithinNinetyPercentAndDocksAgainOnlyAtTheFullRange)
{
    RadarDocking docking;
    const RadarVec2 d{-0.9f, 0.3f};
    const RadarVec2 l{0.2f, -0.1f};

    docking.step(0.0f, kRange, 0.95f * kRange, true);  // between the limits: stays docked
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::docked);
    EXPECT_TRUE(docking.is_docked());
    EXPECT_FALSE(docking.is_floating());

    docking.step(1.0f, kRange, 0.9f * kRange, true);  // the dock limit itself starts the move
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::to_floating);
    EXPECT_TRUE(docking.is_docked());
    EXPECT_TRUE(docking.is_floating());

    docking.step(1.25f, kRange, 0.5f * kRange, true);
    EXPECT_FLOAT_EQ(docking.progress(), 0.5f);
    const RadarVec2 halfway = docking.placement().position(d, l);
    EXPECT_NEAR(halfway.x, -0.35f, 1e-6f);
    EXPECT_NEAR(halfway.y, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(docking.placement().factor, 1.0f);

    docking.step(1.5f, kRange, 0.5f * kRange, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::floating);
    EXPECT_FALSE(docking.is_docked());

    docking.step(2.0f, kRange, 0.99f * kRange, true);  // hysteresis: still floating
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::floating);
    const RadarVec2 above = docking.placement().position(d, l);
    EXPECT_EQ(above.x, l.x);
    EXPECT_EQ(above.y, l.y);

    docking.step(3.0f, kRange, kRange, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::to_docked);
    docking.step(3.5f, kRange, kRange, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::docked);
}

TEST(RadarDocking, PlacementUsesTheProgressOfThePreviousStep)
{
    RadarDocking docking;
    docking.step(0.0f, kRange, 0.0f, true);
    docking.step(0.5f, kRange, 0.0f, true);  // move complete: floating, progress 1
    ASSERT_EQ(docking.phase(), RadarDocking::Phase::floating);
    // A frame's placement comes before its state step, so it still shows the
    // finished move's last progress until the next step clears it.
    EXPECT_FLOAT_EQ(docking.placement().progress, 1.0f);
    docking.step(0.6f, kRange, 0.0f, true);
    EXPECT_FLOAT_EQ(docking.placement().progress, 0.0f);
}

TEST(RadarDocking, ExplicitLimitsReplaceTheRange)
{
    RadarDocking docking;
    docking.set_dock_distance(100.0f);
    docking.set_float_distance(200.0f);
    docking.step(0.0f, kRange, 150.0f, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::docked);
    docking.step(0.0f, kRange, 100.0f, true);
    docking.step(1.0f, kRange, 150.0f, true);
    ASSERT_EQ(docking.phase(), RadarDocking::Phase::floating);
    docking.step(2.0f, kRange, 199.0f, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::floating);
    docking.step(3.0f, kRange, 200.0f, true);
    EXPECT_EQ(docking.phase(), RadarDocking::Phase::to_docked);
}

// The placement table: phase reached, switches, on-screen flag, progress 0.25.
struct PlacementCase {
    const char* name;
    RadarDocking::Phase phase;
    bool dock, flt, on;
    RadarPlacement::Form form;
    float factor;
    bool draws;
};

using Form = RadarPlacement::Form;
using Phase = RadarDocking::Phase;

const PlacementCase kPlacements[] = {
    {"docked", Phase::docked, true, true, false, Form::docked, 1.0f, true},
    {"docked without docking", Phase::docked, false, true, true, Form::none, 0.0f, false},
    {"floating on screen", Phase::floating, true, true, true, Form::floating, 1.0f, true},
    {"floating off screen", Phase::floating, true, true, false, Form::none, 0.0f, false},
    {"floating without floating", Phase::floating, true, false, true, Form::none, 0.0f, false},
    {"to floating, both on screen", Phase::to_floating, true, true, true, Form::docked_to_floating, 1.0f, true},
    {"to floating off screen fades in place", Phase::to_floating, true, true, false, Form::docked, 0.75f, true},
    {"to floating without floating fades out", Phase::to_floating, true, false, true, Form::docked, 0.75f, true},
    {"to floating without docking fades in above", Phase::to_floating, false, true, true, Form::floating, 0.25f, true},
    {"to floating without docking off screen", Phase::to_floating, false, true, false, Form::none, 0.0f, true},
    {"to docked, both on screen", Phase::to_docked, true, true, true, Form::floating_to_docked, 1.0f, true},
    {"to docked off screen fades in docked", Phase::to_docked, true, true, false, Form::docked, 0.25f, true},
    {"to docked, neither enabled", Phase::to_docked, false, false, true, Form::docked, 0.25f, true},
    {"to docked without docking fades out above", Phase::to_docked, false, true, true, Form::floating, 0.75f, true},
    {"to docked without docking off screen", Phase::to_docked, false, true, false, Form::none, 0.0f, true},
};

// Brings a fresh object into phase with progress 0.25 (moves) or 0 (rest).
void reach(RadarDocking& docking, Phase phase, bool on)
{
    switch (phase) {
        case Phase::docked:
            docking.step(0.0f, kRange, kRange, on);
            break;
        case Phase::to_floating:
            docking.step(0.0f, kRange, 0.0f, on);
            docking.step(0.125f, kRange, 0.0f, on);
            break;
        case Phase::floating:
            docking.step(0.0f, kRange, 0.0f, on);
            docking.step(1.0f, kRange, 0.0f, on);
            docking.step(1.1f, kRange, 0.0f, on);
            break;
        case Phase::to_docked:
            reach(docking, Phase::floating, on);
            docking.step(2.0f, kRange, kRange, on);
            docking.step(2.125f, kRange, kRange, on);
            break;
    }
}

class RadarPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RadarPlacementTest, FormFactorAndDrawingFollowTheTable)
{
    const PlacementCase& c = GetParam();
    RadarDocking docking;
    reach(docking, c.phase, c.on);
    ASSERT_EQ(docking.phase(), c.phase);
    docking.set_docking_enabled(c.dock);
    docking.set_floating_enabled(c.flt);
    const RadarPlacement placement = docking.placement();
    EXPECT_EQ(placement.form, c.form);
    EXPECT_NEAR(placement.factor, c.factor, 1e-6f);
    EXPECT_EQ(docking.draws(), c.draws);
    if (c.form == Form::none) {
        const RadarVec2 p = placement.position({1, 2}, {3, 4});
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RadarPlacementTest, ::testing::ValuesIn(kPlacements), CaseName{});

TEST(RadarPlacement, AnglesMoveLikePositions)
{
    const RadarPlacement to_float{Form::docked_to_floating, 1.0f, 0.25f};
    EXPECT_NEAR(to_float.angle(0.0f, kPi, 7.0f), 0.25f * kPi, 1e-6f);
    const RadarPlacement to_dock{Form::floating_to_docked, 1.0f, 0.25f};
    EXPECT_NEAR(to_dock.angle(0.0f, kPi, 7.0f), 0.75f * kPi, 1e-6f);
    const RadarPlacement none{Form::none, 0.0f, 0.25f};
    EXPECT_EQ(none.angle(0.0f, kPi, 7.0f), 7.0f);
}

// ---- distance text and arrow angle ----

TEST(RadarDistanceText, ShowsKilometresWithTwoDecimals)
{
    const struct {
        float distance;
        const char* text;
    } cases[] = {{12345.678f, "0.12KM"}, {100000.0f, "1.00KM"}, {0.0f, "0.00KM"}, {2.5e6f, "25.00KM"}};
    for (const auto& c : cases) {
        RadarDistanceText text;
        format_radar_distance(c.distance, text);
        EXPECT_STREQ(text.data(), c.text) << c.distance;
    }
}

TEST(RadarArrowAngle, PointsAlongTheDirectionNeverNaN)
{
    const struct {
        float x, z, angle;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},         // ahead
        {0.0f, -1.0f, kPi},         // behind
        {1.0f, 0.0f, 1.5f * kPi},   // side, z = 0: pi + pi/2
        {-1.0f, 0.0f, 0.5f * kPi},  // other side: pi - pi/2
        {1.0f, 1.0f, 0.25f * kPi},  // ahead and right
        {0.0f, 0.0f, kPi},          // no direction
    };
    for (const auto& c : cases) EXPECT_NEAR(radar_arrow_angle(c.x, c.z), c.angle, 1e-5f) << c.x << "," << c.z;
}

}  // namespace
}  // namespace radar_motion_test
