#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/radar/radar_support.h"

namespace {

using radar_test::RadarWorld;

RadarPackage radar_package(bool blips, float range)
{
    RadarPackage package;
    package.enabled = blips ? 1 : 0;
    package.range = range;
    return package;
}

// A session: the fake connection manager hands out its recording client, on
// which the radar made in the session registers its handler.
struct Session {
    ConnectionManager connection;
    Session() { fake(connection).state = ConnectionManager::kConnected; }
    RecordingClient& client() { return *static_cast<RecordingClient*>(connection.client()); }
    CallLog& log() { return fake(connection).log; }
};

// The radar's one entry carries all five kinds of object.
struct FiveObjects {
    int owner = 0;
    BlipRadarObject blip;
    ArrowRadarObject arrow;
    DistanceMesureRadarObject distance;
    InfoTextRadarObject info;
    HealthBarRadarObject bar;

    void attach_to(Radar& radar)
    {
        radar.add_entry(&owner);
        for (RadarObject* object : std::initializer_list<RadarObject*>{&blip, &arrow, &distance, &info, &bar})
            radar.attach(&owner, object);
    }
};

TEST(RadarNetwork, APackageSetsTheRangeAndHidesOnlyTheBlips)
{
    Session session;
    RadarWorld w;  // its radar is made in the session
    const auto added = session.log().named("addHandler");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].args[0], std::to_string(RadarPackage::kTypeId));

    FiveObjects objects;
    objects.attach_to(w.radar);
    RadarPackage hide = radar_package(false, 5000.0f);
    session.client().deliver(hide);
    EXPECT_EQ(w.radar_state().disc.range, 5000.0f);
    EXPECT_FALSE(objects.blip.is_visible());
    EXPECT_TRUE(objects.arrow.is_visible());
    EXPECT_TRUE(objects.distance.is_visible());
    EXPECT_TRUE(objects.info.is_visible());
    EXPECT_TRUE(objects.bar.is_visible());

    RadarPackage show = radar_package(true, 25000.0f);
    session.client().deliver(show);
    EXPECT_TRUE(objects.blip.is_visible());
    EXPECT_EQ(w.radar_state().disc.range, 25000.0f);
}

class RadarBadRange : public ::testing::TestWithParam<float> {};

TEST_P(RadarBadRange, IsDroppedWithALogLine)
{
    Session session;
    RadarWorld w;
    FiveObjects objects;
    objects.attach_to(w.radar);
    std::string logged;
    win32::testing::set_debug_output_sink([&](std::string_view text) { logged += text; });
    RadarPackage package = radar_package(false, GetParam());
    session.client().deliver(package);
    win32::testing::set_debug_output_sink(nullptr);

    EXPECT_EQ(w.radar_state().disc.range, 25000.0f);
    EXPECT_TRUE(objects.blip.is_visible()) << "nothing of a dropped package is applied";
    EXPECT_NE(logged.find("Radar: dropped a radar package"), std::string::npos) << logged;
    // The radar still lays out without a NaN.
    objects.blip.set_visible(true);
    w.radar.set_entry_position(&objects.owner, {100, 0, -100});
    w.advance(2.0);
    w.radar.draw();
    EXPECT_FALSE(std::isnan(TestAccess::state(static_cast<RadarObject&>(objects.blip)).sprite.position_x));
}

INSTANTIATE_TEST_SUITE_P(Table, RadarBadRange,
                         ::testing::Values(0.0f, -0.0f, -100.0f, std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity()));

TEST(RadarNetwork, TheHandlerIsRetiredWithTheRadar)
{
    Session session;
    {
        RadarWorld w;
        ASSERT_EQ(session.log().count("addHandler"), 1u);
    }
    // Reaching the freed radar here would be a use after free (sanitizer build).
    RadarPackage package = radar_package(false, 1000.0f);
    session.client().deliver(package);
    EXPECT_EQ(session.log().count("deliver"), 1u);
}

TEST(RadarNetwork, OutsideASessionNoHandlerIsRegistered)
{
    ConnectionManager connection;  // idle
    RadarWorld w;
    EXPECT_EQ(fake(connection).log.count("addHandler"), 0u);
    // Applied directly, the package still works.
    FiveObjects objects;
    objects.attach_to(w.radar);
    RadarPackage package = radar_package(false, 2000.0f);
    w.radar.on_radar_package(package);
    EXPECT_FALSE(objects.blip.is_visible());
    EXPECT_EQ(w.radar_state().disc.range, 2000.0f);
}

}  // namespace
