// The radar members of "Playfield": they style the radar objects every driver
// carries, addressing drivers by name: most the first driver of that name
// (dead or alive), the colour and the health-bar members every living one.
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptObjectArgs.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/GameWorld/ScriptRadarSetters.h"
#include "engine/script/constant_values.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/script/constant_values.h"

using radar_setters::Setter;
using script_args::raise;

namespace {

const std::string kPlayfieldObject = "Playfield";
constexpr float kHealthBarFade = 0.1f;

radar_setters::Objects objects_of(CarController& driver)
{
    return {&driver, driver.radar_blip(), driver.radar_distance(), driver.radar_info_text(), driver.radar_arrow()};
}

// Every living driver named exactly name, in list order.
template <class F>
void for_each_living(PlayFieldDescription& playfield, const std::string& name, F&& apply)
{
    for (CarController* driver : playfield.cars())
        if (driver->name() == name && driver->health > 0.0f) apply(*driver);
}

}  // namespace

void ScriptPlayFieldDescription::bind_radar(ScriptPlayFieldDescription* self, qrn::MemberList& members)
{
    using Self = ScriptPlayFieldDescription;
    members.method("set_blip_visibility", self, &Self::set_blip_visibility);
#define CORVANE_DRIVER_SETTER(s) \
    members.method(radar_setters::script_name(Setter::s), self, &Self::driver_setter<static_cast<int>(Setter::s)>)
    CORVANE_DRIVER_SETTER(blip_color);
    CORVANE_DRIVER_SETTER(blip_size);
    CORVANE_DRIVER_SETTER(blip_text);
    CORVANE_DRIVER_SETTER(blip_texture);
    CORVANE_DRIVER_SETTER(display_arrow);
    CORVANE_DRIVER_SETTER(floating_arrow);
    CORVANE_DRIVER_SETTER(arrow_size);
    CORVANE_DRIVER_SETTER(arrow_radius);
    CORVANE_DRIVER_SETTER(arrow_texture);
    CORVANE_DRIVER_SETTER(display_text);
    CORVANE_DRIVER_SETTER(display_dist);
    CORVANE_DRIVER_SETTER(docked_text);
    CORVANE_DRIVER_SETTER(floating_text);
    CORVANE_DRIVER_SETTER(text_size);
    CORVANE_DRIVER_SETTER(text_font);
#undef CORVANE_DRIVER_SETTER
    members.method("set_healthbar_size", self, &Self::set_healthbar_size);
    members.method("set_auto_healthbar", self, &Self::set_auto_healthbar);
    members.method("set_healthbar_visibility", self, &Self::set_healthbar_visibility);
}

qrn::ValueHandle ScriptPlayFieldDescription::set_blip_visibility(qrn::ValueList& arguments)
{
    if (!attached() || playfield()->hud() == nullptr) return qrn::Void::instance();
    const char* method = "set_blip_visibility";
    if (arguments.size() != 2) raise(radar_setters::count_message(kPlayfieldObject, method, 2));
    if (!script_args::is_string(arguments[0]))
        raise(radar_setters::kind_message(kPlayfieldObject, method, 1, "string"));
    CarController* driver = playfield()->find_car_by_name(script_args::string_of(arguments[0]));
    if (driver == nullptr) return qrn::Void::instance();
    if (!script_args::is_boolean(arguments[1]))
        raise(radar_setters::kind_message(kPlayfieldObject, method, 2, "boolean"));
    playfield()->hud()->radar()->set_entry_visible(driver, arguments[1]->truth());
    return qrn::Void::instance();
}

template <int setter>
qrn::ValueHandle ScriptPlayFieldDescription::driver_setter(qrn::ValueList& arguments)
{
    constexpr auto which = static_cast<Setter>(setter);
    if (!attached() || playfield()->hud() == nullptr) return qrn::Void::instance();
    PlayFieldDescription& field = *playfield();
    radar_setters::check_count_and_name(kPlayfieldObject, which, arguments);
    const std::string& name = script_args::string_of(arguments[0]);
    Radar& radar = *field.hud()->radar();
    ObjectManager* objects = field.object_manager();
    TextureManager* textures = objects != nullptr ? objects->texture_manager() : nullptr;
    if (which == Setter::blip_color) {
        const radar_setters::Arguments values = radar_setters::read(kPlayfieldObject, which, arguments);
        for_each_living(field, name, [&](CarController& driver) {
            radar_setters::apply(which, values, objects_of(driver), radar, textures);
        });
        return qrn::Void::instance();
    }
    CarController* driver = field.find_car_by_name(name);
    if (driver == nullptr) return qrn::Void::instance();
    const radar_setters::Arguments values = radar_setters::read(kPlayfieldObject, which, arguments);
    radar_setters::apply(which, values, objects_of(*driver), radar, textures);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::set_healthbar_size(qrn::ValueList& arguments)
{
    if (!attached() || playfield()->hud() == nullptr) return qrn::Void::instance();
    const char* method = "set_healthbar_size";
    if (arguments.size() != 3) raise(radar_setters::count_message(kPlayfieldObject, method, 3));
    if (!script_args::is_string(arguments[0]))
        raise(radar_setters::kind_message(kPlayfieldObject, method, 1, "string"));
    // Only floats: an integer size is refused.
    for (std::size_t i = 1; i < 3; ++i)
        if (!script_args::is_float(arguments[i]))
            raise(radar_setters::kind_message(kPlayfieldObject, method, i + 1, "float"));
    const float width = script_args::float_of(arguments[1]);
    const float height = script_args::float_of(arguments[2]);
    for_each_living(*playfield(), script_args::string_of(arguments[0]), [&](CarController& driver) {
        if (HealthBarRadarObject* bar = driver.radar_health_bar()) bar->set_size(width, height);
    });
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::set_auto_healthbar(qrn::ValueList& arguments)
{
    if (!attached() || playfield()->hud() == nullptr) return qrn::Void::instance();
    const char* method = "set_auto_healthbar";
    if (arguments.size() != 2) raise(radar_setters::count_message(kPlayfieldObject, method, 2));
    if (!script_args::is_string(arguments[0]))
        raise(radar_setters::kind_message(kPlayfieldObject, method, 1, "string"));
    const bool on = arguments[1]->truth();
    for_each_living(*playfield(), script_args::string_of(arguments[0]), [on](CarController& driver) {
        driver.auto_health_bar = on;
        HealthBarRadarObject* bar = driver.radar_health_bar();
        if (bar == nullptr) return;
        // On: present but transparent until the driver's own mode fades it in;
        // off: hidden, and opaque whenever the script shows it again.
        bar->set_visible(on);
        if (on)
            bar->fade_out(kHealthBarFade);
        else
            bar->fade_in(kHealthBarFade);
    });
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::set_healthbar_visibility(qrn::ValueList& arguments)
{
    if (!attached() || playfield()->hud() == nullptr) return qrn::Void::instance();
    const char* method = "set_healthbar_visibility";
    if (arguments.size() != 2) raise(radar_setters::count_message(kPlayfieldObject, method, 2));
    if (!script_args::is_string(arguments[0]))
        raise(radar_setters::kind_message(kPlayfieldObject, method, 1, "string"));
    const bool show = arguments[1]->truth();
    for_each_living(*playfield(), script_args::string_of(arguments[0]), [show](CarController& driver) {
        HealthBarRadarObject* bar = driver.radar_health_bar();
        if (driver.auto_health_bar || bar == nullptr) return;
        bar->set_visible(show);
        if (show) bar->fade_in(kHealthBarFade);
    });
    return qrn::Void::instance();
}
