#include <functional>

#include "Source/InGame/Interface/RadarMotion.h"
#include "engine/scene/engine_context.h"
#include "tests/fakes/effects/FakeTextureManager.h"
#include "tests/render/recording_device.h"
#include "tests/script_objects/script_objects_support.h"

namespace script_objects_test {
namespace {

RadarObject::State& look(RadarObject& object) { return TestAccess::state(object); }

// The objects attached to key's entry, in order; empty without an entry.
std::vector<RadarObject*> attached(ScriptObjectsFixture& f, const void* key)
{
    Radar::State::Entry* entry = f.entry(key);
    return entry != nullptr ? entry->objects : std::vector<RadarObject*>{};
}

// The one entry of the radar that no driver owns: the script's newest blip.
const void* only_blip_key(ScriptObjectsFixture& f)
{
    const auto& entries = TestAccess::state(f.radar()).entries;
    return entries.size() == 1 ? reinterpret_cast<const void*>(entries.begin()->first) : nullptr;
}

class RadarBlips : public ScriptObjectsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(RadarBlips, Behave) { GetParam().check(*this); }

const Case kRadarBlipCases[] = {
    {"add_radar_blip places the blip at its area box, at the origin without one, 100 above the ground on request",
     [](ScriptObjectsFixture& f) {
         f.objects().areabox_positions["gate"] = qrn::Vector3(10.0f, 2.0f, -4.0f);
         fake_landscape::terrain(f.landscape).height = [](float x, float z) { return x == 0.0f && z == 0.0f ? 7.0f : 1.0f; };
         const std::pair<const char*, qrn::Vector3> cases[] = {
             {"GameWorld.add_radar_blip(\"gate\", false);", {10.0f, 2.0f, -4.0f}},
             {"GameWorld.add_radar_blip(\"nowhere\", false);", {0.0f, 0.0f, 0.0f}},
             {"GameWorld.add_radar_blip(\"nowhere\", true);", {0.0f, 107.0f, 0.0f}},
             {"GameWorld.add_radar_blip(\"gate\", true);", {10.0f, 101.0f, -4.0f}},
         };
         for (const auto& [call, position] : cases) {
             f.game_object->set_world(f.world.get());  // empties the table and the radar
             f.run(call);
             const void* key = only_blip_key(f);
             ASSERT_NE(key, nullptr) << call;
             EXPECT_EQ(f.entry(key)->position, position) << call;
         }
     }},
    {"a new blip's entry is white, opaque and visible with its four objects, only the blip shown",
     [](ScriptObjectsFixture& f) {
         f.run("GameWorld.add_radar_blip(\"home\", false);");
         const void* key = only_blip_key(f);
         ASSERT_NE(key, nullptr);
         const Radar::State::Entry& entry = *f.entry(key);
         EXPECT_EQ(entry.color.r, 1.0f);
         EXPECT_EQ(entry.color.g, 1.0f);
         EXPECT_EQ(entry.color.b, 1.0f);
         EXPECT_EQ(entry.color.a, 1.0f);
         EXPECT_TRUE(entry.visible);
         ASSERT_EQ(entry.objects.size(), 4u);
         EXPECT_NE(dynamic_cast<BlipRadarObject*>(entry.objects[0]), nullptr);
         EXPECT_NE(dynamic_cast<DistanceMesureRadarObject*>(entry.objects[1]), nullptr);
         EXPECT_NE(dynamic_cast<InfoTextRadarObject*>(entry.objects[2]), nullptr);
         EXPECT_NE(dynamic_cast<ArrowRadarObject*>(entry.objects[3]), nullptr);
         EXPECT_TRUE(entry.objects[0]->is_visible());
         EXPECT_FALSE(entry.objects[1]->is_visible());
         EXPECT_FALSE(entry.objects[2]->is_visible());
         EXPECT_FALSE(entry.objects[3]->is_visible());
         f.run("GameWorld.set_display_arrow(\"home\", true); GameWorld.set_display_dist(\"home\", true);"
               "GameWorld.set_display_text(\"home\", true);");
         EXPECT_TRUE(entry.objects[1]->is_visible());
         EXPECT_TRUE(entry.objects[2]->is_visible());
         EXPECT_TRUE(entry.objects[3]->is_visible());
     }},
    {"remove_radar_blip of an unknown name answers void; twice removes once",
     [](ScriptObjectsFixture& f) {
         f.run("GameWorld.add_radar_blip(\"a\", false); GameWorld.add_radar_blip(\"b\", false);");
         EXPECT_TRUE(is_void(f.run("return GameWorld.remove_radar_blip(\"zzz\");")));
         EXPECT_EQ(f.entry_count(), 2u);
         f.run("GameWorld.remove_radar_blip(\"a\");");
         EXPECT_EQ(f.entry_count(), 1u);
         f.run("GameWorld.remove_radar_blip(\"a\");");
         EXPECT_EQ(f.entry_count(), 1u);
         EXPECT_EQ(f.game_object->blip_count(), 1u);
     }},
    {"a doubled name keeps both entries, reaches only the newer, and both go when the game ends",
     [](ScriptObjectsFixture& f) {
         f.run("GameWorld.add_radar_blip(\"a\", false);");
         const void* first = only_blip_key(f);
         f.run("GameWorld.add_radar_blip(\"a\", false); GameWorld.set_blip_color(\"a\", 0, 255, 0);");
         EXPECT_EQ(f.entry_count(), 2u);
         EXPECT_EQ(f.game_object->blip_count(), 2u);
         EXPECT_EQ(f.entry(first)->color.g, 1.0f);
         EXPECT_EQ(f.entry(first)->color.r, 1.0f);
         f.run("GameWorld.remove_radar_blip(\"a\");");
         ASSERT_EQ(f.entry_count(), 1u);
         EXPECT_NE(f.entry(first), nullptr);
         f.game_object->set_world(nullptr);
         EXPECT_EQ(f.entry_count(), 0u);
         EXPECT_EQ(f.game_object->blip_count(), 0u);
     }},
    {"blips of one game are gone in the next",
     [](ScriptObjectsFixture& f) {
         f.run("GameWorld.add_radar_blip(\"a\", false); GameWorld.add_radar_blip(\"b\", false);");
         f.game_object->set_world(nullptr);
         f.game_object->set_world(f.world.get());
         EXPECT_EQ(f.entry_count(), 0u);
         f.run("GameWorld.set_blip_color(\"a\", 255, 0, 0);");
         EXPECT_EQ(f.entry_count(), 0u);
     }},
    {"GameWorld checks count, name and every parameter, also for a name not in the table",
     [](ScriptObjectsFixture& f) {
         const std::pair<const char*, const char*> cases[] = {
             {"GameWorld.add_radar_blip(\"a\");", "GameWorld::add_radar_blip must have 2 parameters"},
             {"GameWorld.add_radar_blip(1, true);", "GameWorld::add_radar_blip parameter 1 must be a string!"},
             {"GameWorld.add_radar_blip(\"a\", 1);", "GameWorld::add_radar_blip parameter 2 must be a boolean!"},
             {"GameWorld.remove_radar_blip();", "GameWorld::remove_radar_blip must have 1 parameter"},
             {"GameWorld.remove_radar_blip(3);", "GameWorld::remove_radar_blip parameter must be a string!"},
             {"GameWorld.set_blip_color(\"a\", 1);", "GameWorld::set_blip_color must have 4 parameters"},
             {"GameWorld.set_blip_color(\"none\", 1, 2, \"x\");",
              "GameWorld::set_blip_color parameter 4 must be a value (0 - 255)!"},
             {"GameWorld.set_blip_size(\"none\", \"x\");", "GameWorld::set_blip_size parameter 2 must be a float!"},
             {"GameWorld.set_blip_text(\"none\", 1);", "GameWorld::set_blip_text parameter 2 must be a string!"},
             {"GameWorld.set_docked_text(\"none\", 1);", "GameWorld::set_docked_text parameter 2 must be a boolean!"},
             {"GameWorld.set_text_font(2, \"f\");", "GameWorld::set_text_font parameter 1 must be a string!"},
         };
         for (const auto& [call, message] : cases) EXPECT_EQ(f.error_of(call), message) << call;
         EXPECT_EQ(f.entry_count(), 0u);
     }},
    {"GameWorld styles a blip's objects",
     [](ScriptObjectsFixture& f) {
         f.radar().set_radius(0.19f);
         f.run("GameWorld.add_radar_blip(\"b\", false);"
               "GameWorld.set_blip_size(\"b\", 2); GameWorld.set_arrow_size(\"b\", 0.5);"
               "GameWorld.set_arrow_radius(\"b\", 0.5); GameWorld.set_blip_text(\"b\", \"Base\");"
               "GameWorld.set_text_size(\"b\", 0.25); GameWorld.set_docked_text(\"b\", false);"
               "GameWorld.set_floating_text(\"b\", false); GameWorld.set_floating_arrow(\"b\", false);");
         const std::vector<RadarObject*> objects = attached(f, only_blip_key(f));
         ASSERT_EQ(objects.size(), 4u);
         EXPECT_EQ(look(*objects[0]).size.x, 2.0f);
         EXPECT_EQ(look(*objects[0]).size.y, 2.0f);
         EXPECT_EQ(look(*objects[3]).size.x, 0.5f);
         EXPECT_FLOAT_EQ(static_cast<ArrowRadarObject*>(objects[3])->radius(), 0.095f);
         EXPECT_EQ(look(*objects[2]).text.text, "Base");
         for (RadarObject* text : {objects[1], objects[2]}) {
             EXPECT_EQ(look(*text).text_size.x, 0.25f);
             EXPECT_FALSE(look(*text).docking.docking_enabled());
             EXPECT_FALSE(look(*text).docking.floating_enabled());
         }
         EXPECT_FALSE(look(*objects[3]).docking.floating_enabled());
     }},
    {"blip and arrow textures load from the radar folder through the map's texture manager",
     [](ScriptObjectsFixture& f) {
         qrn::EngineContext engine{""};
         qrn::testing::RecordingDevice device;
         TextureManager textures(device);
         fake_effects::state(textures).available = {"goal", "pointer"};
         f.objects().texture_manager = &textures;
         RadarDriver* driver = f.add_radar_driver("Raider");
         f.run("GameWorld.add_radar_blip(\"b\", false); GameWorld.set_blip_texture(\"b\", \"goal\");"
               "GameWorld.set_arrow_texture(\"b\", \"pointer\"); Playfield.set_blip_texture(\"Raider\", \"goal\");"
               "Playfield.set_arrow_texture(\"Raider\", \"pointer\");");
         const auto loads = fake_effects::state(textures).log.named("load_texture");
         ASSERT_EQ(loads.size(), 4u);
         for (const Call& load : loads) {
             EXPECT_EQ(load.args[0], "data\\interface\\radar\\");
             EXPECT_EQ((std::vector<std::string>(load.args.begin() + 2, load.args.end())),
                       (std::vector<std::string>{"true", "true", "true"}));
         }
         EXPECT_EQ(loads[0].args[1], "goal");
         EXPECT_EQ(loads[1].args[1], "pointer");
         EXPECT_NE(look(driver->blip).sprite.texture(), nullptr);
         EXPECT_NE(look(driver->arrow).sprite.texture(), nullptr);
         f.game_object->set_world(nullptr);  // the blips go before the texture manager
         f.objects().texture_manager = nullptr;
     }},
    {"set_blip_color divides by 255 without clamping and truncates floats, on either object",
     [](ScriptObjectsFixture& f) {
         RadarDriver* driver = f.add_radar_driver("Raider");
         f.run("GameWorld.add_radar_blip(\"b\", false);");
         const void* blip = nullptr;
         for (const auto& [key, entry] : TestAccess::state(f.radar()).entries)
             if (reinterpret_cast<const void*>(key) != driver) blip = reinterpret_cast<const void*>(key);
         const std::tuple<const char*, float, float> cases[] = {
             {"255, 0, 0", 1.0f, 0.0f}, {"510, 0, 0", 2.0f, 0.0f}, {"127.9, 0, 51", 127.0f / 255.0f, 0.2f}};
         for (const auto& [values, red, blue] : cases) {
             for (const auto& [object, name, key] : {std::tuple<std::string, std::string, const void*>{"GameWorld", "b", blip},
                                                     {"Playfield", "Raider", driver}}) {
                 f.run(object + ".set_blip_color(\"" + name + "\", " + values + ");");
                 const Radar::Color color = f.entry(key)->color;
                 EXPECT_FLOAT_EQ(color.r, red) << object << " " << values;
                 EXPECT_EQ(color.g, 0.0f) << object << " " << values;
                 EXPECT_FLOAT_EQ(color.b, blue) << object << " " << values;
                 EXPECT_EQ(color.a, 1.0f) << object << " " << values;
             }
         }
     }},
    {"Playfield colours every living driver of the name, sizes only the first, dead or alive",
     [](ScriptObjectsFixture& f) {
         RadarDriver* dead = f.add_radar_driver("Twin", 0.0f);
         RadarDriver* first = f.add_radar_driver("Twin");
         RadarDriver* second = f.add_radar_driver("Twin");
         f.run("Playfield.set_blip_color(\"Twin\", 0, 0, 255); Playfield.set_blip_size(\"Twin\", 0.5);");
         EXPECT_EQ(f.entry(dead)->color.b, 1.0f);
         EXPECT_EQ(f.entry(dead)->color.r, 1.0f);
         EXPECT_EQ(f.entry(first)->color.r, 0.0f);
         EXPECT_EQ(f.entry(second)->color.r, 0.0f);
         EXPECT_EQ(look(dead->blip).size.x, 0.5f);
         EXPECT_NE(look(first->blip).size.x, 0.5f);
         EXPECT_NE(look(second->blip).size.x, 0.5f);
     }},
    {"Playfield first-driver setters answer void for an unknown name before testing parameter 2",
     [](ScriptObjectsFixture& f) {
         f.add_radar_driver("Raider");
         const std::pair<const char*, const char*> cases[] = {
             {"Playfield.set_blip_size(\"nobody\", \"x\");", "no error"},
             {"Playfield.set_blip_visibility(\"nobody\", 3);", "no error"},
             {"Playfield.set_blip_size(\"Raider\", \"x\");", "Playfield::set_blip_size parameter 2 must be a float!"},
             {"Playfield.set_blip_visibility(\"Raider\", 3);",
              "Playfield::set_blip_visibility parameter 2 must be a boolean!"},
             {"Playfield.set_blip_color(\"nobody\", 1, 2);", "Playfield::set_blip_color must have 4 parameters"},
             {"Playfield.set_blip_color(\"nobody\", 1, 2, true);",
              "Playfield::set_blip_color parameter 4 must be a value (0 - 255)!"},
             {"Playfield.set_text_size(5, 1.0);", "Playfield::set_text_size parameter 1 must be a string!"},
             {"Playfield.set_healthbar_size(\"nobody\", 2, 1.0);",
              "Playfield::set_healthbar_size parameter 2 must be a float!"},
             {"Playfield.set_healthbar_size(\"Raider\", 1.0, 2);",
              "Playfield::set_healthbar_size parameter 3 must be a float!"},
             {"Playfield.set_healthbar_size(\"Raider\", 1.0);", "Playfield::set_healthbar_size must have 3 parameters"},
             {"Playfield.set_auto_healthbar(\"Raider\", 0.5);", "Operator not allowed in this type"},
         };
         for (const auto& [call, message] : cases) EXPECT_EQ(f.error_of(call), message) << call;
     }},
    {"Playfield styles the first driver's objects and hides its entry; names match without case",
     [](ScriptObjectsFixture& f) {
         f.radar().set_radius(0.19f);
         RadarDriver* driver = f.add_radar_driver("Raider");
         f.run("Playfield.set_arrow_radius(\"raider\", 0.5); Playfield.set_blip_text(\"Raider\", \"Boss\");"
               "Playfield.set_display_dist(\"Raider\", false); Playfield.set_blip_visibility(\"Raider\", false);"
               "Playfield.set_healthbar_size(\"Raider\", 0.2, 0.1);");
         EXPECT_FLOAT_EQ(driver->arrow.radius(), 0.095f);
         EXPECT_EQ(driver->info_text.text().text, "Boss");
         EXPECT_FALSE(driver->distance.is_visible());
         EXPECT_FALSE(f.entry(driver)->visible);
         EXPECT_EQ(look(driver->health_bar).size.x, 0.2f);
         EXPECT_EQ(look(driver->health_bar).size.y, 0.1f);
     }},
    {"health bars: visibility leaves automatic drivers alone; without the automatic mode it shows and fades in",
     [](ScriptObjectsFixture& f) {
         RadarDriver* driver = f.add_radar_driver("Raider");
         driver->health_bar.set_visible(false);
         f.run("Playfield.set_healthbar_visibility(\"Raider\", true);");
         EXPECT_FALSE(driver->health_bar.is_visible());
         f.run("Playfield.set_auto_healthbar(\"Raider\", 0);");
         EXPECT_FALSE(driver->auto_health_bar);
         EXPECT_FALSE(driver->health_bar.is_visible());
         f.run("Playfield.set_healthbar_visibility(\"Raider\", true);");
         EXPECT_TRUE(driver->health_bar.is_visible());
         EXPECT_EQ(look(driver->health_bar).fade.target(), 1.0f);
         f.pass(0.05);
         const float halfway = look(driver->health_bar).fade.step(radar_clock_now());
         EXPECT_GT(halfway, 0.0f);
         EXPECT_LT(halfway, 1.0f);
         f.run("Playfield.set_healthbar_visibility(\"Raider\", false);");
         EXPECT_FALSE(driver->health_bar.is_visible());
         f.run("Playfield.set_auto_healthbar(\"Raider\", \"on\");");
         EXPECT_TRUE(driver->auto_health_bar);
         EXPECT_TRUE(driver->health_bar.is_visible());
         EXPECT_EQ(look(driver->health_bar).fade.target(), 0.0f);
     }},
    {"with no game every radar member of both objects answers void without testing its arguments",
     [](ScriptObjectsFixture& f) {
         f.add_radar_driver("Raider");
         f.detach();
         for (const char* call :
              {"GameWorld.add_radar_blip(1)", "GameWorld.set_blip_size(2, 3, 4)", "Playfield.set_blip_visibility()",
               "Playfield.set_blip_color(\"Raider\")", "Playfield.set_healthbar_size(1)",
               "Playfield.set_auto_healthbar(\"Raider\", 0.5)", "Playfield.set_healthbar_visibility()",
               "Playfield.set_text_font(1, 2, 3)"}) {
             EXPECT_TRUE(is_void(f.run(std::string("return ") + call + ";"))) << call;
         }
         EXPECT_EQ(f.entry_count(), 1u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Members, RadarBlips, ::testing::ValuesIn(kRadarBlipCases));

}  // namespace
}  // namespace script_objects_test
