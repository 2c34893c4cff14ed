// Pickup scripts: reading the event blocks with their errors, whether a car
// may take a pickup, and what the instructions do when they run.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/pickups/pickup_field.h"

namespace {

using pickup_test::Field;
using pickup_test::load_error;
using Kind = PickUpInstruction::Kind;

std::string pickup(const std::string& blocks, const std::string& name = "pack")
{
    return R"(<pickup name=")" + name + R"(" object="packs\)" + name + R"(">)" + blocks + "</pickup>";
}

const PickUpScript& script(Field& f, int type = 0) { return *f.state().types.at(static_cast<std::size_t>(type))->script; }

struct ReadCase {
    const char* what;
    std::string blocks;
    std::string error;  // empty: loads
    std::function<void(const PickUpScript&)> check;
};

TEST(PickUpScripts, EventBlocksAreReadWithTheirErrors)
{
    const ReadCase cases[] = {
        {"negative life", R"(<on_pickup><life ammount="-5"/></on_pickup>)",
         "PickUP - life - pack - Cant give negative life! If you want to damage the car, fire a projectile instead!",
         nullptr},
        {"life without amount", R"(<on_pickup><life/></on_pickup>)", "PickUp life must have ammount parameter!",
         nullptr},
        {"an amount that is no number", R"(<on_pickup><life ammount="lots"/></on_pickup>)",
         "PickUp life - pack - ammount must be a number!", nullptr},
        {"seconds that are no number", R"(<on_spawn><life_time seconds="soon"/></on_spawn>)",
         "PickUp life_time - pack - seconds must be a number!", nullptr},
        {"ammo without type", R"(<on_pickup><ammo ammount="1"/></on_pickup>)",
         "PickUp ammo must have ammo_type parameter!", nullptr},
        {"nitro without amount", R"(<on_pickup><nitro/></on_pickup>)", "PickUp nitro must have a ammount parameter!",
         nullptr},
        {"call with another script", R"(<on_pickup><call function="f" script="map"/></on_pickup>)",
         R"(PickUp call, script parameter can only be "hud", "mission" or "multiplayer")", nullptr},
        {"call without function", R"(<on_spawn><call script="mission"/></on_spawn>)",
         "PickUp call must have a function parameter!", nullptr},
        {"fire of an unknown projectile", R"(<on_remove><fire projectile="nuke"/></on_remove>)",
         "PickUp :: Projectile nuke not found in Projectile Manager!", nullptr},
        {"two blips", R"(<on_spawn><radar><blip show="true"/><blip show="true"/></radar></on_spawn>)",
         "radar block can have only ONE blip entry!", nullptr},
        {"arrows only", R"(<on_spawn><radar><arrow show="true"/></radar></on_spawn>)",
         "radar element must contain exactly ONE blip element!", nullptr},
        {"a text without show", R"(<on_spawn><radar><blip show="true"/><text data="x"/></radar></on_spawn>)",
         "PickUp text must have show parameter!", nullptr},
        {"a bad arrow flag", R"(<on_spawn><radar><blip show="true"/><arrow show="true" docked="yes"/></radar></on_spawn>)",
         R"(arrow docked parameter must be either "true" or "false"!)", nullptr},
        {"a blip and a hidden arrow make one instruction",
         R"(<on_spawn><radar><blip show="false" color="0xff00ff80"/><arrow show="false"/></radar></on_spawn>)", "",
         [](const PickUpScript& s) {
             ASSERT_EQ(s.on_spawn().size(), 1u);
             const PickUpInstruction& blip = s.on_spawn()[0];
             EXPECT_EQ(blip.kind, Kind::kRadarBlip);
             EXPECT_FLOAT_EQ(blip.amount, 0.05f);
             EXPECT_FLOAT_EQ(blip.color[0], 0.0f);
             EXPECT_FLOAT_EQ(blip.color[1], 1.0f);
             EXPECT_FLOAT_EQ(blip.color[2], 128.0f / 255.0f);
         }},
        {"the blip comes first, then arrows and texts in order; a bad colour stays white",
         R"(<on_spawn><radar><text show="true"/><arrow show="true"/><blip show="true" color="red"/></radar></on_spawn>)",
         "",
         [](const PickUpScript& s) {
             ASSERT_EQ(s.on_spawn().size(), 3u);
             EXPECT_EQ(s.on_spawn()[0].kind, Kind::kRadarBlip);
             EXPECT_FLOAT_EQ(s.on_spawn()[0].color[1], 1.0f);
             EXPECT_EQ(s.on_spawn()[1].kind, Kind::kRadarText);
             EXPECT_EQ(s.on_spawn()[2].kind, Kind::kRadarArrow);
         }},
        {"taker instructions outside on_pickup and weapon elements are skipped",
         R"(<on_spawn><life ammount="5"/><nitro ammount="1"/><life_time seconds="3"/></on_spawn>)"
         R"(<on_pickup><give_weapon/><life ammount="0"/><ammo ammo_type="shells" ammount="3"/></on_pickup>)",
         "",
         [](const PickUpScript& s) {
             ASSERT_EQ(s.on_spawn().size(), 1u);
             EXPECT_EQ(s.on_spawn()[0].kind, Kind::kLifeTime);
             ASSERT_EQ(s.on_pickup().size(), 2u);
             EXPECT_EQ(s.on_pickup()[0].kind, Kind::kLife);
             EXPECT_EQ(s.on_pickup()[1].index, 1);
             EXPECT_EQ(s.on_pickup()[1].count, 3);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        EXPECT_EQ(load_error(f, pickup(c.blocks)), c.error);
        if (c.error.empty()) {
            ASSERT_EQ(f.state().types.size(), 1u);
            if (c.check) c.check(script(f));
        } else {
            EXPECT_TRUE(f.state().types.empty());
        }
    }
}

// Who may take what: the car's health, ammunition and nitro against the kind's on_pickup.
struct TakeCase {
    const char* what;
    std::string on_pickup;
    float health;
    std::function<void(Car&)> setup;
    bool takes;
};

TEST(PickUpScripts, ACarTakesOnlyWhatWouldHelpIt)
{
    const TakeCase cases[] = {
        {"hurt car, health pack", R"(<life ammount="50"/>)", 40.0f, nullptr, true},
        {"full car, health pack", R"(<life ammount="50"/>)", 100.0f, nullptr, false},
        {"hurt car, empty health pack", R"(<life ammount="0"/>)", 40.0f, nullptr, true},
        {"dead car", R"(<life ammount="50"/>)", 0.0f, nullptr, false},
        {"calls only", R"(<call function="f" script="mission"/><play_effect effect="flash"/>)", 40.0f, nullptr,
         false},
        {"undefined ammunition", R"(<ammo ammo_type="arrows" ammount="5"/>)", 40.0f, nullptr, false},
        {"ammunition below its maximum", R"(<ammo ammo_type="shells" ammount="5"/>)", 100.0f, nullptr, true},
        {"ammunition full", R"(<ammo ammo_type="shells" ammount="5"/>)", 100.0f,
         [](Car& car) { car.ammo_box()->set_ammo(1, 20); }, false},
        {"nitro below its maximum", R"(<nitro ammount="1"/>)", 100.0f, nullptr, true},
        {"nitro full", R"(<nitro ammount="1"/>)", 100.0f, [](Car& car) { car.nitro_count = car.nr_nitro; }, false},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        f.load(pickup("<on_pickup>" + c.on_pickup + "</on_pickup>"));
        FakeDriver& driver = f.add_driver({0.0f, 0.0f, 0.0f}, c.health);
        if (c.setup) c.setup(*driver.car());
        EXPECT_EQ(script(f).can_pick_up(&driver), c.takes);
    }
}

TEST(PickUpScripts, OnPickupHealsRearmsAndRefuelsTheTaker)
{
    Field f;
    f.load(pickup(R"(<on_pickup><life ammount="50"/><ammo ammo_type="shells" ammount="15"/>)"
                  R"(<ammo ammo_type="arrows" ammount="5"/><nitro ammount="4"/></on_pickup>)"));
    FakeDriver& driver = f.add_driver({0.0f, 0.0f, 0.0f}, 70.0f);
    Car& car = *driver.car();
    car.ammo_box()->set_ammo(1, 10);
    car.nitro_count = 3;
    PickUp* pack = f.spawn(0, {0.0f, 200.0f, 0.0f});
    ASSERT_NE(pack, nullptr);
    f.pickups->apply_pickup(&driver, pack->id);
    EXPECT_FLOAT_EQ(driver.health, 100.0f);        // clamped to the maximum
    EXPECT_EQ(car.ammo_box()->count(1), 20u);      // clamped to the type's maximum
    EXPECT_EQ(car.ammo_box()->count(0), 0u);       // the undefined type gave nothing
    EXPECT_EQ(car.nitro_count, 5);                 // clamped to the car's maximum
}

TEST(PickUpScripts, CallsReachTheMissionScriptAndTheHudOnlyForThePlayersOwnTaking)
{
    Field f;
    pickup_test::ScriptLog mission_log;
    pickup_test::ScriptLog hud_log;
    test_world::state(f.world.playfield()).map_script =
        pickup_test::load_script(R"(import Log; picked(h, n) { Log.add("mission", h, n); })", mission_log);
    f.load(pickup(R"(<on_pickup><call function="picked" script="mission"/><call function="absent" script="mission"/>)"
                  R"(<call function="got" script="hud"/><life ammount="10"/></on_pickup>)"
                  R"(<on_spawn><call function="got" script="hud"/><call function="picked" script="mission"/></on_spawn>)",
                  "medkit"));
    // The HUD comes after the definitions, as the map loader makes it.
    auto hud_script = pickup_test::load_script(R"(import Log; got(h, n) { Log.add("hud", h, n); })", hud_log);
    HUD hud(nullptr, &f.world);
    TestAccess::state(hud).script = hud_script.get();
    test_world::state(f.world.playfield()).hud = &hud;

    PickUp* pack = f.spawn(0, {0.0f, 200.0f, 0.0f});
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(hud_log.entries.empty());  // no taker on spawn: the HUD is not called
    ASSERT_EQ(mission_log.entries.size(), 1u);
    EXPECT_EQ(mission_log.entries[0], "mission -1 medkit");

    FakeAIDriver& computer = f.add_driver<FakeAIDriver>({0.0f, 0.0f, 0.0f}, 50.0f);
    f.pickups->apply_pickup(&computer, pack->id);
    EXPECT_TRUE(hud_log.entries.empty());
    ASSERT_EQ(mission_log.entries.size(), 2u);
    EXPECT_EQ(mission_log.entries[1], "mission " + std::to_string(computer.handle()) + " medkit");

    pickup_test::PlayerDriver& player = f.add_driver<pickup_test::PlayerDriver>({0.0f, 0.0f, 0.0f}, 50.0f);
    f.pickups->apply_pickup(&player, pack->id);
    ASSERT_EQ(hud_log.entries.size(), 1u);
    EXPECT_EQ(hud_log.entries[0], "hud " + std::to_string(player.handle()) + " medkit");
    test_world::state(f.world.playfield()).hud = nullptr;
}

TEST(PickUpScripts, FireShootsStraightUpFromAboveThePickupWithoutOwnerOrTarget)
{
    Field f;
    f.load(pickup(R"(<on_spawn><fire projectile="rocket"/><play_effect effect="flash"/></on_spawn>)"));
    f.fake_effect_log().ids["flash"] = 9;
    ASSERT_EQ(script(f).producers().size(), 1u);
    auto& producer = static_cast<RecordingProducer&>(*script(f).producers()[0]);
    EXPECT_EQ(producer.owner, kNoObject);

    PickUp* pack = f.spawn(0, {100.0f, 300.0f, -50.0f});
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(producer.shots.size(), 1u);
    const ProjectileShot& shot = producer.shots[0];
    EXPECT_EQ(shot.position.x, 100.0f);
    EXPECT_EQ(shot.position.y, 310.0f);
    EXPECT_EQ(shot.position.z, -50.0f);
    EXPECT_EQ(shot.direction.y, 1.0f);
    EXPECT_EQ(shot.direction.x, 0.0f);
    EXPECT_EQ(shot.velocity.length(), 0.0f);
    EXPECT_EQ(shot.target, kNoObject);
    EXPECT_EQ(producer.boxes[0], nullptr);
    ASSERT_EQ(f.fake_effect_log().spawns.size(), 1u);
    EXPECT_EQ(f.fake_effect_log().spawns[0].id, 9);
    EXPECT_EQ(f.fake_effect_log().spawns[0].transform.position.y, 300.0f);
    EXPECT_EQ(f.fake_effect_log().spawns[0].transform.direction.y, 1.0f);

    // A silent spawn (a joining player's copy) neither shoots nor plays effects.
    f.spawn(0, {0.0f, 300.0f, 0.0f}, true);
    EXPECT_EQ(producer.shots.size(), 1u);
    EXPECT_EQ(f.fake_effect_log().spawns.size(), 1u);
}

TEST(PickUpScripts, ProducersGoBackToTheProjectileManagerWithTheKinds)
{
    Field f;
    f.load(pickup(R"(<on_spawn><fire projectile="rocket"/></on_spawn><on_remove><fire projectile="rocket"/></on_remove>)"));
    EXPECT_EQ(f.fake_projectiles().issued.size(), 2u);
    f.pickups->clear();
    EXPECT_TRUE(f.fake_projectiles().issued.empty());
}

}  // namespace
