#include <functional>

#include "tests/script_objects/script_objects_support.h"

namespace script_objects_test {
namespace {

using Lines = std::vector<std::string>;

Lines console_lines(const TextConsole& console)
{
    Lines lines;
    for (std::size_t i = 0; i < console.line_count(); ++i) lines.push_back(console.line(i).text);
    return lines;
}

class GameWorldObject : public ScriptObjectsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(GameWorldObject, Behaves) { GetParam().check(*this); }

const Case kGameWorldCases[] = {
    {"time and rel_time with no game answer 0.0, with one the world's clock",
     [](ScriptObjectsFixture& f) {
         test_world::state(*f.world).game_time = 12.5f;
         test_world::state(*f.world).frame_time = 0.25f;
         EXPECT_FLOAT_EQ(float_of(f.run("return GameWorld.time();")), 12.5f);
         EXPECT_FLOAT_EQ(float_of(f.run("return GameWorld.rel_time();")), 0.25f);
         f.detach();
         const qrn::ValueHandle time = f.run("return GameWorld.time();");
         const qrn::ValueHandle rel_time = f.run("return GameWorld.rel_time();");
         EXPECT_TRUE(time->is_a(qrn::Float::type_id));
         EXPECT_EQ(float_of(time), 0.0f);
         EXPECT_TRUE(rel_time->is_a(qrn::Float::type_id));
         EXPECT_EQ(float_of(rel_time), 0.0f);
     }},
    {"message with no argument or two shows the box and prints nothing; with one prints one line",
     [](ScriptObjectsFixture& f) {
         EXPECT_TRUE(is_void(f.run("return GameWorld.message();")));
         f.run("GameWorld.message(\"a\", \"b\");");
         EXPECT_EQ(f.boxes.shown, (Lines{"An error I am: message must have a argument",
                                         "An error I am: message must have a argument"}));
         EXPECT_EQ(f.console.line_count(), 0u);
         f.run("GameWorld.message(\"Go west\");");
         f.run("GameWorld.message(3);");
         EXPECT_EQ(console_lines(f.console), (Lines{"Go west", "3"}));
         EXPECT_EQ(f.boxes.shown.size(), 2u);
     }},
    {"render_radar refuses a count other than one and a non-boolean, and switches the radar",
     [](ScriptObjectsFixture& f) {
         EXPECT_EQ(f.error_of("GameWorld.render_radar(1);"), "GameWorld::render_radar parameter 1 must be a boolean!");
         EXPECT_EQ(f.error_of("GameWorld.render_radar();"), "GameWorld::render_radar must have 1 parameter");
         EXPECT_EQ(f.error_of("GameWorld.render_radar(true, true);"), "GameWorld::render_radar must have 1 parameter");
         EXPECT_TRUE(f.radar().is_visible());
         f.run("GameWorld.render_radar(false);");
         EXPECT_FALSE(f.radar().is_visible());
         f.run("GameWorld.render_radar(true);");
         EXPECT_TRUE(f.radar().is_visible());
     }},
    {"render_radar without a HUD does nothing whatever its arguments",
     [](ScriptObjectsFixture& f) {
         f.field().hud = nullptr;
         EXPECT_EQ(f.error_of("GameWorld.render_radar(1);"), "no error");
     }},
    {"show_area marks the area box's position, hide_area clears the mark, another show_area moves it",
     [](ScriptObjectsFixture& f) {
         f.objects().areabox_positions["gate"] = qrn::Vector3(10.0f, 2.0f, -4.0f);
         f.playfield().set_area_position(qrn::Vector3(7.0f, 7.0f, 7.0f));
         f.run("GameWorld.show_area(\"nowhere\");");
         EXPECT_TRUE(f.playfield().show_area());
         EXPECT_EQ(f.playfield().area_position(), qrn::Vector3(0.0f, 0.0f, 0.0f));
         f.run("GameWorld.hide_area();");
         EXPECT_FALSE(f.playfield().show_area());
         f.run("GameWorld.show_area(\"gate\");");
         EXPECT_TRUE(f.playfield().show_area());
         EXPECT_EQ(f.playfield().area_position(), qrn::Vector3(10.0f, 2.0f, -4.0f));
         f.run("GameWorld.hide_area(); GameWorld.show_area();");
         EXPECT_FALSE(f.playfield().show_area());
     }},
    {"set_map_name replaces what map_name answers, taking the text of any kind; none changes nothing",
     [](ScriptObjectsFixture& f) {
         f.world->map_name() = "desert";
         EXPECT_EQ(text_of(f.run("return GameWorld.map_name();")), "desert");
         f.run("GameWorld.set_map_name(\"canyon\");");
         EXPECT_EQ(text_of(f.run("return GameWorld.map_name();")), "canyon");
         f.run("GameWorld.set_map_name(12);");
         EXPECT_EQ(f.world->map_name(), "12");
         f.run("GameWorld.set_map_name();");
         EXPECT_EQ(f.world->map_name(), "12");
     }},
    {"with no game every member answers void and tests nothing",
     [](ScriptObjectsFixture& f) {
         f.detach();
         for (const char* call :
              {"GameWorld.set_map_name(\"x\")", "GameWorld.map_name()", "GameWorld.show_area(1, 2)",
               "GameWorld.hide_area()", "GameWorld.message()", "GameWorld.render_radar(1)",
               "GameWorld.add_radar_blip(1)", "GameWorld.remove_radar_blip()", "GameWorld.set_blip_color(\"a\")",
               "GameWorld.set_text_font(3, 4, 5)"}) {
             EXPECT_TRUE(is_void(f.run(std::string("return ") + call + ";"))) << call;
         }
         EXPECT_TRUE(f.boxes.shown.empty());
         EXPECT_EQ(f.console.line_count(), 0u);
         EXPECT_EQ(f.world->map_name(), "");
     }},
};

INSTANTIATE_TEST_SUITE_P(Members, GameWorldObject, ::testing::ValuesIn(kGameWorldCases));

TEST_F(ScriptObjectsFixture, GameWorldMembersAreBoundInTheirOrder)
{
    qrn::MemberList members;
    game_object->bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (auto& [name, value] : members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "name",
                         "set_map_name",
                         "map_name",
                         "time",
                         "rel_time",
                         "show_area",
                         "hide_area",
                         "message",
                         "render_radar",
                         "add_radar_blip",
                         "remove_radar_blip",
                         "set_blip_color",
                         "set_blip_size",
                         "set_blip_text",
                         "set_blip_texture",
                         "set_display_arrow",
                         "set_floating_arrow",
                         "set_arrow_size",
                         "set_arrow_radius",
                         "set_arrow_texture",
                         "set_display_text",
                         "set_display_dist",
                         "set_docked_text",
                         "set_floating_text",
                         "set_text_size",
                         "set_text_font",
                     }));
}

}  // namespace
}  // namespace script_objects_test
