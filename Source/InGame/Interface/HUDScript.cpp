// The HUD's script members: their binding, and those that report the player's
// car, weapons and ammunition, the last hit, the cinema layout and the render
// statistics. The members of the console, the list boxes and the radar live in
// HUDScriptInput.cpp and HUDScriptRadar.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDState.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/string_value.h"

namespace {

using qrn::ValueHandle;
using qrn::ValueList;

ValueHandle float_value(float value) { return qrn::Float::create(value); }
ValueHandle integer_value(std::int32_t value) { return qrn::Integer::create(value); }
ValueHandle boolean_value(bool value) { return qrn::Boolean::instance(value); }
ValueHandle string_value(std::string text) { return qrn::String::create(std::move(text)); }
ValueHandle void_value() { return qrn::Void::instance(); }

// A share of a whole; 0 when the whole is 0, so scripts never see a NaN or an infinity.
float ratio(float part, float whole) { return whole != 0.0f ? part / whole : 0.0f; }

void require_argument(const ValueList& arguments)
{
    if (arguments.empty()) throw qrn::ScriptError("You must give an argument to script");
}

// The first argument as an index when it is a number.
std::optional<int> index_argument(const ValueList& arguments)
{
    const qrn::NumberValue* number = qrn::number_argument(arguments, 0);
    if (number == nullptr) return std::nullopt;
    return number->integer_value();
}

// The current gun of rack index of the car, or null for an index out of range
// and a rack without a gun.
const Gun* rack_gun(const Car& car, int index)
{
    const std::vector<WeaponRack*>& racks = car.weapon_racks();
    if (index < 0 || index >= static_cast<int>(racks.size())) return nullptr;
    return racks[static_cast<std::size_t>(index)]->current_gun();
}

// The first argument as an ammunition type of box: a number is the index, a
// String the type's name. None for any other kind; -1 for an unknown name.
std::optional<int> ammo_type_argument(const ValueList& arguments, const AmmoBox* box)
{
    if (const qrn::NumberValue* number = qrn::number_argument(arguments, 0)) return number->integer_value();
    if (const qrn::String* name = qrn::string_argument(arguments, 0))
        return box != nullptr ? box->type_index(name->text()) : -1;
    return std::nullopt;
}

bool valid_ammo_type(const AmmoBox* box, int index) { return box != nullptr && index >= 0 && index < box->type_count(); }

}  // namespace

void HUD::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("set_input_focus", this, &HUD::script_set_input_focus);
    members.method("has_focus", this, &HUD::script_has_focus);
    members.property("input_data", this, &HUD::script_input_data);
    members.method("car_speed", this, &HUD::script_car_speed);
    members.property("car_speed_scale", this, &HUD::script_car_speed_scale);
    members.method("car_rpm", this, &HUD::script_car_rpm);
    members.method("car_relative_life", this, &HUD::script_car_relative_life);
    members.method("car_life", this, &HUD::script_car_life);
    members.method("car_life_capacity", this, &HUD::script_car_life_capacity);
    members.method("car_nitro_ready", this, &HUD::script_car_nitro_ready);
    members.method("car_nitro_left", this, &HUD::script_car_nitro_left);
    members.method("has_weapon", this, &HUD::script_has_weapon);
    members.method("weapon_relative_ammo", this, &HUD::script_weapon_relative_ammo);
    members.method("weapon_ammo", this, &HUD::script_weapon_ammo);
    members.method("weapon_ammo_capacity", this, &HUD::script_weapon_ammo_capacity);
    members.method("weapon_name", this, &HUD::script_weapon_name);
    members.method("has_ammo", this, &HUD::script_has_ammo);
    members.method("relative_ammo", this, &HUD::script_relative_ammo);
    members.method("ammo", this, &HUD::script_ammo);
    members.method("ammo_capacity", this, &HUD::script_ammo_capacity);
    members.method("ammo_name", this, &HUD::script_ammo_name);
    members.method("ammo_id", this, &HUD::script_ammo_id);
    members.method("selected_slot_name", this, &HUD::script_selected_slot_name);
    members.method("selected_slot_count", this, &HUD::script_selected_slot_count);
    members.method("acquire_input", this, &HUD::script_acquire_input);
    members.method("release_input", this, &HUD::script_release_input);
    members.method("new_list_box", this, &HUD::script_new_list_box);
    members.method("delete_list_box", this, &HUD::script_delete_list_box);
    members.method("get_list_box", this, &HUD::script_get_list_box);
    members.method("last_victim_relative_life", this, &HUD::script_last_victim_relative_life);
    members.method("last_victim_life", this, &HUD::script_last_victim_life);
    members.method("last_victim_life_capacity", this, &HUD::script_last_victim_life_capacity);
    members.method("last_victim_name", this, &HUD::script_last_victim_name);
    members.method("last_hit_time", this, &HUD::script_last_hit_time);
    members.method("last_victim_enemy", this, &HUD::script_last_victim_enemy);
    members.method("set_radar_visibility", this, &HUD::script_set_radar_visibility);
    members.method("set_radar_pos", this, &HUD::script_set_radar_pos);
    members.method("set_radar_radius", this, &HUD::script_set_radar_radius);
    members.method("set_radar_range", this, &HUD::script_set_radar_range);
    members.method("set_radar_text_pos", this, &HUD::script_set_radar_text_pos);
    members.method("set_radar_default_blip_texture", this, &HUD::script_set_radar_default_blip_texture);
    members.method("set_radar_default_blip_size", this, &HUD::script_set_radar_default_blip_size);
    members.method("set_radar_default_healthbar_size", this, &HUD::script_set_radar_default_healthbar_size);
    members.method("set_radar_default_arrow_texture", this, &HUD::script_set_radar_default_arrow_texture);
    members.method("set_radar_default_font", this, &HUD::script_set_radar_default_font);
    members.method("set_radar_default_text_size", this, &HUD::script_set_radar_default_text_size);
    members.property("cinema_mode", this, &HUD::script_cinema_mode);
    members.method("triangle_count", this, &HUD::script_triangle_count);
    members.method("vertex_count", this, &HUD::script_vertex_count);
    members.method("textures_in_use", this, &HUD::script_textures_in_use);
    members.method("texture_memory_in_use", this, &HUD::script_texture_memory_in_use);
    members.method("vertex_buffers_in_use", this, &HUD::script_vertex_buffers_in_use);
    members.method("vertex_memory_in_use", this, &HUD::script_vertex_memory_in_use);
}

// ---- The player's car ----

HUD::Result HUD::script_car_speed(Arguments&)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return float_value(0.0f);
    return float_value(s.player_car->speed() * s.speed_scale);
}

HUD::Result HUD::script_car_speed_scale(Property value, Property, bool set)
{
    State& s = *state_;
    if (!set) return float_value(s.speed_scale);
    // Centimetres per second to kilometres or miles per hour.
    if (const auto* text = value->is_a(qrn::String::type_id) ? static_cast<const qrn::String*>(value.get()) : nullptr)
        s.speed_scale = text->text() == "kmph" ? 0.036f : 0.0223694f;
    else if (value->is_a(qrn::NumberValue::type_id))
        s.speed_scale = static_cast<const qrn::NumberValue&>(*value).float_value();
    return void_value();
}

HUD::Result HUD::script_car_rpm(Arguments&)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return float_value(0.0f);
    return float_value(s.player_car->rpm());
}

HUD::Result HUD::script_car_relative_life(Arguments&)
{
    const State& s = *state_;
    if (s.player == nullptr) return float_value(0.0f);
    return float_value(ratio(s.player->health, s.player->max_health));
}

HUD::Result HUD::script_car_life(Arguments&)
{
    const State& s = *state_;
    return float_value(s.player != nullptr ? s.player->health : 0.0f);
}

HUD::Result HUD::script_car_life_capacity(Arguments&)
{
    const State& s = *state_;
    return float_value(s.player != nullptr ? s.player->max_health : 0.0f);
}

HUD::Result HUD::script_car_nitro_ready(Arguments&)
{
    const State& s = *state_;
    return boolean_value(s.player != nullptr && s.player_car != nullptr && s.player_car->can_use_nitro());
}

HUD::Result HUD::script_car_nitro_left(Arguments&)
{
    const State& s = *state_;
    return integer_value(s.player != nullptr && s.player_car != nullptr ? s.player_car->nitro_count : 0);
}

// ---- Weapon racks, by their index in the car's list ----

HUD::Result HUD::script_has_weapon(Arguments& arguments)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    if (arguments.empty()) return integer_value(static_cast<std::int32_t>(s.player_car->weapon_racks().size()));
    const std::optional<int> index = index_argument(arguments);
    if (!index) return void_value();
    return boolean_value(rack_gun(*s.player_car, *index) != nullptr);
}

HUD::Result HUD::script_weapon_relative_ammo(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return float_value(0.0f);
    const std::optional<int> index = index_argument(arguments);
    if (!index) return void_value();
    const Gun* gun = rack_gun(*s.player_car, *index);
    if (gun == nullptr) return float_value(0.0f);
    // Unlimited guns answer -1 for both, which reads as full.
    return float_value(ratio(static_cast<float>(gun->shots_left()), static_cast<float>(gun->max_shots())));
}

HUD::Result HUD::script_weapon_ammo(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    const std::optional<int> index = index_argument(arguments);
    const Gun* gun = index ? rack_gun(*s.player_car, *index) : nullptr;
    return integer_value(gun != nullptr ? gun->shots_left() : 0);
}

HUD::Result HUD::script_weapon_ammo_capacity(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    const std::optional<int> index = index_argument(arguments);
    if (!index) return void_value();
    const Gun* gun = rack_gun(*s.player_car, *index);
    return integer_value(gun != nullptr ? gun->max_shots() : 0);
}

HUD::Result HUD::script_weapon_name(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return string_value("");
    const std::optional<int> index = index_argument(arguments);
    const Gun* gun = index ? rack_gun(*s.player_car, *index) : nullptr;
    return string_value(gun != nullptr ? gun->name() : std::string());
}

// ---- Ammunition types of the car's box, by index or name ----

HUD::Result HUD::script_has_ammo(Arguments& arguments)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    const AmmoBox* box = s.player_car->ammo_box();
    if (arguments.empty()) return integer_value(box != nullptr ? box->type_count() : 0);
    const std::optional<int> type = ammo_type_argument(arguments, box);
    if (!type) return void_value();
    // Whether the car can carry the type at all, not whether it holds any.
    return boolean_value(valid_ammo_type(box, *type) && box->max(*type) != 0);
}

HUD::Result HUD::script_relative_ammo(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return float_value(0.0f);
    const AmmoBox* box = s.player_car->ammo_box();
    const std::optional<int> type = ammo_type_argument(arguments, box);
    if (!type) return void_value();
    if (!valid_ammo_type(box, *type)) return float_value(0.0f);
    return float_value(ratio(static_cast<float>(box->count(*type)), static_cast<float>(box->max(*type))));
}

HUD::Result HUD::script_ammo(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    const AmmoBox* box = s.player_car->ammo_box();
    const std::optional<int> type = ammo_type_argument(arguments, box);
    if (!type || !valid_ammo_type(box, *type)) return integer_value(0);
    return integer_value(static_cast<std::int32_t>(box->count(*type)));
}

HUD::Result HUD::script_ammo_capacity(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    const AmmoBox* box = s.player_car->ammo_box();
    const std::optional<int> type = ammo_type_argument(arguments, box);
    if (!type) return void_value();
    if (!valid_ammo_type(box, *type)) return integer_value(0);
    return integer_value(static_cast<std::int32_t>(box->max(*type)));
}

HUD::Result HUD::script_ammo_name(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return string_value("");
    const AmmoBox* box = s.player_car->ammo_box();
    // Only an index: a name is not looked up here.
    const std::optional<int> index = index_argument(arguments);
    if (!index || !valid_ammo_type(box, *index)) return string_value("");
    return string_value(box->type_name(*index));
}

HUD::Result HUD::script_ammo_id(Arguments& arguments)
{
    require_argument(arguments);
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(-1);
    // Only a name: a number is not taken as an index here.
    const qrn::String* name = qrn::string_argument(arguments, 0);
    const AmmoBox* box = s.player_car->ammo_box();
    if (name == nullptr || box == nullptr) return integer_value(-1);
    return integer_value(box->type_index(name->text()));
}

// ---- The selected secondary slot ----

HUD::Result HUD::script_selected_slot_name(Arguments&)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return string_value("");
    return string_value(s.player_car->weapon_name(s.player_car->current_slot));
}

HUD::Result HUD::script_selected_slot_count(Arguments&)
{
    const State& s = *state_;
    if (s.player == nullptr || s.player_car == nullptr) return integer_value(0);
    return integer_value(s.player_car->weapon_count(s.player_car->current_slot));
}

// ---- The last hit ----

HUD::Result HUD::script_last_victim_relative_life(Arguments&)
{
    const State& s = *state_;
    return float_value(ratio(s.last_victim_life, s.last_victim_life_capacity));
}

HUD::Result HUD::script_last_victim_life(Arguments&) { return float_value(state_->last_victim_life); }
HUD::Result HUD::script_last_victim_life_capacity(Arguments&) { return float_value(state_->last_victim_life_capacity); }
HUD::Result HUD::script_last_victim_name(Arguments&) { return string_value(state_->last_victim_name); }
HUD::Result HUD::script_last_hit_time(Arguments&) { return float_value(state_->last_hit_time); }
HUD::Result HUD::script_last_victim_enemy(Arguments&) { return boolean_value(state_->last_victim_enemy); }

// ---- Cinema layout and render statistics ----

HUD::Result HUD::script_cinema_mode(Property value, Property, bool set)
{
    GameWorld* world = state_->world;
    if (!set) return boolean_value(world != nullptr && world->cinema_requested());
    // The world copies the flag at the start of its frame: it shows from the next one.
    if (world != nullptr) world->set_cinema_requested(value->truth());
    return void_value();
}

HUD::Result HUD::script_triangle_count(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.triangles));
}

HUD::Result HUD::script_vertex_count(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.vertices));
}

HUD::Result HUD::script_textures_in_use(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.textures));
}

HUD::Result HUD::script_texture_memory_in_use(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.texture_memory));
}

HUD::Result HUD::script_vertex_buffers_in_use(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.vertex_buffers));
}

HUD::Result HUD::script_vertex_memory_in_use(Arguments&)
{
    return float_value(static_cast<float>(state_->render_statistics.vertex_memory));
}
