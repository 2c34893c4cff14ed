// The animation members of "Playfield": they play, stop, rewind and read the
// time lines of the map's animated objects, which the object manager plays back.
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptObjectArgs.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/Landscape/MapRecords.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"

namespace {

enum Method { kPlay, kStop, kRewind, kTime, kObject, kObjectOnce, kObjectBackward };

enum class Once { clear, set, keep };

struct AnimateMember {
    const char* name;
    bool optional_number;  // a second argument may replace the default
    float default_number;  // rate (play) or time (rewind)
    Once once;
};

constexpr AnimateMember kAnimate[] = {
    {"animate_play", true, 1.0f, Once::clear},          {"animate_stop", false, 0.0f, Once::clear},
    {"animate_rewind", true, 0.0f, Once::clear},        {"animate_time", false, 0.0f, Once::keep},
    {"animate_object", false, 0.0f, Once::clear},       {"animate_object_once", false, 0.0f, Once::set},
    {"animate_object_backward", false, 0.0f, Once::set},
};

const char* argument_message(int method)
{
    return method <= kTime ? "animate object needs one string as argument and optional float"
                           : "animate object needs one string as argument";
}

}  // namespace

void ScriptPlayFieldDescription::bind_animation(ScriptPlayFieldDescription* self, qrn::MemberList& members)
{
    using Self = ScriptPlayFieldDescription;
    members.method(kAnimate[kPlay].name, self, &Self::animate<kPlay>);
    members.method(kAnimate[kStop].name, self, &Self::animate<kStop>);
    members.method(kAnimate[kRewind].name, self, &Self::animate<kRewind>);
    members.method(kAnimate[kTime].name, self, &Self::animate<kTime>);
    members.method(kAnimate[kObject].name, self, &Self::animate<kObject>);
    members.method(kAnimate[kObjectOnce].name, self, &Self::animate<kObjectOnce>);
    members.method(kAnimate[kObjectBackward].name, self, &Self::animate<kObjectBackward>);
}

template <int method>
qrn::ValueHandle ScriptPlayFieldDescription::animate(qrn::ValueList& arguments)
{
    // Without a game there is no object manager to read.
    if (!attached()) return qrn::Void::instance();
    const AnimateMember& member = kAnimate[method];
    if (arguments.empty() || !script_args::is_string(arguments[0])) script_args::raise(argument_message(method));
    const std::string name = script_args::string_of(arguments[0]);
    ObjectManager* objects = playfield()->object_manager();
    AnimatedObject* animated = objects != nullptr ? objects->find_animated_object(name) : nullptr;
    if (animated == nullptr) script_args::raise("object " + name + " not animated");

    float number = member.default_number;
    if (member.optional_number && arguments.size() == 2 && script_args::is_number(arguments[1]))
        number = script_args::float_of(arguments[1]);
    if (member.once != Once::keep) animated->active = member.once == Once::set;

    switch (method) {
    case kPlay: animated->ramp.set_rate(number); break;
    case kStop:
        animated->ramp.set_rate(0.0f);
        animated->ramp.value = 0.0f;
        break;
    case kRewind: animated->ramp.set_value(number); break;
    case kTime: return qrn::Float::create(animated->ramp.time());
    case kObject:
    case kObjectOnce: animated->ramp.set_rate(1.0f); break;
    case kObjectBackward: animated->ramp.set_rate(-1.0f); break;
    }
    return qrn::Void::instance();
}
