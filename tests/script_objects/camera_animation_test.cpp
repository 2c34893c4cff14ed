#include <functional>

#include "Source/Landscape/MapRecords.h"
#include "engine/scene/camera.h"
#include "tests/script_objects/script_objects_support.h"

namespace script_objects_test {
namespace {

GameCamera::State& camera_state(ScriptObjectsFixture& f) { return fake(f.camera); }

class CameraAndInput : public ScriptObjectsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(CameraAndInput, Behave) { GetParam().check(*this); }

const Case kCameraCases[] = {
    {"set_camera_type compares the exact word: circulate 4, spectator 2, anything else 1",
     [](ScriptObjectsFixture& f) {
         const std::pair<const char*, std::int32_t> cases[] = {
             {"Playfield.set_camera_type(\"circulate\", 5);", GameCamera::kCirculate},
             {"Playfield.set_camera_type(\"Circulate\");", GameCamera::kFollow},
             {"Playfield.set_camera_type(\"spectator\");", GameCamera::kSpectator},
             {"Playfield.set_camera_type(\"circulate \");", GameCamera::kFollow},
             {"Playfield.set_camera_type(\"\");", GameCamera::kFollow},
         };
         for (const auto& [call, mode] : cases) {
             camera_state(f).mode = GameCamera::kFlight;
             f.run(call);
             EXPECT_EQ(f.camera.mode(), mode) << call;
         }
     }},
    {"set_camera_type without a string raises and leaves the mode",
     [](ScriptObjectsFixture& f) {
         camera_state(f).mode = GameCamera::kSpectator;
         EXPECT_NE(f.error_of("Playfield.set_camera_type(4);"), "no error");
         EXPECT_NE(f.error_of("Playfield.set_camera_type();"), "no error");
         EXPECT_EQ(f.camera.mode(), GameCamera::kSpectator);
         EXPECT_EQ(camera_state(f).log.count("set_mode"), 0u);
     }},
    {"set_camera_car takes an id or an exact name; a car outside the list changes nothing",
     [](ScriptObjectsFixture& f) {
         FakeDriver* first = f.add_driver("a");
         FakeDriver* second = f.add_driver("b");
         f.run("Playfield.set_camera_car(1);");
         EXPECT_EQ(f.camera.car(), second);
         f.run("Playfield.set_camera_car(\"a\");");
         EXPECT_EQ(f.camera.car(), first);
         f.run("Playfield.set_camera_car(7); Playfield.set_camera_car(\"B\"); Playfield.set_camera_car(-1);");
         EXPECT_EQ(f.camera.car(), first);
         EXPECT_EQ(camera_state(f).log.count("set_car"), 2u);
         EXPECT_EQ(f.error_of("Playfield.set_camera_car(1.5);"),
                   "set_camera_car(car_name/car_id) takes integer or string");
         EXPECT_EQ(f.error_of("Playfield.set_camera_car();"), "Missing argument to set_camera_car(car_name/car_id)");
         EXPECT_EQ(f.error_of("Playfield.set_camera_car(1, 2);"),
                   "Missing argument to set_camera_car(car_name/car_id)");
         EXPECT_EQ(f.camera.car(), first);
     }},
    {"the circulate parameters store degrees as radians and the rest unchanged",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.set_camera_circulate_speed(180); Playfield.set_camera_circulate_radie(500);"
               "Playfield.set_camera_circulate_angle(90.0); Playfield.set_camera_circulate_tilt_angle(-45);"
               "Playfield.set_camera_circulate_relative_height(2.5, \"ignored\");");
         const GameCamera::Circulation c = f.camera.circulation();
         EXPECT_NEAR(c.speed, 3.14159f, 1e-5f);
         EXPECT_EQ(c.speed, 180.0f * 3.1415927f * 0.0055555557f);
         EXPECT_EQ(c.radius, 500.0f);
         EXPECT_NEAR(c.angle, 1.5707964f, 1e-6f);
         EXPECT_NEAR(c.tilt, -0.7853982f, 1e-6f);
         EXPECT_EQ(c.height, 2.5f);
     }},
    {"the circulate setters refuse a missing or non-number argument with their own text",
     [](ScriptObjectsFixture& f) {
         const std::pair<const char*, const char*> cases[] = {
             {"Playfield.set_camera_circulate_radie();",
              "Missing argument or type error to set_camera_circulate_radie(radie)"},
             {"Playfield.set_camera_circulate_speed(\"fast\");",
              "Missing argument or type error to set_camera_circulate_speed(speed)"},
             {"Playfield.set_camera_circulate_angle(\"x\");",
              "Missing argument or type error to set_camera_circulate_angle(angle)"},
             {"Playfield.set_camera_circulate_tilt_angle(true);",
              "Missing argument or type error to set_camera_circulate_tilt_angle(angle)"},
             {"Playfield.set_camera_circulate_relative_height();",
              "Missing argument or type error to set_camera_circulate_relative_height(height)"},
         };
         for (const auto& [call, message] : cases) EXPECT_EQ(f.error_of(call), message) << call;
         EXPECT_EQ(f.camera.circulation().speed, 0.5f);
     }},
    {"camera_flight flies a named map camera; an unknown one changes nothing; bad arguments raise",
     [](ScriptObjectsFixture& f) {
         qrn::Camera path;
         f.objects().named_cameras["intro"] = &path;
         camera_state(f).mode = GameCamera::kFollow;
         f.run("Playfield.camera_flight(\"outro\", 10);");
         EXPECT_EQ(f.camera.mode(), GameCamera::kFollow);
         EXPECT_EQ(camera_state(f).log.count("start_flight"), 0u);
         EXPECT_EQ(f.error_of("Playfield.camera_flight(\"intro\");"), "Missing argument to camera_flight");
         EXPECT_EQ(f.error_of("Playfield.camera_flight(3, 10);"), "First argument must be string");
         EXPECT_EQ(f.error_of("Playfield.camera_flight(\"intro\", \"10\");"), "Second argument must be a number");
         EXPECT_EQ(f.camera.mode(), GameCamera::kFollow);
         f.run("Playfield.camera_flight(\"intro\", 12);");
         const auto flights = camera_state(f).log.named("start_flight");
         ASSERT_EQ(flights.size(), 1u);
         EXPECT_EQ(flights[0].args[1], "12");
         EXPECT_EQ(f.camera.mode(), GameCamera::kFlight);
         f.run("Playfield.cancel_camera_flight();");
         EXPECT_EQ(f.camera.mode(), GameCamera::kFollow);
     }},
    {"the four input members work with no game running",
     [](ScriptObjectsFixture& f) {
         f.detach();
         f.run("Playfield.turn_off_input(); Playfield.turn_off_fire(1);");
         EXPECT_FALSE(f.context.input_enabled);
         EXPECT_TRUE(f.context.fire_disabled);
         f.run("Playfield.turn_on_input(); Playfield.turn_on_fire();");
         EXPECT_TRUE(f.context.input_enabled);
         EXPECT_FALSE(f.context.fire_disabled);
     }},
    {"with no game the camera members answer void and test nothing",
     [](ScriptObjectsFixture& f) {
         f.detach();
         camera_state(f).mode = GameCamera::kSpectator;
         for (const char* call : {"Playfield.set_camera_type()", "Playfield.set_camera_car(1.5)",
                                  "Playfield.set_camera_circulate_speed(\"x\")", "Playfield.camera_flight(3)",
                                  "Playfield.cancel_camera_flight()"})
             EXPECT_TRUE(is_void(f.run(std::string("return ") + call + ";"))) << call;
         EXPECT_EQ(f.camera.mode(), GameCamera::kSpectator);
     }},
};

INSTANTIATE_TEST_SUITE_P(Members, CameraAndInput, ::testing::ValuesIn(kCameraCases));

// An animated map object "door" of 4 s, stopped at 0 with its once flag set,
// as the level loader leaves it.
class Animation : public ScriptObjectsFixture, public ::testing::WithParamInterface<Case> {
protected:
    Animation()
    {
        AnimatedObject door;
        door.length = 4.0f;
        door.active = true;
        door.ramp.set_rate(0.0f);
        door.ramp.set_value(0.0f);
        objects().animated_objects.emplace_back("door", door);
    }
};

TEST_P(Animation, Behaves) { GetParam().check(*this); }

AnimatedObject& door(ScriptObjectsFixture& f) { return f.objects().animated_objects.at(0).second; }
float door_time(ScriptObjectsFixture& f) { return float_of(f.run("return Playfield.animate_time(\"door\");")); }

const Case kAnimationCases[] = {
    {"animate_play continues from the current time at 1.0, or at the given rate",
     [](ScriptObjectsFixture& f) {
         door(f).ramp.set_value(1.5f);
         f.run("Playfield.animate_play(\"door\");");
         EXPECT_FALSE(door(f).active);
         EXPECT_FLOAT_EQ(door_time(f), 1.5f);
         f.pass(1.0);
         EXPECT_FLOAT_EQ(door_time(f), 2.5f);
         f.run("Playfield.animate_play(\"door\", 0.5);");
         f.pass(2.0);
         EXPECT_FLOAT_EQ(door_time(f), 3.5f);
     }},
    {"animate_play ignores a rate that is not a number or comes with a third argument",
     [](ScriptObjectsFixture& f) {
         for (const char* call : {"Playfield.animate_play(\"door\", \"fast\");",
                                  "Playfield.animate_play(\"door\", 3, 1);"}) {
             door(f).ramp.set_rate(0.0f);
             f.run(call);
             EXPECT_EQ(door(f).ramp.rate, 1.0f) << call;
         }
     }},
    {"animate_stop stands the animation at 0 from then on; it ignores a second argument",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.animate_play(\"door\");");
         f.pass(2.0);
         f.run("Playfield.animate_stop(\"door\", 7);");
         EXPECT_EQ(door_time(f), 0.0f);
         f.pass(1.0);
         EXPECT_EQ(float_of(f.run("return Playfield.animate_time(\"door\", 9);")), 0.0f);
         EXPECT_FALSE(door(f).active);
     }},
    {"animate_rewind sets the time at once; it then grows at the old rate, or stays when stopped",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.animate_play(\"door\", 2.0);");
         f.pass(0.5);
         f.run("Playfield.animate_rewind(\"door\", 2.5);");
         EXPECT_FLOAT_EQ(door_time(f), 2.5f);
         f.pass(0.25);
         EXPECT_FLOAT_EQ(door_time(f), 3.0f);
         f.run("Playfield.animate_stop(\"door\"); Playfield.animate_rewind(\"door\", 2.5);");
         f.pass(1.0);
         EXPECT_FLOAT_EQ(door_time(f), 2.5f);
         f.run("Playfield.animate_rewind(\"door\");");
         EXPECT_EQ(door_time(f), 0.0f);
     }},
    {"animate_object plays on, animate_object_once plays once, animate_object_backward plays back once",
     [](ScriptObjectsFixture& f) {
         const std::tuple<const char*, bool, float> cases[] = {
             {"Playfield.animate_object(\"door\");", false, 1.0f},
             {"Playfield.animate_object_once(\"door\");", true, 1.0f},
             {"Playfield.animate_object_backward(\"door\");", true, -1.0f},
         };
         for (const auto& [call, once, rate] : cases) {
             door(f).active = !once;
             door(f).ramp.set_rate(0.0f);
             door(f).ramp.set_value(3.0f);
             f.run(call);
             EXPECT_EQ(door(f).active, once) << call;
             EXPECT_EQ(door(f).ramp.rate, rate) << call;
             EXPECT_FLOAT_EQ(door_time(f), 3.0f) << call;
         }
     }},
    {"a name differing in case, or no name, raises and changes nothing",
     [](ScriptObjectsFixture& f) {
         EXPECT_EQ(f.error_of("Playfield.animate_play(\"Door\");"), "object Door not animated");
         const std::string with_float = "animate object needs one string as argument and optional float";
         const std::string plain = "animate object needs one string as argument";
         const std::pair<const char*, const std::string*> cases[] = {
             {"Playfield.animate_play();", &with_float},         {"Playfield.animate_stop(1);", &with_float},
             {"Playfield.animate_rewind();", &with_float},       {"Playfield.animate_time();", &with_float},
             {"Playfield.animate_object();", &plain},            {"Playfield.animate_object_once(2);", &plain},
             {"Playfield.animate_object_backward();", &plain},
         };
         for (const auto& [call, message] : cases) EXPECT_EQ(f.error_of(call), *message) << call;
         EXPECT_TRUE(door(f).active);
         EXPECT_EQ(door(f).ramp.rate, 0.0f);
     }},
    {"with no game every animation member answers void",
     [](ScriptObjectsFixture& f) {
         f.detach();
         for (const char* call : {"Playfield.animate_play()", "Playfield.animate_stop(\"door\")",
                                  "Playfield.animate_rewind(1)", "Playfield.animate_time(\"door\")",
                                  "Playfield.animate_object(\"nothing\")", "Playfield.animate_object_once()",
                                  "Playfield.animate_object_backward(\"door\")"})
             EXPECT_TRUE(is_void(f.run(std::string("return ") + call + ";"))) << call;
         EXPECT_TRUE(door(f).active);
     }},
};

INSTANTIATE_TEST_SUITE_P(Members, Animation, ::testing::ValuesIn(kAnimationCases));

TEST_F(ScriptObjectsFixture, PlayfieldMembersAreBoundInTheirOrder)
{
    qrn::MemberList members;
    playfield_object->bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (auto& [name, value] : members) names.push_back(name);
    const std::vector<std::string> expected = {
        "name",
        "spawn_group",
        "fire_projectile",
        "get_car_position",
        "get_car_name",
        "get_car_id",
        "get_cars",
        "kill_car",
        "kill_em_all",
        "order_group",
        "order_group_queue",
        "set_allies",
        "clear_allies",
        "player_group_handle",
        "car_group_handle",
        "set_camera_type",
        "set_camera_car",
        "set_camera_circulate_radie",
        "set_camera_circulate_speed",
        "set_camera_circulate_angle",
        "set_camera_circulate_tilt_angle",
        "set_camera_circulate_relative_height",
        "camera_flight",
        "cancel_camera_flight",
        "turn_off_input",
        "turn_on_input",
        "turn_off_fire",
        "turn_on_fire",
        "animate_play",
        "animate_stop",
        "animate_rewind",
        "animate_time",
        "animate_object",
        "animate_object_once",
        "animate_object_backward",
        "set_blip_visibility",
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
        "set_healthbar_size",
        "set_auto_healthbar",
        "set_healthbar_visibility",
        "pause",
        "unpause",
    };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 56u);
}

}  // namespace
}  // namespace script_objects_test
