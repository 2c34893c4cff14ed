// Pickup kinds read from the definitions file, and the spawn points made
// from the map objects' "<pickup>" texts.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/pickups/pickup_field.h"

namespace {

using pickup_test::Field;
using pickup_test::load_error;

const std::string kHealth =
    R"(<pickup name="health" object="pickups\packs\health"><on_pickup><life ammount="50"/></on_pickup></pickup>)";

struct DefinitionCase {
    const char* what;
    std::string elements;
    std::string error;                    // expected error text; empty: loads
    std::function<void(Field&)> check;    // run after loading (or failing)
};

TEST(PickUpDefinitions, KindsAreReadFromTheFileWithTheirErrors)
{
    const DefinitionCase cases[] = {
        {"a repeated name keeps the first kind",
         kHealth + R"(<pickup name="health" object="other" life_time="5"><on_spawn><life_time seconds="1"/></on_spawn></pickup>)",
         "",
         [](Field& f) {
             ASSERT_EQ(f.state().types.size(), 1u);
             EXPECT_EQ(f.state().types[0]->object_file, "health");
             EXPECT_EQ(f.state().types[0]->life_time, -1.0f);
         }},
        {"a repeated name must still carry its object",
         kHealth + R"(<pickup name="health"><on_pickup><life ammount="1"/></on_pickup></pickup>)",
         "You have to assign an object to your pickups!",
         [](Field& f) { EXPECT_EQ(f.pickups->find_type("health"), 0); }},
        {"a repeated element must still carry its name",
         kHealth + R"(<pickup object="x"><on_pickup><life ammount="1"/></on_pickup></pickup>)",
         "You have to name your pickups!", nullptr},
        {"allow_ai compares exactly",
         R"(<pickup name="nitro" object="n" allow_ai="True"><on_pickup><nitro ammount="1"/></on_pickup></pickup>)",
         R"(PickUpManager - PickUp - nitro - allow_ai must be "true" or "false"!)",
         [](Field& f) { EXPECT_EQ(f.pickups->find_type("nitro"), -1); }},
        {"the object splits at its last backslash; without one the folder is empty",
         kHealth + R"(<pickup name="ammo" object="box" allow_ai="true" life_time="30"><on_pickup><ammo ammo_type="bullets" ammount="5"/></on_pickup></pickup>)",
         "",
         [](Field& f) {
             const auto& types = f.state().types;
             ASSERT_EQ(types.size(), 2u);
             EXPECT_EQ(types[0]->object_folder, "pickups\\packs");
             EXPECT_EQ(types[0]->object_file, "health");
             EXPECT_FALSE(types[0]->allow_ai);
             EXPECT_EQ(types[1]->object_folder, "");
             EXPECT_EQ(types[1]->object_file, "box");
             EXPECT_TRUE(types[1]->allow_ai);
             EXPECT_EQ(types[1]->life_time, 30.0f);
             EXPECT_EQ(f.pickups->find_type("ammo"), 1);
         }},
        {"a life_time that is no number never expires; elements of other names and kinds without blocks are skipped",
         R"(<weapon name="w" object="w"/><pickup name="empty" object="e"/>)"
         R"(<pickup name="slow" object="s" life_time="soon"><on_spawn><life_time seconds="2"/></on_spawn></pickup>)",
         "",
         [](Field& f) {
             ASSERT_EQ(f.state().types.size(), 1u);
             EXPECT_EQ(f.pickups->find_type("empty"), -1);
             EXPECT_EQ(f.pickups->find_type("slow"), 0);
             EXPECT_EQ(f.state().types[0]->life_time, -1.0f);
         }},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        EXPECT_EQ(load_error(f, c.elements), c.error);
        if (c.check) c.check(f);
    }
}

struct SpawnCase {
    const char* what;
    std::string text;
    bool hosting;
    std::string error;        // expected error text; empty: no error
    std::size_t points;       // spawn points afterwards
    float height;             // the point's height when one is made
};

TEST(PickUpSpawnPoints, MapTextsBecomeSpawnPointsWithTheirErrors)
{
    const std::string name = "crate_7";
    const std::string prefix = "PickUpManager::make_spawnpoint - crate_7 - ";
    const SpawnCase cases[] = {
        {"a plain spawn", R"(<pickup><spawn type="health"/></pickup>)", false, "", 1, 500.0f},
        {"an undefined kind makes nothing", R"(<pickup><spawn type="armour"/></pickup>)", false, "", 0, 0.0f},
        {"no spawn element makes nothing", "<pickup></pickup>", false, "", 0, 0.0f},
        {"landscape height is the terrain plus 100",
         R"(<pickup><spawn type="health" adjust_height="landscape"/></pickup>)", false, "", 1, 135.0f},
        {"object height stays", R"(<pickup><spawn type="health" adjust_height="object"/></pickup>)", false, "", 1,
         500.0f},
        {"multiplayer only: none offline", R"(<pickup><spawn type="health" appears="multiplayer"/></pickup>)", false,
         "", 0, 0.0f},
        {"multiplayer only: one when hosting", R"(<pickup><spawn type="health" appears="multiplayer"/></pickup>)",
         true, "", 1, 500.0f},
        {"single player only: none when hosting",
         R"(<pickup><spawn type="health" appears="singleplayer"/></pickup>)", true, "", 0, 0.0f},
        {"a second spawn", R"(<pickup><spawn type="health"/><spawn type="health"/></pickup>)", false,
         prefix + "can only contain ONE spawn!", 0, 0.0f},
        {"another element", R"(<pickup><spawn type="health"/><light/></pickup>)", false,
         prefix + "unknown ELEMENT light", 0, 0.0f},
        {"no type", R"(<pickup><spawn/></pickup>)", false, prefix + "Must have type parameter!", 0, 0.0f},
        {"a bad appears", R"(<pickup><spawn type="health" appears="never"/></pickup>)", false,
         prefix + R"(appears parameter must be "singleplayer", "multiplayer" or "both"!)", 0, 0.0f},
        {"a bad adjust_height", R"(<pickup><spawn type="health" adjust_height="sky"/></pickup>)", false,
         prefix + R"(adjust_height parameter must be "landscape" or "object"!)", 0, 0.0f},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        if (c.hosting) f.host();
        f.terrain().height = [](float, float) { return 35.0f; };
        f.load(kHealth);
        std::string error;
        try {
            f.pickups->make_spawnpoint({10.0f, 500.0f, -20.0f}, c.text, name);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(f.state().spawn_points.size(), c.points);
        if (c.points == 1) {
            const PickUpSpawnPoint& point = *f.state().spawn_points[0];
            EXPECT_EQ(point.position.x, 10.0f);
            EXPECT_EQ(point.position.y, c.height);
            EXPECT_EQ(point.position.z, -20.0f);
            EXPECT_EQ(point.type, 0);
            EXPECT_EQ(point.respawn_rate, 20.0f);
            EXPECT_EQ(point.removed_time, -1.0f);
            EXPECT_FALSE(point.occupied);
            // Offline the manager's counter numbers it; hosting, the server's spawn-point handles.
            EXPECT_EQ(point.id, 1);
        }
    }
}

TEST(PickUpSpawnPoints, LoadMakesThePointsOfTheMapsPickupPlacesAndAClientMakesNone)
{
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "client" : "offline");
        Field f;
        if (client) f.join();
        f.objects().pickup_places = {{{1.0f, 2.0f, 3.0f}, "a", R"(<pickup><spawn type="health"/></pickup>)"},
                                     {{4.0f, 5.0f, 6.0f}, "b", R"(<pickup><spawn type="health" respawn_rate="7"/></pickup>)"}};
        f.load(kHealth);
        if (client) {
            EXPECT_TRUE(f.state().spawn_points.empty());
            continue;
        }
        ASSERT_EQ(f.state().spawn_points.size(), 2u);
        EXPECT_EQ(f.state().spawn_points[0]->position.z, 3.0f);
        EXPECT_EQ(f.state().spawn_points[1]->respawn_rate, 7.0f);
        EXPECT_EQ(f.state().spawn_points[1]->id, 2);
    }
}

TEST(PickUpSpawnPoints, HostedPointsTakeTheServersSpawnPointHandles)
{
    Field f;
    f.host();
    f.load(kHealth);
    f.pickups->make_spawnpoint({}, R"(<pickup><spawn type="health"/></pickup>)", "a");
    f.pickups->make_spawnpoint({}, R"(<pickup><spawn type="health"/></pickup>)", "b");
    ASSERT_EQ(f.state().spawn_points.size(), 2u);
    EXPECT_EQ(fake(*f.server).handles_per_type[Server::HT_PICKUP_SPAWNPOINT], 2u);
    EXPECT_EQ(f.state().spawn_points[1]->id, 2);
    EXPECT_EQ(f.state().next_id, 0);
}

}  // namespace
