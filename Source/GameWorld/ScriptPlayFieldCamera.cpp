// The camera and input members of "Playfield": the game camera's mode, car,
// circling parameters and flights, and the context's two control locks.
#include <vector>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptObjectArgs.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "engine/script/constant_values.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "engine/scene/camera.h"
#include "engine/script/constant_values.h"

using script_args::raise;

namespace {

enum Circulate { kRadius, kSpeed, kAngle, kTilt, kHeight };

struct CirculateMember {
    const char* name;
    const char* failure;
    bool degrees;  // the script gives degrees, the camera keeps radians
};

constexpr CirculateMember kCirculate[] = {
    {"set_camera_circulate_radie", "Missing argument or type error to set_camera_circulate_radie(radie)", false},
    {"set_camera_circulate_speed", "Missing argument or type error to set_camera_circulate_speed(speed)", true},
    {"set_camera_circulate_angle", "Missing argument or type error to set_camera_circulate_angle(angle)", true},
    {"set_camera_circulate_tilt_angle", "Missing argument or type error to set_camera_circulate_tilt_angle(angle)",
     true},
    {"set_camera_circulate_relative_height",
     "Missing argument or type error to set_camera_circulate_relative_height(height)", false},
};

// In this order and single precision, so a number converts exactly as the
// camera's other users expect (180 gives 3.14159...).
float to_radians(float degrees) { return degrees * 3.1415927f * 0.0055555557f; }

void set_input_flags(bool Context::*flag, bool value)
{
    if (Context* context = Context::instance()) context->*flag = value;
}

}  // namespace

void ScriptPlayFieldDescription::bind_camera(ScriptPlayFieldDescription* self, qrn::MemberList& members)
{
    using Self = ScriptPlayFieldDescription;
    members.method("set_camera_type", self, &Self::set_camera_type);
    members.method("set_camera_car", self, &Self::set_camera_car);
    members.method(kCirculate[kRadius].name, self, &Self::set_camera_circulate<kRadius>);
    members.method(kCirculate[kSpeed].name, self, &Self::set_camera_circulate<kSpeed>);
    members.method(kCirculate[kAngle].name, self, &Self::set_camera_circulate<kAngle>);
    members.method(kCirculate[kTilt].name, self, &Self::set_camera_circulate<kTilt>);
    members.method(kCirculate[kHeight].name, self, &Self::set_camera_circulate<kHeight>);
    members.method("camera_flight", self, &Self::camera_flight);
    members.method("cancel_camera_flight", self, &Self::cancel_camera_flight);
    members.method("turn_off_input", self, &Self::turn_off_input);
    members.method("turn_on_input", self, &Self::turn_on_input);
    members.method("turn_off_fire", self, &Self::turn_off_fire);
    members.method("turn_on_fire", self, &Self::turn_on_fire);
}

qrn::ValueHandle ScriptPlayFieldDescription::set_camera_type(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.empty() || !script_args::is_string(arguments[0]))
        raise("Missing argument or type error to set_camera_type(type)");
    const std::string& type = script_args::string_of(arguments[0]);
    const std::int32_t mode = type == "circulate"   ? GameCamera::kCirculate
                              : type == "spectator" ? GameCamera::kSpectator
                                                    : GameCamera::kFollow;
    if (GameCamera* camera = playfield()->game_camera()) camera->set_mode(mode);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::set_camera_car(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 1) raise("Missing argument to set_camera_car(car_name/car_id)");
    if (!script_args::is_integer(arguments[0]) && !script_args::is_string(arguments[0]))
        raise("set_camera_car(car_name/car_id) takes integer or string");
    CarController* driver = resolve_car(arguments[0]);
    GameCamera* camera = playfield()->game_camera();
    if (driver != nullptr && camera != nullptr) camera->set_car(driver);
    return qrn::Void::instance();
}

template <int parameter>
qrn::ValueHandle ScriptPlayFieldDescription::set_camera_circulate(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    const CirculateMember& member = kCirculate[parameter];
    if (arguments.empty() || !script_args::is_number(arguments[0])) raise(member.failure);
    const float number = script_args::float_of(arguments[0]);
    const float value = member.degrees ? to_radians(number) : number;
    GameCamera* camera = playfield()->game_camera();
    if (camera == nullptr) return qrn::Void::instance();
    switch (parameter) {
    case kRadius: camera->set_circulation_radius(value); break;
    case kSpeed: camera->set_circulation_speed(value); break;
    case kAngle: camera->set_circulation_angle(value); break;
    case kTilt: camera->set_circulation_tilt(value); break;
    case kHeight: camera->set_circulation_height(value); break;
    }
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::camera_flight(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 2) raise("Missing argument to camera_flight");
    if (!script_args::is_string(arguments[0])) raise("First argument must be string");
    if (!script_args::is_number(arguments[1])) raise("Second argument must be a number");
    const ObjectManager* objects = playfield()->object_manager();
    qrn::Camera* path = objects != nullptr ? objects->find_named_object(script_args::string_of(arguments[0])) : nullptr;
    GameCamera* camera = playfield()->game_camera();
    if (path == nullptr || camera == nullptr) return qrn::Void::instance();
    camera->start_flight(path, script_args::float_of(arguments[1]));
    camera->set_mode(GameCamera::kFlight);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::cancel_camera_flight(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    if (GameCamera* camera = playfield()->game_camera()) camera->follow();
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::turn_off_input(qrn::ValueList&)
{
    set_input_flags(&Context::input_enabled, false);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::turn_on_input(qrn::ValueList&)
{
    set_input_flags(&Context::input_enabled, true);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::turn_off_fire(qrn::ValueList&)
{
    set_input_flags(&Context::fire_disabled, true);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::turn_on_fire(qrn::ValueList&)
{
    set_input_flags(&Context::fire_disabled, false);
    return qrn::Void::instance();
}
