#include <gtest/gtest.h>

#include <limits>

#include "tests/game_core/game_support.h"

namespace {

struct HealthCase {
    const char* what;
    float start;
    float max;
    float argument;
    float after_set;
    float after_add;
};

class DamagebleHealth : public ::testing::TestWithParam<HealthCase> {};

TEST_P(DamagebleHealth, SettersClampToZeroAndTheMaximum)
{
    const HealthCase& c = GetParam();
    Damageble set(c.start, c.max);
    set.set_health(c.argument);
    EXPECT_FLOAT_EQ(set.health, c.after_set) << c.what;
    Damageble add(c.start, c.max);
    add.add_health(c.argument);
    EXPECT_FLOAT_EQ(add.health, c.after_add) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagebleHealth,
                         ::testing::Values(HealthCase{"within", 50, 100, 20, 20, 70},
                                           HealthCase{"damage below zero", 50, 100, -80, 0, 0},
                                           HealthCase{"above the maximum", 50, 100, 130, 100, 100},
                                           HealthCase{"exactly zero", 50, 100, -50, 0, 0},
                                           HealthCase{"negative start", -5, 100, 3, 3, 0},
                                           // A host's NaN changes nothing; infinity ends at a bound.
                                           HealthCase{"not a number", 50, 100, std::numeric_limits<float>::quiet_NaN(), 50, 50},
                                           HealthCase{"infinite damage", 50, 100, -std::numeric_limits<float>::infinity(), 0, 0},
                                           HealthCase{"infinite repair", 50, 100, std::numeric_limits<float>::infinity(), 100, 100}));

TEST(Damageble, StartsAliveWithDieCalledAndCapsTheStartingHealth)
{
    const Damageble capped(150.0f, 100.0f);
    EXPECT_FLOAT_EQ(capped.health, 100.0f);
    EXPECT_FLOAT_EQ(capped.max_health, 100.0f);
    EXPECT_TRUE(capped.call_die);
    EXPECT_FALSE(capped.dead);
    EXPECT_FLOAT_EQ(capped.removal_timer, 0.0f);
    const Damageble negative(-5.0f, 100.0f);
    EXPECT_FLOAT_EQ(negative.health, -5.0f);
}

TEST(Target, StartsAtFullHealthWithZeroOffsets)
{
    LoadedMap map;
    const PlainTarget target(&map.world, 75.0f);
    EXPECT_FLOAT_EQ(target.health, 75.0f);
    EXPECT_FLOAT_EQ(target.max_health, 75.0f);
    EXPECT_EQ(target.aim_offset_local, qrn::Vector3{});
    EXPECT_EQ(target.vis_offset_local, qrn::Vector3{});
    EXPECT_EQ(target.world, &map.world);
}

TEST(Target, IsRegisteredUnderItsHandleForItsWholeLife)
{
    LoadedMap map;
    ObjectHandle first_handle = kNoObject;
    {
        const PlainTarget first(&map.world);
        const PlainTarget second(&map.world);
        first_handle = first.handle();
        EXPECT_EQ(first_handle, 0x001);
        EXPECT_EQ(second.handle(), 0x101);
        EXPECT_EQ(map.objects().object_from_handle(first.handle()), &first);
        EXPECT_EQ(map.objects().object_from_handle(second.handle()), &second);
    }
    EXPECT_EQ(map.objects().object_from_handle(first_handle), nullptr);
    const PlainTarget third(&map.world);
    EXPECT_EQ(map.objects().object_from_handle(first_handle), nullptr);
    EXPECT_EQ(handle_index(third.handle()), 0);  // the most recently freed entry, serial moved on
    EXPECT_NE(third.handle(), first_handle);
}

TEST(Target, WithoutAnObjectManagerOrWorldItHasNoHandleAndReleasesNothing)
{
    GameWorld world;  // no map loaded: no object manager
    const PlainTarget orphan(&world);
    EXPECT_EQ(orphan.handle(), kNoObject);
    const PlainTarget worldless(nullptr);
    EXPECT_EQ(worldless.handle(), kNoObject);
}

struct OffsetCase {
    const char* what;
    qrn::Matrix matrix;
    qrn::Vector3 local;
    qrn::Vector3 world;
};

class TargetOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(TargetOffsets, AreTheLocalOffsetRotatedByTheTransformRowsWithoutTranslation)
{
    LoadedMap map;
    PlainTarget target(&map.world);
    target.matrix = GetParam().matrix;
    target.aim_offset_local = GetParam().local;
    target.vis_offset_local = GetParam().local;
    qrn::Vector3 aim{9, 9, 9};
    qrn::Vector3 vis{9, 9, 9};
    EXPECT_EQ(&target.aim_offset(aim), &aim);
    EXPECT_EQ(&target.vis_offset(vis), &vis);
    for (const qrn::Vector3& got : {aim, vis}) {
        EXPECT_FLOAT_EQ(got.x, GetParam().world.x) << GetParam().what;
        EXPECT_FLOAT_EQ(got.y, GetParam().world.y) << GetParam().what;
        EXPECT_FLOAT_EQ(got.z, GetParam().world.z) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetOffsets,
    ::testing::Values(
        OffsetCase{"identity", qrn::Matrix(), {1, 2, 3}, {1, 2, 3}},
        OffsetCase{"translation ignored",
                   qrn::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1),
                   {1, 2, 3},
                   {1, 2, 3}},
        OffsetCase{"quarter turn", qrn::Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 5, 5, 1), {1, 2, 3}, {3, 2, -1}},
        OffsetCase{"scaled rows", qrn::Matrix(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), {1, 1, 1}, {2, 3, 4}},
        OffsetCase{"mixed rows",
                   qrn::Matrix(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1),
                   {1, -1, 2},
                   {1 - 4 + 14, 2 - 5 + 16, 3 - 6 + 18}}));

}  // namespace
