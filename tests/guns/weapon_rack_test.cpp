#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/InGame/Object/weapons/WeaponRackState.h"
#include "tests/guns/gun_field.h"
#include "tests/support/memory_data_store.h"
#include "tests/world_objects/case_names.h"

namespace {

using gun_test::node;

// A field with two fixed cannons, a tower and a weapon of an unknown kind.
struct RackField {
    gun_test::GunField f;
    RackField()
    {
        f.weapon("left", "gun_type: fixed_cannon\nprojectile_type: shell\nrate_of_fire: 2\n",
                 node("a", "rootbox_firepos_a", "0 0 0"));
        f.weapon("right", "gun_type: fixed_cannon\nprojectile_type: shell\nrate_of_fire: 2\n",
                 node("a", "rootbox_firepos_a", "0 0 0"));
        f.weapon("turret", "gun_type: tower\nprojectile_type: shell\n", node("a", "rootbox_firepos_a", "0 0 0"));
        f.model("turret", "gunbase", node("pivot", "rootbox_gunpos", "0 0 40"));
        f.weapon("odd", "gun_type: catapult\n", node("a", "rootbox_firepos_a", "0 0 0"));
        f.tree.write("data/graphics/weapons/bare/readme.txt", "");
        f.index();
    }
};

TEST(WeaponRack, RackWithoutSocketsTakesNoGun)
{
    RackField r;
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.add_weapon_name("fixed_cannon");
    EXPECT_FALSE(rack.add_gun("left"));
    EXPECT_EQ(rack.gun_count(), 0);
    EXPECT_EQ(rack.current_gun(), nullptr);
}

TEST(WeaponRack, GunsAreMountedInOrderAndNextGunCycles)
{
    RackField r;
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.set_sockets(2);
    rack.add_weapon_name("fixed_cannon");
    ASSERT_TRUE(rack.add_gun("left"));
    ASSERT_TRUE(rack.add_gun("right"));
    EXPECT_FALSE(rack.add_gun("left"));  // full
    std::vector<std::string> current;
    for (int i = 0; i < 3; ++i) {
        current.push_back(rack.current_gun()->name());
        rack.next_gun();
    }
    EXPECT_EQ(current, (std::vector<std::string>{"left", "right", "left"}));
    rack.clear_guns();
    EXPECT_EQ(rack.current_gun(), nullptr);
    rack.next_gun();
    EXPECT_EQ(TestAccess::state(rack).current, -1);
}

struct TypeCase {
    const char* what;
    const char* accepted;
    const char* weapon;
    bool mounted;
};

class RackTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(RackTypes, OnlyAcceptedKnownGunTypesAreMounted)
{
    const TypeCase& c = GetParam();
    RackField r;
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.set_sockets(3);
    rack.add_weapon_name(c.accepted);
    EXPECT_EQ(rack.add_gun(c.weapon), c.mounted);
    EXPECT_EQ(rack.gun_count(), c.mounted ? 1 : 0);
    if (c.mounted) EXPECT_EQ(rack.current_gun()->gun_type(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Types, RackTypes,
                         ::testing::Values(TypeCase{"fixed cannon", "fixed_cannon", "left", true},
                                           TypeCase{"tower", "tower", "turret", true},
                                           TypeCase{"not accepted", "tower", "left", false},
                                           TypeCase{"accepted but no gun class", "catapult", "odd", false},
                                           TypeCase{"missing file", "(none)", "bare", false}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             return world_test::case_name(info.param.what);
                         });

TEST(WeaponRack, MissingWeaponFolderIsAnError)
{
    RackField r;
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.set_sockets(1);
    rack.add_weapon_name("fixed_cannon");
    EXPECT_THROW(rack.add_gun("ghost"), std::runtime_error);
}

struct SideCase {
    const char* what;
    qrn::Vector3 first_row;
    int side;
};

class RackSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(RackSides, SocketFirstRowGivesTheSide)
{
    const SideCase& c = GetParam();
    WeaponRack rack(nullptr, nullptr);
    TestAccess::state(rack).side = 2;  // what no rule applies to would keep
    qrn::Matrix m;
    m.set_row(0, c.first_row);
    m.set_translation({1.0f, 2.0f, 3.0f});
    rack.set_transform(m);
    EXPECT_EQ(TestAccess::state(rack).side, c.side);
    EXPECT_EQ(TestAccess::state(rack).node.position(), (qrn::Vector3{1.0f, 2.0f, 3.0f}));
}

INSTANTIATE_TEST_SUITE_P(Sides, RackSides,
                         ::testing::Values(SideCase{"front", {1, 0, 0}, 0}, SideCase{"back", {-1, 0, 0}, 3},
                                           SideCase{"one side", {0, 1, 0}, 1}, SideCase{"other side", {0, -1, 0}, 2},
                                           SideCase{"squared length", {0.5f, 0.5f, 0.707f}, 1},
                                           SideCase{"straight up keeps front", {0, 0, 1}, 0}),
                         [](const ::testing::TestParamInfo<SideCase>& info) {
                             return world_test::case_name(info.param.what);
                         });

TEST(WeaponRack, NetworkClientNeedsABlankAfterTheGunTypeKey)
{
    RackField r;
    fake(r.f.field.connection).state = ConnectionManager::kConnected;
    for (const auto& [text, mounted] :
         {std::pair{"gun_type:fixed_cannon\n", false}, std::pair{"gun_type: fixed_cannon\n", true}}) {
        auto bytes = std::make_shared<std::string>(std::string(text) + "projectile_type: shell\n");
        qrn::Archive served("served", std::make_unique<corvane_test::MemoryDataStore>(bytes), 0,
                            static_cast<std::uint32_t>(bytes->size()), false);
        fake(r.f.field.connection).archives["data\\graphics\\weapons\\left\\properties.txt"] = &served;
        WeaponRack rack(&r.f.field.world, nullptr);
        rack.set_sockets(1);
        rack.add_weapon_name("fixed_cannon");
        EXPECT_EQ(rack.add_gun("left"), mounted) << text;
    }
    // Without the folder here, the client refuses without asking.
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.set_sockets(1);
    rack.add_weapon_name("fixed_cannon");
    EXPECT_FALSE(rack.add_gun("ghost"));
}

TEST(WeaponRack, ThreatVectorSumsTheGuns)
{
    RackField r;
    WeaponRack rack(&r.f.field.world, nullptr);
    rack.set_sockets(2);
    rack.add_weapon_name("fixed_cannon");
    ASSERT_TRUE(rack.add_gun("left"));
    rack.update();
    const qrn::Vector3 point{1000.0f, 300.0f, 200.0f};
    const qrn::Vector3 one = rack.threat_vector(point, {}, 50.0f);
    // Sideways out of the line of fire: 100000 / (200 - 50) * the half-second interval.
    EXPECT_NEAR(one.x, 0.0f, 1e-3f);
    EXPECT_NEAR(one.y, 0.0f, 1e-3f);
    EXPECT_NEAR(one.z, 100000.0f / 150.0f * 0.5f, 1e-2f);
    ASSERT_TRUE(rack.add_gun("right"));
    rack.update();
    const qrn::Vector3 two = rack.threat_vector(point, {}, 50.0f);
    EXPECT_NEAR(two.z, 2.0f * one.z, 1e-2f);
    EXPECT_EQ(rack.threat_vector({-1000.0f, 0.0f, 0.0f}, {}, 50.0f), qrn::Vector3{});
}

}  // namespace
