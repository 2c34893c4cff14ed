#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "engine/script/callback_values.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/hud/hud_support.h"

namespace {

using namespace hud_test;

// The player's car: speed, rpm, health, nitro; four weapon racks (a limited
// gun, no gun, an unlimited gun, a gun whose maximum is 0); an ammunition box
// of three types, the last one the car cannot carry; secondary slot 1 selected
// with two racks.
constexpr float kSpeed = 1250.0f;
constexpr float kRpm = 3200.0f;
constexpr float kHealth = 60.0f;
constexpr float kMaxHealth = 80.0f;
constexpr int kNitro = 2;
constexpr int kShots = 30;
constexpr int kMaxShots = 120;
constexpr unsigned kBullets = 50;
constexpr unsigned kMaxBullets = 200;
constexpr unsigned kMaxRockets = 10;

class HudScript : public ::testing::Test, public HudFixture {
protected:
    HudScript()
    {
        driver.set_health(kHealth);
        Car::State& car = fake_car::state(*driver.car());
        car.rpm = kRpm;
        car.nitro_ready = true;
        driver.car()->nitro_count = kNitro;

        const char* weapons[] = {"cannon", "", "minigun", "dud"};
        for (const char* weapon : weapons) {
            auto& rack = racks.emplace_back(std::make_unique<WeaponRack>(&world, nullptr));
            if (*weapon != '\0') {
                rack->add_weapon_name(weapon);
                rack->add_gun(weapon);
            }
            car.racks.push_back(rack.get());
        }
        gun(0).shots = kShots;
        gun(0).max_shot = kMaxShots;
        gun(3).shots = 0;
        gun(3).max_shot = 0;  // -1 for both stays on the unlimited minigun

        fake_arms::state(projectiles).ammo_types = {"bullets", "rockets", "mines"};
        fake_arms::state(projectiles).ammo_max = {kMaxBullets, kMaxRockets, 0};
        box.reset(projectiles.create_ammo_box());
        box->set_ammo(0, kBullets);
        car.ammo_box = box.get();

        driver.car()->current_slot = 1;
        car.slots[1] = {racks[0].get(), racks[2].get()};
        car.slot_weapon_names[1] = "cannon";
    }

    RecordingGun& gun(std::size_t rack)
    {
        return *fake_arms::state(*racks[rack]).guns.front();
    }

    void set_speed(float speed) { fake_car::state(*driver.car()).speed = speed; }

    struct BoxDeleter {
        void operator()(AmmoBox* box) const { AmmoBox::destroy(box); }
    };

    FakeDriver driver{&world, kMaxHealth, 0, "player"};
    std::vector<std::unique_ptr<WeaponRack>> racks;
    ProjectileManager projectiles{&world};
    std::unique_ptr<AmmoBox, BoxDeleter> box;
};

TEST_F(HudScript, TheHudListsNameThenItsMembersInOrderWithThreeProperties)
{
    auto hud = make_hud(scene_of(kCamera));
    qrn::MemberList members;
    hud->bind(qrn::ScopeHandle(), members);
    const std::vector<std::string> expected = {
        "name",
        "set_input_focus", "has_focus", "input_data", "car_speed", "car_speed_scale", "car_rpm", "car_relative_life",
        "car_life", "car_life_capacity", "car_nitro_ready", "car_nitro_left", "has_weapon", "weapon_relative_ammo",
        "weapon_ammo", "weapon_ammo_capacity", "weapon_name", "has_ammo", "relative_ammo", "ammo", "ammo_capacity",
        "ammo_name", "ammo_id", "selected_slot_name", "selected_slot_count", "acquire_input", "release_input",
        "new_list_box", "delete_list_box", "get_list_box", "last_victim_relative_life", "last_victim_life",
        "last_victim_life_capacity", "last_victim_name", "last_hit_time", "last_victim_enemy", "set_radar_visibility",
        "set_radar_pos", "set_radar_radius", "set_radar_range", "set_radar_text_pos",
        "set_radar_default_blip_texture", "set_radar_default_blip_size", "set_radar_default_healthbar_size",
        "set_radar_default_arrow_texture", "set_radar_default_font", "set_radar_default_text_size", "cinema_mode",
        "triangle_count", "vertex_count", "textures_in_use", "texture_memory_in_use", "vertex_buffers_in_use",
        "vertex_memory_in_use"};
    ASSERT_EQ(expected.size(), 54u);
    std::vector<std::string> names;
    std::vector<std::string> properties;
    for (auto& [name, value] : members) {
        names.push_back(name);
        if (value->is_a(qrn::VarCallbackValue::type_id))
            properties.push_back(name);
        else if (name != "name")
            EXPECT_TRUE(value->is_a(qrn::CallbackValue::type_id)) << name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(properties, (std::vector<std::string>{"input_data", "car_speed_scale", "cinema_mode"}));
}

TEST_F(HudScript, CarWeaponAndAmmunitionMembersAnswerTheirTablesWithAndWithoutAPlayer)
{
    const std::string no_argument = as_error("You must give an argument to script");
    struct Case {
        bool player;
        float speed;
        std::string before;
        std::string expression;
        std::string expected;
    };
    const Case cases[] = {
        // The speed and its factor.
        {true, 0.0f, "", "HUD.car_speed()", as_float(0.0f)},
        {true, kSpeed, "", "HUD.car_speed()", as_float(0.036f * kSpeed)},
        {true, kSpeed, "", "HUD.car_speed_scale", as_float(0.036f)},
        {true, kSpeed, "HUD.car_speed_scale := \"mph\";", "HUD.car_speed()", as_float(0.0223694f * kSpeed)},
        {true, kSpeed, "HUD.car_speed_scale := \"mph\"; HUD.car_speed_scale := \"kmph\";", "HUD.car_speed()",
         as_float(0.036f * kSpeed)},
        {true, kSpeed, "HUD.car_speed_scale := \"KMPH\";", "HUD.car_speed_scale", as_float(0.0223694f)},
        {true, kSpeed, "HUD.car_speed_scale := 1;", "HUD.car_speed()", as_float(kSpeed)},
        {true, kSpeed, "HUD.car_speed_scale := 1; HUD.car_speed_scale := true;", "HUD.car_speed()", as_float(kSpeed)},
        // The car's other state.
        {true, kSpeed, "", "HUD.car_rpm()", as_float(kRpm)},
        {true, kSpeed, "", "HUD.car_relative_life()", as_float(kHealth / kMaxHealth)},
        {true, kSpeed, "", "HUD.car_life()", as_float(kHealth)},
        {true, kSpeed, "", "HUD.car_life_capacity(1, 2)", as_float(kMaxHealth)},
        {true, kSpeed, "", "HUD.car_nitro_ready()", as_boolean(true)},
        {true, kSpeed, "", "HUD.car_nitro_left()", as_integer(kNitro)},
        // Weapon racks by index.
        {true, kSpeed, "", "HUD.has_weapon()", as_integer(4)},
        {true, kSpeed, "", "HUD.has_weapon(0)", as_boolean(true)},
        {true, kSpeed, "", "HUD.has_weapon(0.9)", as_boolean(true)},
        {true, kSpeed, "", "HUD.has_weapon(-1)", as_boolean(false)},
        {true, kSpeed, "", "HUD.has_weapon(4)", as_boolean(false)},
        {true, kSpeed, "", "HUD.has_weapon(1)", as_boolean(false)},
        {true, kSpeed, "", "HUD.has_weapon(\"0\")", "Void"},
        {true, kSpeed, "", "HUD.weapon_ammo(0)", as_integer(kShots)},
        {true, kSpeed, "", "HUD.weapon_ammo_capacity(0)", as_integer(kMaxShots)},
        {true, kSpeed, "", "HUD.weapon_relative_ammo(0)", as_float(static_cast<float>(kShots) / kMaxShots)},
        {true, kSpeed, "", "HUD.weapon_name(0)", as_string("cannon")},
        {true, kSpeed, "", "HUD.weapon_ammo(\"0\")", as_integer(0)},
        {true, kSpeed, "", "HUD.weapon_ammo_capacity(\"0\")", "Void"},
        {true, kSpeed, "", "HUD.weapon_relative_ammo(\"0\")", "Void"},
        {true, kSpeed, "", "HUD.weapon_name(\"0\")", as_string("")},
        {true, kSpeed, "", "HUD.weapon_ammo(2)", as_integer(-1)},
        {true, kSpeed, "", "HUD.weapon_ammo_capacity(2)", as_integer(-1)},
        {true, kSpeed, "", "HUD.weapon_relative_ammo(2)", as_float(1.0f)},
        {true, kSpeed, "", "HUD.weapon_relative_ammo(3)", as_float(0.0f)},
        {true, kSpeed, "", "HUD.weapon_relative_ammo(1)", as_float(0.0f)},
        {true, kSpeed, "", "HUD.weapon_ammo_capacity(1)", as_integer(0)},
        {true, kSpeed, "", "HUD.weapon_name(9)", as_string("")},
        {true, kSpeed, "", "HUD.weapon_ammo()", no_argument},
        // Ammunition by index or name.
        {true, kSpeed, "", "HUD.has_ammo()", as_integer(3)},
        {true, kSpeed, "", "HUD.has_ammo(\"rockets\")", as_boolean(true)},
        {true, kSpeed, "", "HUD.has_ammo(2)", as_boolean(false)},
        {true, kSpeed, "", "HUD.has_ammo(\"shells\")", as_boolean(false)},
        {true, kSpeed, "", "HUD.has_ammo(true)", "Void"},
        {true, kSpeed, "", "HUD.ammo(\"bullets\")", as_integer(kBullets)},
        {true, kSpeed, "", "HUD.ammo(0)", as_integer(kBullets)},
        {true, kSpeed, "", "HUD.ammo(\"shells\")", as_integer(0)},
        {true, kSpeed, "", "HUD.ammo(true)", as_integer(0)},
        {true, kSpeed, "", "HUD.ammo_capacity(\"bullets\")", as_integer(kMaxBullets)},
        {true, kSpeed, "", "HUD.ammo_capacity(\"shells\")", as_integer(0)},
        {true, kSpeed, "", "HUD.ammo_capacity(true)", "Void"},
        {true, kSpeed, "", "HUD.relative_ammo(0)", as_float(static_cast<float>(kBullets) / kMaxBullets)},
        {true, kSpeed, "", "HUD.relative_ammo(\"mines\")", as_float(0.0f)},
        {true, kSpeed, "", "HUD.relative_ammo(true)", "Void"},
        {true, kSpeed, "", "HUD.ammo_name(1)", as_string("rockets")},
        {true, kSpeed, "", "HUD.ammo_name(\"rockets\")", as_string("")},
        {true, kSpeed, "", "HUD.ammo_id(\"rockets\")", as_integer(1)},
        {true, kSpeed, "", "HUD.ammo_id(\"shells\")", as_integer(-1)},
        {true, kSpeed, "", "HUD.ammo_id(0)", as_integer(-1)},
        {true, kSpeed, "", "HUD.ammo()", no_argument},
        // The selected secondary slot.
        {true, kSpeed, "", "HUD.selected_slot_name()", as_string("cannon")},
        {true, kSpeed, "", "HUD.selected_slot_count()", as_integer(2)},
        // Before the map hands the player over.
        {false, kSpeed, "", "HUD.car_speed()", as_float(0.0f)},
        {false, kSpeed, "", "HUD.car_relative_life()", as_float(0.0f)},
        {false, kSpeed, "", "HUD.car_nitro_ready()", as_boolean(false)},
        {false, kSpeed, "", "HUD.car_nitro_left()", as_integer(0)},
        {false, kSpeed, "", "HUD.has_weapon()", as_integer(0)},
        {false, kSpeed, "", "HUD.has_weapon(0)", as_integer(0)},
        {false, kSpeed, "", "HUD.weapon_name(0)", as_string("")},
        {false, kSpeed, "", "HUD.weapon_relative_ammo(0)", as_float(0.0f)},
        {false, kSpeed, "", "HUD.weapon_ammo_capacity(\"0\")", as_integer(0)},
        {false, kSpeed, "", "HUD.weapon_ammo()", no_argument},
        {false, kSpeed, "", "HUD.ammo_capacity()", no_argument},
        {false, kSpeed, "", "HUD.has_ammo()", as_integer(0)},
        {false, kSpeed, "", "HUD.ammo_id(\"bullets\")", as_integer(-1)},
        {false, kSpeed, "", "HUD.ammo_name(0)", as_string("")},
        {false, kSpeed, "", "HUD.selected_slot_name()", as_string("")},
        {false, kSpeed, "", "HUD.selected_slot_count()", as_integer(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.player ? "player: " : "no player: ") + c.before + " " + c.expression);
        set_speed(c.speed);
        auto hud = make_hud(scene_of(kCamera));
        if (c.player) hud->set_player(&driver);
        EXPECT_EQ(evaluate({hud.get()}, c.expression, c.before), c.expected);
    }
}

TEST_F(HudScript, RelativeMembersAnswerZeroWhenTheirWholeIsZero)
{
    auto hud = make_hud(scene_of(kCamera));
    hud->set_player(&driver);
    driver.max_health = 0.0f;
    driver.health = 0.0f;
    state(*hud).last_victim_life_capacity = 0.0f;
    for (const char* member : {"HUD.car_relative_life()", "HUD.last_victim_relative_life()",
                               "HUD.weapon_relative_ammo(3)", "HUD.relative_ammo(2)"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(evaluate({hud.get()}, member), as_float(0.0f));
    }
}

TEST_F(HudScript, LastVictimMembersReadTheHitRecord)
{
    struct Case {
        std::string expression;
        std::string before_any_hit;
        std::string after_hit;
    };
    FakeDriver victim(&world, 90.0f, 0, "Rex");
    victim.set_health(45.0f);
    const Case cases[] = {
        {"HUD.last_victim_relative_life()", as_float(0.0f), as_float(0.5f)},
        {"HUD.last_victim_life()", as_float(0.0f), as_float(45.0f)},
        {"HUD.last_victim_life_capacity()", as_float(1.0f), as_float(90.0f)},
        {"HUD.last_victim_name()", as_string(""), as_string("Rex")},
        {"HUD.last_hit_time()", as_float(0.0f), as_float(7.25f)},
        {"HUD.last_victim_enemy()", as_boolean(false), as_boolean(true)},
    };
    auto hud = make_hud(scene_of(kCamera));
    for (const Case& c : cases) EXPECT_EQ(evaluate({hud.get()}, c.expression), c.before_any_hit) << c.expression;
    hud->set_player(&driver);
    test_world::state(world).game_time = 7.25f;
    RangedHitMessage hit(1.0f, driver.handle(), victim.handle(), 0, 5.0f);
    hud->on_ranged_hit(hit);
    for (const Case& c : cases) EXPECT_EQ(evaluate({hud.get()}, c.expression), c.after_hit) << c.expression;
}

TEST_F(HudScript, CinemaModeIsTheWorldsRequestedFlagUntilAScriptChangesIt)
{
    auto hud = make_hud(scene_of(kCamera));
    EXPECT_EQ(evaluate({hud.get()}, "HUD.cinema_mode"), as_boolean(true));
    EXPECT_EQ(evaluate({hud.get()}, "HUD.cinema_mode", "HUD.cinema_mode := false;"), as_boolean(false));
    EXPECT_FALSE(world.cinema_requested());
    // Any value's truth, without a check of its kind.
    EXPECT_EQ(evaluate({hud.get()}, "HUD.cinema_mode", "HUD.cinema_mode := 1;"), as_boolean(true));
    EXPECT_TRUE(world.cinema_requested());
}

TEST_F(HudScript, RenderStatisticsAreFloatsOfTheCountersSampledLast)
{
    device.counters64[0] = 5000000000ull;  // past 32 bits
    device.counters64[1] = 12;
    device.counters32[0] = 3000000000u;  // past the signed 32-bit range
    device.counters32[1] = 4096;
    device.counters32[2] = 7;
    device.counters32[3] = 8192;
    auto hud = make_hud(scene_of(kCamera));
    device.counters32[0] = 1;  // not read at the call: only the update samples again
    struct Case {
        const char* expression;
        float expected;
    };
    const Case cases[] = {
        {"HUD.triangle_count()", 5000000000.0f},   {"HUD.vertex_count()", 12.0f},
        {"HUD.textures_in_use()", 3000000000.0f},  {"HUD.texture_memory_in_use()", 4096.0f},
        {"HUD.vertex_buffers_in_use()", 7.0f},     {"HUD.vertex_memory_in_use()", 8192.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate({hud.get()}, c.expression), as_float(c.expected)) << c.expression;
    hud->update();
    EXPECT_EQ(evaluate({hud.get()}, "HUD.textures_in_use()"), as_float(1.0f));
}

}  // namespace
