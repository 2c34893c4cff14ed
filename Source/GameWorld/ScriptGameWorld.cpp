#include "Source/GameWorld/ScriptGameWorld.h"

#include <map>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptObjectArgs.h"
#include "Source/GameWorld/ScriptRadarSetters.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/text_console.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"

using radar_setters::Setter;
using script_args::raise;

// Members in construction order; destroyed in reverse.
struct ScriptGameWorld::RadarBlip {
    BlipRadarObject blip;
    DistanceMesureRadarObject distance;
    InfoTextRadarObject info_text;
    ArrowRadarObject arrow;
};

struct ScriptGameWorld::State {
    GameWorld* world = nullptr;
    std::map<std::string, std::unique_ptr<RadarBlip>> blips;
    // Records whose name was given to a newer record: still on the radar, no
    // longer reachable by name, destroyed when the table is emptied.
    std::vector<std::unique_ptr<RadarBlip>> replaced;
};

namespace {

const std::string kGameWorldObject = "GameWorld";

HUD* hud_of(GameWorld* world) { return world != nullptr ? world->playfield().hud() : nullptr; }

radar_setters::Objects objects_of(ScriptGameWorld::RadarBlip& record)
{
    return {&record, &record.blip, &record.distance, &record.info_text, &record.arrow};
}

TextureManager* textures_of(GameWorld& world)
{
    ObjectManager* objects = world.playfield().object_manager();
    return objects != nullptr ? objects->texture_manager() : nullptr;
}

}  // namespace

ScriptGameWorld::ScriptGameWorld() : state_(std::make_unique<State>()) {}

ScriptGameWorld::~ScriptGameWorld() { clear_blips(); }

std::string ScriptGameWorld::name() const { return "GameWorld"; }

void ScriptGameWorld::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("set_map_name", this, &ScriptGameWorld::set_map_name);
    members.method("map_name", this, &ScriptGameWorld::map_name);
    members.method("time", this, &ScriptGameWorld::time);
    members.method("rel_time", this, &ScriptGameWorld::rel_time);
    members.method("show_area", this, &ScriptGameWorld::show_area);
    members.method("hide_area", this, &ScriptGameWorld::hide_area);
    members.method("message", this, &ScriptGameWorld::message);
    members.method("render_radar", this, &ScriptGameWorld::render_radar);
    members.method("add_radar_blip", this, &ScriptGameWorld::add_radar_blip);
    members.method("remove_radar_blip", this, &ScriptGameWorld::remove_radar_blip);
#define CORVANE_BLIP_SETTER(s) \
    members.method(radar_setters::script_name(Setter::s), this, \
                   &ScriptGameWorld::blip_setter<static_cast<int>(Setter::s)>)
    CORVANE_BLIP_SETTER(blip_color);
    CORVANE_BLIP_SETTER(blip_size);
    CORVANE_BLIP_SETTER(blip_text);
    CORVANE_BLIP_SETTER(blip_texture);
    CORVANE_BLIP_SETTER(display_arrow);
    CORVANE_BLIP_SETTER(floating_arrow);
    CORVANE_BLIP_SETTER(arrow_size);
    CORVANE_BLIP_SETTER(arrow_radius);
    CORVANE_BLIP_SETTER(arrow_texture);
    CORVANE_BLIP_SETTER(display_text);
    CORVANE_BLIP_SETTER(display_dist);
    CORVANE_BLIP_SETTER(docked_text);
    CORVANE_BLIP_SETTER(floating_text);
    CORVANE_BLIP_SETTER(text_size);
    CORVANE_BLIP_SETTER(text_font);
#undef CORVANE_BLIP_SETTER
}

void ScriptGameWorld::set_world(GameWorld* world)
{
    clear_blips();
    state_->world = world;
}

GameWorld* ScriptGameWorld::world() const { return state_->world; }

std::size_t ScriptGameWorld::blip_count() const { return state_->blips.size() + state_->replaced.size(); }

void ScriptGameWorld::clear_blips()
{
    State& s = *state_;
    Radar* radar = nullptr;
    if (HUD* hud = hud_of(s.world)) radar = hud->radar();
    const auto drop = [radar](std::unique_ptr<RadarBlip>& record) {
        if (radar != nullptr) radar->remove_entry(record.get());
        record.reset();
    };
    for (auto& [name, record] : s.blips) drop(record);
    for (auto& record : s.replaced) drop(record);
    s.blips.clear();
    s.replaced.clear();
}

// ---- the world's own members ----

qrn::ValueHandle ScriptGameWorld::set_map_name(qrn::ValueList& arguments)
{
    if (state_->world != nullptr && !arguments.empty()) state_->world->map_name() = script_args::text_form(arguments[0]);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameWorld::map_name(qrn::ValueList&)
{
    if (state_->world == nullptr) return qrn::Void::instance();
    return qrn::String::create(state_->world->map_name());
}

qrn::ValueHandle ScriptGameWorld::time(qrn::ValueList&)
{
    return qrn::Float::create(state_->world != nullptr ? state_->world->game_time() : 0.0f);
}

qrn::ValueHandle ScriptGameWorld::rel_time(qrn::ValueList&)
{
    return qrn::Float::create(state_->world != nullptr ? state_->world->frame_time() : 0.0f);
}

qrn::ValueHandle ScriptGameWorld::show_area(qrn::ValueList& arguments)
{
    if (state_->world == nullptr || arguments.empty()) return qrn::Void::instance();
    const std::string area = script_args::text_form(arguments[0]);
    PlayFieldDescription& playfield = state_->world->playfield();
    playfield.set_show_area(true);
    const ObjectManager* objects = playfield.object_manager();
    playfield.set_area_position(objects != nullptr ? objects->areabox_position(area) : qrn::Vector3{});
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameWorld::hide_area(qrn::ValueList&)
{
    if (state_->world != nullptr) state_->world->playfield().set_show_area(false);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameWorld::message(qrn::ValueList& arguments)
{
    if (state_->world == nullptr) return qrn::Void::instance();
    if (arguments.size() != 1) {
        script_args::show_box("message must have a argument", "An error I am");
        return qrn::Void::instance();
    }
    state_->world->message_console().print_text(script_args::text_form(arguments[0]));
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameWorld::render_radar(qrn::ValueList& arguments)
{
    HUD* hud = hud_of(state_->world);
    if (hud == nullptr) return qrn::Void::instance();
    if (arguments.size() != 1) raise("GameWorld::render_radar must have 1 parameter");
    if (!script_args::is_boolean(arguments[0])) raise("GameWorld::render_radar parameter 1 must be a boolean!");
    hud->radar()->set_visible(arguments[0]->truth());
    return qrn::Void::instance();
}

// ---- radar blips ----

qrn::ValueHandle ScriptGameWorld::add_radar_blip(qrn::ValueList& arguments)
{
    State& s = *state_;
    HUD* hud = hud_of(s.world);
    if (hud == nullptr) return qrn::Void::instance();
    const char* method = "add_radar_blip";
    if (arguments.size() != 2) raise(radar_setters::count_message(kGameWorldObject, method, 2));
    if (!script_args::is_string(arguments[0]))
        raise(radar_setters::kind_message(kGameWorldObject, method, 1, "string"));
    const std::string name = script_args::string_of(arguments[0]);
    PlayFieldDescription& playfield = s.world->playfield();
    const ObjectManager* objects = playfield.object_manager();
    qrn::Vector3 position = objects != nullptr ? objects->areabox_position(name) : qrn::Vector3{};
    if (!script_args::is_boolean(arguments[1]))
        raise(radar_setters::kind_message(kGameWorldObject, method, 2, "boolean"));
    if (arguments[1]->truth()) {
        const Landscape* landscape = playfield.landscape();
        position.y = (landscape != nullptr ? landscape->height_at(position.x, position.z) : 0.0f) + 100.0f;
    }

    auto record = std::make_unique<RadarBlip>();
    Radar& radar = *hud->radar();
    radar.add_entry(record.get());
    radar.set_entry_position(record.get(), position);
    radar.attach(record.get(), &record->blip);
    radar.attach(record.get(), &record->distance);
    radar.attach(record.get(), &record->info_text);
    radar.attach(record.get(), &record->arrow);
    record->blip.set_visible(true);
    record->arrow.set_visible(false);
    record->distance.set_visible(false);
    record->info_text.set_visible(false);

    std::unique_ptr<RadarBlip>& slot = s.blips[name];
    if (slot) s.replaced.push_back(std::move(slot));
    slot = std::move(record);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptGameWorld::remove_radar_blip(qrn::ValueList& arguments)
{
    State& s = *state_;
    HUD* hud = hud_of(s.world);
    if (hud == nullptr) return qrn::Void::instance();
    if (arguments.size() != 1) raise(radar_setters::count_message(kGameWorldObject, "remove_radar_blip", 1));
    if (!script_args::is_string(arguments[0])) raise("GameWorld::remove_radar_blip parameter must be a string!");
    const auto found = s.blips.find(script_args::string_of(arguments[0]));
    if (found == s.blips.end()) return qrn::Void::instance();
    hud->radar()->remove_entry(found->second.get());
    s.blips.erase(found);
    return qrn::Void::instance();
}

template <int setter>
qrn::ValueHandle ScriptGameWorld::blip_setter(qrn::ValueList& arguments)
{
    constexpr auto which = static_cast<Setter>(setter);
    State& s = *state_;
    HUD* hud = hud_of(s.world);
    if (hud == nullptr) return qrn::Void::instance();
    radar_setters::check_count_and_name(kGameWorldObject, which, arguments);
    const auto found = s.blips.find(script_args::string_of(arguments[0]));
    const radar_setters::Arguments values = radar_setters::read(kGameWorldObject, which, arguments);
    if (found == s.blips.end()) return qrn::Void::instance();
    radar_setters::apply(which, values, objects_of(*found->second), *hud->radar(), textures_of(*s.world));
    return qrn::Void::instance();
}
