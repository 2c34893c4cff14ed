// Cartridge cases and craters in the weapon pool.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Source/InGame/Object/weapons/Crater.h"
#include "Source/InGame/Object/weapons/Jacket.h"
#include "engine/render/light.h"
#include "tests/weapon_objects/weapon_field.h"

namespace {

using weapon_test::Field;

Jacket* eject(Field& field, const qrn::Vector3& position, const qrn::Vector3& direction, float speed,
              const qrn::Vector3& spin = {})
{
    auto* jacket = new (field.pool) Jacket("shell", position, qrn::Matrix(), direction, spin, speed);
    jacket->set_shooter(3);
    jacket->world = &field.world;
    jacket->init();
    return jacket;
}

int drawn(Field& field)
{
    field.pool.render(field.device);
    return field.models.empty() ? 0 : field.models[0]->draws;
}

struct StartCase {
    const char* behaviour;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.behaviour; }
    bool setting;
    float camera_x;
    bool exists;
};

const StartCase kStartCases[] = {
    {"a case 5000.5 from the camera is never made", true, 5000.5f, false},
    {"a case exactly 5000 from the camera is made", true, 5000.0f, true},
    {"with the case setting off no case is made", false, 10.0f, false},
};

TEST(CartridgeCase, ExistsOnlyWithTheSettingOnAndNearTheCamera)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.behaviour);
        Field field;
        field.context.jacket = c.setting;
        field.camera.set_position({c.camera_x, 0.0f, 0.0f});
        eject(field, {}, {0.0f, 1.0f, 0.0f}, 10.0f);
        EXPECT_EQ(drawn(field), c.exists ? 1 : 0);
        field.frame(0.01f);
        EXPECT_EQ(drawn(field), c.exists ? 2 : 0);
        // A refused case has gone at the first update: its slot is free again.
        new (field.pool) Crater({});
        EXPECT_EQ(field.pool.slot_count(), c.exists ? 2u : 1u);
    }
}

TEST(CartridgeCase, BouncesAtHalfSpeedAndRestsAfterABounceBelow1000)
{
    Field field;
    // Falling at 1500 onto flat ground at 0: it lands in the first frame.
    Jacket* fast = eject(field, {0.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1500.0f);
    field.frame(0.001f);
    EXPECT_EQ(fast->position().y, 0.0f);
    EXPECT_NEAR(fast->velocity().y, (1500.0f + 0.98f) * 0.5f, 0.01f);
    EXPECT_TRUE(fast->moving());
    field.frame(0.001f);
    EXPECT_GT(fast->position().y, 0.7f);

    Jacket* slow = eject(field, {10.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f}, 900.0f);
    field.frame(0.001f);
    EXPECT_FALSE(slow->moving());
    const qrn::Vector3 resting = slow->position();
    EXPECT_EQ(resting.y, 0.0f);
    for (int i = 0; i < 10; ++i) field.frame(0.01f);
    EXPECT_EQ(slow->position(), resting);
}

TEST(CartridgeCase, IsRemovedAfterOneAndAHalfSecondsMovingOrNot)
{
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "moving" : "resting");
        Field field;
        field.terrain().height = [moving](float, float) { return moving ? -1.0e9f : 0.0f; };
        Jacket* jacket = eject(field, {0.0f, 0.05f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f);
        field.set_time(0.5f, 0.01f);
        field.pool.update();
        EXPECT_EQ(jacket->moving(), moving);
        field.set_time(1.5f, 0.01f);
        field.pool.update();
        EXPECT_EQ(drawn(field), 1);
        field.set_time(std::nextafter(1.5f, 2.0f), 0.01f);
        field.pool.update();
        EXPECT_EQ(drawn(field), 1);
    }
}

TEST(CartridgeCase, IsDrawnUnderLightsDimmedByTheTerrainLightMapAndRestoresThem)
{
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the draw throws" : "the draw succeeds");
        Field field;
        field.terrain().light = 0x402010;  // (64 + 32 + 16) / 256 / 3
        qrn::Light& sun = field.object_manager().sun_light();
        qrn::Light& shadow = field.object_manager().shadow_light();
        sun.colour = {0.9f, 0.6f, 0.3f, 1.0f};
        shadow.colour = {0.2f, 0.2f, 0.2f, 0.5f};
        eject(field, {}, {0.0f, 1.0f, 0.0f}, 10.0f);
        ASSERT_EQ(field.models.size(), 1u);
        std::array<float, 4> sun_seen{}, shadow_seen{};
        field.models[0]->on_draw = [&] {
            sun_seen = sun.colour;
            shadow_seen = shadow.colour;
        };
        field.models[0]->throw_on_draw = throws;
        sun.clear_cache_flags(qrn::Light::kChanged);
        if (throws)
            EXPECT_THROW(field.pool.render(field.device), std::runtime_error);
        else
            field.pool.render(field.device);

        const float b = 112.0f / 256.0f / 3.0f;
        EXPECT_FLOAT_EQ(sun_seen[0], 0.9f * b);
        EXPECT_FLOAT_EQ(sun_seen[2], 0.3f * b);
        EXPECT_FLOAT_EQ(shadow_seen[1], 0.6f * b);
        EXPECT_EQ(shadow_seen[3], 0.5f);
        EXPECT_EQ(sun.colour, (std::array<float, 4>{0.9f, 0.6f, 0.3f, 1.0f}));
        EXPECT_EQ(shadow.colour, (std::array<float, 4>{0.2f, 0.2f, 0.2f, 0.5f}));
        EXPECT_TRUE(sun.cache_flags() & qrn::Light::kChanged);
    }
}

struct CraterCase {
    const char* behaviour;
    friend void PrintTo(const CraterCase& c, std::ostream* os) { *os << c.behaviour; }
    float height;  // above the terrain
    bool network;
    bool stamped;
    bool lowered;
};

const CraterCase kCraterCases[] = {
    {"300 above the terrain leaves no crater", 300.0f, false, false, false},
    {"exactly 250 above leaves none", 250.0f, false, false, false},
    {"200 above stamps the picture and lowers the ground", 200.0f, false, true, true},
    {"below the ground too", -20.0f, false, true, true},
    {"in a network game the ground is lowered without the picture", 200.0f, true, false, true},
};

TEST(Crater, DentsTheTerrainOnlyNearTheGround)
{
    for (const CraterCase& c : kCraterCases) {
        SCOPED_TRACE(c.behaviour);
        Field field;
        field.terrain().height = [](float, float) { return 100.0f; };
        if (c.network) fake(field.connection).state = ConnectionManager::kConnected;
        auto* crater = new (field.pool) Crater({30.0f, 100.0f + c.height, -40.0f});
        crater->world = &field.world;
        crater->init();
        const auto stamps = field.terrain().log.named("stamp_block");
        const auto craters = field.terrain().log.named("apply_crater");
        ASSERT_EQ(stamps.size(), c.stamped ? 1u : 0u);
        ASSERT_EQ(craters.size(), c.lowered ? 1u : 0u);
        if (c.stamped)
            EXPECT_EQ(stamps[0].args, (std::vector<std::string>{"boom0", "30", "-40", "true", "false", "false", "true"}));
        if (c.lowered)
            EXPECT_EQ(craters[0].args,
                      (std::vector<std::string>{"30", call_arg::text(100.0f + c.height), "-40", "5000"}));
        // Its work is done: the next update removes it.
        field.frame(0.01f);
        new (field.pool) Crater({});
        EXPECT_EQ(field.pool.slot_count(), 1u);
    }
}

}  // namespace
