// A spread passes copies of a shot to its children, each turned by a random
// angle between its limits around the axis its redirect mode chooses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/win32/debug_output.h"
#include "tests/shells/shell_field.h"

namespace {

using shell_test::Field;

constexpr float kRadiansPerDegree = 0.017453292519943295f;

struct SpreadCase {
    const char* name;
    const char* attributes;
    std::size_t copies;
    ProjectileShot shot;
    bool live_target;   // the shot's target stands at (0, 0, 100)
    qrn::Vector3 axis;  // expected axis of the copies
    float degrees;      // expected angle of every copy from the axis; negative: the copy is the axis
};

TEST(Spread, EveryCopyLiesAtItsAngleAroundTheAxisItsModeChooses)
{
    const float r = 1.0f / std::sqrt(2.0f);
    const SpreadCase cases[] = {
        {"no angle: the axis itself", "multiplier=\"4\"", 4, {{}, {0, 0, 1}, {}, kNoObject}, false, {0, 0, 1}, -1},
        {"none keeps the direction's length",
         "multiplier=\"3\" redirect=\"none\"",
         3,
         {{}, {0, 0, 2}, {}, kNoObject},
         false,
         {0, 0, 2},
         -1},
        {"on the 10 degree cone",
         "multiplier=\"16\" min_angle=\"10\" max_angle=\"10\"",
         16,
         {{}, {0.6f, 0, 0.8f}, {}, kNoObject},
         false,
         {0.6f, 0, 0.8f},
         10},
        {"on the 10 degree cone around x",
         "multiplier=\"16\" min_angle=\"10\" max_angle=\"10\"",
         16,
         {{}, {1, 0, 0}, {}, kNoObject},
         false,
         {1, 0, 0},
         10},
        {"up",
         "multiplier=\"5\" redirect=\"up\" min_angle=\"30\" max_angle=\"30\"",
         5,
         {{}, {1, 0, 0}, {}, kNoObject},
         false,
         {0, 1, 0},
         30},
        {"a vanished target: the shot's direction",
         "multiplier=\"2\" redirect=\"target\"",
         2,
         {{}, {0, 0, 3}, {}, 0x7F01},
         false,
         {0, 0, 3},
         -1},
        {"a live target",
         "multiplier=\"2\" redirect=\"target\" min_angle=\"5\" max_angle=\"5\"",
         2,
         {{0, 100, 0}, {1, 0, 0}, {}, 0},
         true,
         {0, -r, r},
         5},
        {"velocity",
         "multiplier=\"2\" redirect=\"velocity\"",
         2,
         {{}, {1, 0, 0}, {0, 0, -4}, kNoObject},
         false,
         {0, 0, -1},
         -1},
        {"zero velocity",
         "multiplier=\"3\" redirect=\"velocity\" min_angle=\"10\" max_angle=\"20\"",
         3,
         {{}, {1, 0, 0}, {}, kNoObject},
         false,
         {0, 0, 0},
         -1},
        {"reflected velocity",
         "multiplier=\"2\" redirect=\"reflected_velocity\"",
         2,
         {{}, {0, 1, 0}, {2, -2, 0}, kNoObject},
         false,
         {r, r, 0},
         -1},
        {"an unknown mode keeps none",
         "multiplier=\"1\" redirect=\"sideways\"",
         1,
         {{}, {0, 1, 0}, {}, kNoObject},
         false,
         {0, 1, 0},
         -1},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        shell_test::StandingTarget target(&f.world);
        target.where = {0, 0, 100};
        ProjectileShot shot = c.shot;
        if (c.live_target) shot.target = target.handle();
        f.load(std::string("<projectile name=\"fan\"><on_fire><spread ") + c.attributes +
               "><test_probe id=\"copy\"/></spread></on_fire></projectile>");
        f.producer("fan")->fire(&shot, nullptr);

        const auto& copies = shell_test::probes();
        ASSERT_EQ(copies.size(), c.copies);
        for (const auto& copy : copies) {
            EXPECT_EQ(copy.shot.position, shot.position);
            EXPECT_EQ(copy.shot.velocity, shot.velocity);
            EXPECT_EQ(copy.shot.target, shot.target);
            const qrn::Vector3& d = copy.shot.direction;
            if (c.degrees < 0.0f) {
                EXPECT_NEAR(d.x, c.axis.x, 1e-6f);
                EXPECT_NEAR(d.y, c.axis.y, 1e-6f);
                EXPECT_NEAR(d.z, c.axis.z, 1e-6f);
            } else {
                EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
                EXPECT_NEAR(std::acos(std::clamp(qrn::dot(d, c.axis), -1.0f, 1.0f)), c.degrees * kRadiansPerDegree,
                            2e-4f);
            }
        }
    }
}

TEST(Spread, EachCopyGoesToEveryChildInTurnWithItsOwnDirection)
{
    Field f;
    f.load(
        "<projectile name=\"fan\"><on_fire><spread multiplier=\"8\" min_angle=\"0\" max_angle=\"20\">"
        "<test_probe id=\"first\"/><unknown/><test_probe id=\"second\"/></spread></on_fire></projectile>");
    const ProjectileShot shot{{1, 2, 3}, {0, 0, 1}, {}, kNoObject};
    f.producer("fan")->fire(&shot, nullptr);
    const auto& calls = shell_test::probes();
    ASSERT_EQ(calls.size(), 16u);
    std::set<std::tuple<float, float, float>> directions;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].id, i % 2 == 0 ? "first" : "second");
        if (i % 2 == 1) {
            EXPECT_EQ(calls[i].shot.direction, calls[i - 1].shot.direction);
        }
        const qrn::Vector3& d = calls[i].shot.direction;
        directions.insert({d.x, d.y, d.z});
        EXPECT_LE(std::acos(std::clamp(d.z, -1.0f, 1.0f)), 20.0f * kRadiansPerDegree + 1e-4f);
        EXPECT_EQ(calls[i].context.shot_number, 1u);
    }
    EXPECT_EQ(directions.size(), 8u);
}

TEST(Spread, TheAnglesFollowTheFifteenBitGeneratorAndAMultiplierOfZeroDoesNothing)
{
    Field f;
    f.load(
        "<projectile name=\"fan\"><on_fire><spread min_angle=\"0\" max_angle=\"90\" redirect=\"up\">"
        "<test_probe id=\"copy\"/></spread></on_fire>"
        "</projectile><projectile name=\"none\"><on_fire><spread multiplier=\"0\"><test_probe id=\"never\"/>"
        "</spread></on_fire></projectile>");
    win32::srand(99);
    const int theta_draw = win32::rand();
    const int phi_draw = win32::rand();
    win32::srand(99);
    const ProjectileShot shot{{}, {1, 0, 0}, {}, kNoObject};
    f.producer("fan")->fire(&shot, nullptr);
    f.producer("none")->fire(&shot, nullptr);
    ASSERT_EQ(shell_test::probes().size(), 1u);
    const qrn::Vector3& d = shell_test::probes()[0].shot.direction;
    const float theta = theta_draw * (90.0f * kRadiansPerDegree) / 32767.0f;
    const float phi = 2.0f * phi_draw * 3.14159265f / 32767.0f;
    EXPECT_NEAR(d.y, std::cos(theta), 1e-5f);
    EXPECT_NEAR(std::hypot(d.x, d.z), std::sin(theta), 1e-5f);
    // Around (0, 1, 0) the copy's sideways part is cos(phi) U + sin(phi) V with U = (0, 0, 1) and V = (1, 0, 0).
    EXPECT_NEAR(d.z, std::sin(theta) * std::cos(phi), 1e-5f);
    EXPECT_NEAR(d.x, std::sin(theta) * std::sin(phi), 1e-5f);
}

TEST(Spread, AMultiplierOrAngleOutsideItsLimitsKeepsTheDefaultAndNamesTheFileAndField)
{
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });
    struct {
        const char* attributes;
        std::size_t copies;
        const char* refused;  // the field named in the debug line, or null
    } cases[] = {
        {"multiplier=\"-1\"", 1, "multiplier"},
        {"multiplier=\"1000000\"", 1, "multiplier"},
        {"multiplier=\"4294967295\"", 1, "multiplier"},
        {"multiplier=\"65\"", 1, "multiplier"},
        {"multiplier=\"64\"", 64, nullptr},
        {"multiplier=\"2\" min_angle=\"nan\" max_angle=\"inf\"", 2, "min_angle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        debug.clear();
        Field f;
        f.load(std::string("<projectile name=\"fan\"><on_fire><spread ") + c.attributes +
               "><test_probe id=\"copy\"/></spread></on_fire></projectile>");
        const ProjectileShot shot{{}, {0, 0, 1}, {}, kNoObject};
        f.producer("fan")->fire(&shot, nullptr);
        EXPECT_EQ(shell_test::probes().size(), c.copies);
        for (const auto& copy : shell_test::probes()) EXPECT_TRUE(std::isfinite(copy.shot.direction.z));
        if (c.refused == nullptr) {
            EXPECT_EQ(debug, "");
        } else {
            EXPECT_NE(debug.find("Projectile definitions game_projectiles.xml: <spread> " + std::string(c.refused) +
                                 " refused"),
                      std::string::npos)
                << debug;
        }
    }
    win32::testing::set_debug_output_sink({});
}

}  // namespace
