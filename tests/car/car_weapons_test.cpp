// The car's weapons and nitro: racks armed by socket and grouped into slots,
// primary, secondary and front-group fire, slot cycling and selection, the
// HUD queries, the explosion and the nitro charges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::state;

// A loaded car whose chassis has a rack for each socket, in this order; every
// rack accepts every weapon of the test.
struct ArmedCar {
    CarWorld w;
    std::unique_ptr<Car> car;

    explicit ArmedCar(const std::vector<std::string>& sockets)
    {
        w.add_profile("buggy", car_test::drivable_profile());
        for (const std::string& socket : sockets) w.model_nodes["chassis"].push_back("rootbox " + socket);
        car = w.load("buggy");
        for (WeaponRack* rack : car->weapon_racks())
            fake_arms::state(*rack).accepted = {"minigun", "rocket", "mine", "laser", "flame", "cannon"};
    }
    WeaponRack& rack(std::size_t i) { return *car->weapon_racks().at(i); }
    RecordingGun* gun(std::size_t i) { return static_cast<RecordingGun*>(rack(i).current_gun()); }
    std::size_t fired(std::size_t i) { return gun(i) ? gun(i)->log.count("fire") : 0u; }
    // Shots fired by every rack, in rack order.
    std::vector<std::size_t> shots()
    {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < car->weapon_racks().size(); ++i) out.push_back(fired(i));
        return out;
    }
};

TEST(CarWeapons, RacksWithTheSameWeaponShareASlotAndFireTogether)
{
    const struct {
        std::string side_a, side_b;
        std::size_t slot0, slot1;  // racks in slots 0 and 1
        std::vector<std::size_t> shots;  // after fire_secondary(-1), racks: primary, side_a, side_b
    } cases[] = {
        {"rocket", "rocket", 2, 0, {0, 1, 1}},
        {"rocket", "mine", 1, 1, {0, 1, 0}},
        {"", "mine", 1, 0, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        ArmedCar a({"primary", "side_a", "side_b"});
        a.car->set_weapons({"minigun", "", "", c.side_a, c.side_b, ""});
        const auto& slots = a.car->secondary_slots();
        EXPECT_EQ(slots[0].size(), c.slot0) << c.side_a << "/" << c.side_b;
        EXPECT_EQ(slots[1].size(), c.slot1) << c.side_a << "/" << c.side_b;
        EXPECT_EQ(a.car->current_slot, 0);
        a.car->fire_secondary(-1);
        EXPECT_EQ(a.shots(), c.shots) << c.side_a << "/" << c.side_b;
        a.car->fire_primary();
        EXPECT_EQ(a.fired(0), 1u) << "the primary rack is in no slot";
    }
}

TEST(CarWeapons, FireSecondaryBySlotNumber)
{
    // Racks: primary, front_a, side_a, back_a, front_b (side 0 for both fronts).
    const struct {
        int slot;
        std::vector<std::size_t> shots;
    } cases[] = {
        {-1, {0, 1, 0, 0, 0}},  // the current slot 0: front_a
        {1, {0, 0, 1, 0, 0}},   // side_a
        {4, {0, 0, 0, 0, 0}},   // an empty slot
        {5, {0, 1, 0, 0, 1}},   // the front group without the primary rack
        {17, {0, 1, 0, 0, 1}},
        {-2, {0, 0, 0, 0, 0}},  // below -1 names nothing
        {-16, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ArmedCar a({"primary", "front_a", "side_a", "back_a", "front_b"});
        fake_arms::state(a.rack(0)).side = 0;
        fake_arms::state(a.rack(2)).side = 1;
        fake_arms::state(a.rack(3)).side = 3;
        a.car->set_weapons({"minigun", "rocket", "laser", "mine", "flame", "cannon"});
        a.car->fire_secondary(c.slot);
        EXPECT_EQ(a.shots(), c.shots) << "slot " << c.slot;
    }
}

TEST(CarWeapons, ACarWithoutRacksOrWithoutAPrimaryRackFiresNothing)
{
    {
        ArmedCar none({});
        none.car->fire_primary();
        none.car->fire_secondary(-1);
        none.car->fire_secondary(5);
        none.car->set_target(9);
        EXPECT_EQ(state(*none.car).target, -1) << "a car without racks keeps its target";
    }
    ArmedCar sides({"side_a"});
    sides.car->set_weapons({"minigun", "", "", "rocket", "", ""});
    sides.car->fire_primary();
    EXPECT_EQ(sides.fired(0), 0u) << "the rack at index 0 is no primary rack";
}

TEST(CarWeapons, SlotCyclingAndSelectionFollowTheShotsLeft)
{
    // Shots left of the guns of slots 0 to 4, the current slot, the operation and the slot after it.
    const struct {
        std::vector<int> shots;
        int current;
        const char* operation;
        int argument;
        int expected;
    } cases[] = {
        {{0, 0, 5, 0, 0}, 2, "next", 0, 2},      // found on the fifth try
        {{0, 0, 5, 0, 0}, 2, "previous", 0, 2},
        {{3, 0, 0, -1, 0}, 0, "next", 0, 3},     // unlimited counts for cycling
        {{3, 0, 0, -1, 0}, 0, "previous", 0, 3},
        {{0, 0, 0, 0, 0}, 1, "next", 0, 1},      // none can fire: unchanged
        {{3, 0, 0, -1, 0}, 0, "select", 3, 0},   // unlimited does not count for selection
        {{3, 0, 0, 7, 0}, 0, "select", 3, 3},
        {{3, 0, 0, 7, 0}, 0, "select", 1, 0},    // no shots
        {{3, 0, 0, 7, 0}, 0, "select", 5, 0},    // no such slot
        {{3, 0, 0, 7, 0}, 0, "select", -1, 0},
    };
    const std::array<std::string, 6> weapons{"minigun", "rocket", "mine", "laser", "flame", "cannon"};
    for (const auto& c : cases) {
        ArmedCar a({"front_a", "front_b", "side_a", "side_b", "back_a"});
        a.car->set_weapons(weapons);
        for (std::size_t i = 0; i < 5; ++i) a.gun(i)->shots = c.shots[i];
        a.car->current_slot = static_cast<std::int8_t>(c.current);
        const std::string op = c.operation;
        if (op == "next") a.car->next_weapon_slot();
        if (op == "previous") a.car->previous_weapon_slot();
        if (op == "select") a.car->select_weapon_slot(c.argument);
        EXPECT_EQ(a.car->current_slot, c.expected) << op << " " << c.argument << " from " << c.current;
    }
}

TEST(CarWeapons, TheHudQueriesNameTheCurrentSlotForZeroButCountSlotZero)
{
    ArmedCar a({"front_a", "side_a", "side_b", "back_a"});
    a.car->set_weapons({"", "rocket", "", "mine", "mine", "flame"});
    a.car->current_slot = 1;
    const struct {
        int slot;
        std::string name;
        int count;
    } cases[] = {{-1, "mine", 2}, {0, "mine", 1}, {1, "mine", 2}, {2, "flame", 1}, {3, "", 0}, {7, "mine", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(a.car->weapon_name(c.slot), c.name) << c.slot;
        EXPECT_EQ(a.car->weapon_count(c.slot), c.count) << c.slot;
    }
}

TEST(CarNitro, ChargesStayWithinZeroAndTheMostAndOneUseWaitsForTheDuration)
{
    CarWorld w;
    Car car(&w.world);
    const struct {
        int held, most, added, expected;
    } cases[] = {{2, 3, -5, 0}, {0, 3, 10, 3}, {1, 3, 1, 2}, {2, 0, 1, 0}};
    for (const auto& c : cases) {
        car.nitro_count = c.held;
        car.nr_nitro = c.most;
        car.add_nitro(c.added);
        EXPECT_EQ(car.nitro_count, c.expected) << c.held << " + " << c.added;
    }

    car.nr_nitro = 3;
    car.nitro_count = 2;
    test_world::state(w.world).game_time = 1.0f;
    EXPECT_TRUE(car.can_use_nitro()) << "the first use is possible at once";
    car.use_nitro();
    EXPECT_EQ(car.nitro_count, 1);
    test_world::state(w.world).game_time = 6.9f;
    car.use_nitro();
    EXPECT_EQ(car.nitro_count, 1) << "before the duration has passed";
    test_world::state(w.world).game_time = 7.0f;
    car.use_nitro();
    EXPECT_EQ(car.nitro_count, 0);
    test_world::state(w.world).game_time = 20.0f;
    car.use_nitro();
    EXPECT_EQ(car.nitro_count, 0) << "no charge left";
}

TEST(CarExplosion, ThrowsGibsStartsTheCarGibEffectAndDropsThePickups)
{
    CarWorld w;
    car_test::Profile profile = car_test::drivable_profile();
    w.add_profile("buggy", profile);
    w.model_nodes["chassis"] = {"gib_spawn: debris", "gib_spawn: debris"};
    fake_arms::state(w.projectiles).types = {"debris"};
    auto car = w.load("buggy");
    state(*car).pickup_types = {3};
    car->explode();
    for (const auto& producer : fake_arms::state(w.projectiles).issued) {
        ASSERT_EQ(producer->shots.size(), 1u);
        EXPECT_EQ(producer->shots[0].target, -1);
    }
    EXPECT_EQ(fake_arms::state(w.projectiles).issued.size(), 2u);
    const auto effects = fake_effects::state(w.effects).log.named("spawn_effect");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].args[0], "5");
    const auto drops = fake_arms::state(w.pickups).log.named("spawn_pickup");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].args[0], "3");
    EXPECT_EQ(drops[0].args[1], "true");
}

}  // namespace
