#include "Source/InGame/Object/weapons/PickUpScript.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/EffectTransform.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "engine/io/zml_node.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_context.h"
#include "engine/script/string_value.h"
#include "platform/win32/debug_output.h"

namespace {

using Kind = PickUpInstruction::Kind;

// The blocks without a taking car accept only these.
bool accepted_without_taker(const std::string& element)
{
    return element == "play_effect" || element == "call" || element == "life_time" || element == "radar" ||
           element == "fire";
}

std::string required(const qrn::ZMLNode& node, const char* attribute, const char* message)
{
    if (!node.has_attribute(attribute)) throw std::runtime_error(message);
    return node.attribute(attribute);
}

// Numbers read as the C library's sscanf does: leading blanks and a trailing
// rest are allowed, no digits at all is not a number.
bool scan_float(const std::string& text, float& out) { return std::sscanf(text.c_str(), "%f", &out) == 1; }
bool scan_int(const std::string& text, std::int32_t& out) { return std::sscanf(text.c_str(), "%d", &out) == 1; }

// An instruction amount that does not read as a number fails the load.
void not_a_number(const std::string& element, const std::string& attribute, const std::string& pickup)
{
    throw std::runtime_error("PickUp " + element + " - " + pickup + " - " + attribute + " must be a number!");
}

// "true" or "false", or the element's own message.
bool boolean(const qrn::ZMLNode& node, const char* attribute, bool fallback, const std::string& element)
{
    if (!node.has_attribute(attribute)) return fallback;
    const std::string value = node.attribute(attribute);
    if (value == "true") return true;
    if (value == "false") return false;
    throw std::runtime_error(element + " " + attribute + " parameter must be either \"true\" or \"false\"!");
}

std::string text_or(const qrn::ZMLNode& node, const char* attribute, const char* fallback)
{
    return node.has_attribute(attribute) ? node.attribute(attribute) : std::string(fallback);
}

float float_or(const qrn::ZMLNode& node, const char* attribute, float fallback)
{
    float value = fallback;
    if (node.has_attribute(attribute) && !scan_float(node.attribute(attribute), value)) return fallback;
    return value;
}

Car* car_of(Target* taker)
{
    if (taker == nullptr || !taker->is_a(class_id::CarController)) return nullptr;
    return static_cast<CarController*>(taker)->car();
}

PlayFieldDescription* field_of(GameWorld* world)
{
    if (world == nullptr) world = GameWorld::instance();
    return world != nullptr ? &world->playfield() : nullptr;
}

}  // namespace

PickUpScript::PickUpScript(GameWorld* world, PickUpManager* manager, std::string name, qrn::Script* hud_script,
                           qrn::Script* mission_script, qrn::Script* multiplayer_script)
    : world_(world),
      manager_(manager),
      name_(std::move(name)),
      hud_script_(hud_script),
      mission_script_(mission_script),
      multiplayer_script_(multiplayer_script)
{
}

PickUpScript::~PickUpScript() { clear(); }

void PickUpScript::clear()
{
    on_pickup_.clear();
    on_spawn_.clear();
    on_respawn_.clear();
    on_remove_.clear();
    PlayFieldDescription* field = field_of(world_);
    ProjectileManager* projectiles = field != nullptr ? field->projectile_manager() : nullptr;
    for (ProjectileProducer* producer : producers_) {
        if (projectiles != nullptr)
            projectiles->release_producer_logged(producer);
        else
            delete producer;
    }
    producers_.clear();
}

void PickUpScript::load(const qrn::ZMLNode& pickup)
{
    clear();
    for (auto child = pickup.children_begin(); child != pickup.children_end(); ++child) {
        const qrn::ZMLNode& block = **child;
        if (block.child_count() == 0) continue;
        const std::string name = block.name();
        if (name == "on_pickup")
            parse_block(block, on_pickup_, true);
        else if (name == "on_spawn")
            parse_block(block, on_spawn_, false);
        else if (name == "on_respawn")
            parse_block(block, on_respawn_, false);
        else if (name == "on_remove")
            parse_block(block, on_remove_, false);
    }
}

void PickUpScript::parse_block(const qrn::ZMLNode& block, std::vector<PickUpInstruction>& list, bool has_taker)
{
    for (auto child = block.children_begin(); child != block.children_end(); ++child) {
        const qrn::ZMLNode& node = **child;
        const std::string element = node.name();
        if (!has_taker && !accepted_without_taker(element)) continue;

        PickUpInstruction instruction;
        if (element == "life") {
            const std::string& amount = required(node, "ammount", "PickUp life must have ammount parameter!");
            instruction.kind = Kind::kLife;
            if (!scan_float(amount, instruction.amount)) not_a_number(element, "ammount", name_);
            if (instruction.amount < 0.0f)
                throw std::runtime_error("PickUP - life - " + name_ +
                                         " - Cant give negative life! If you want to damage the car, fire a "
                                         "projectile instead!");
        } else if (element == "ammo") {
            const std::string& type = required(node, "ammo_type", "PickUp ammo must have ammo_type parameter!");
            const std::string& amount = required(node, "ammount", "PickUp ammo must have ammount parameter!");
            instruction.kind = Kind::kAmmo;
            if (!scan_int(amount, instruction.count)) not_a_number(element, "ammount", name_);
            PlayFieldDescription* field = field_of(world_);
            ProjectileManager* projectiles = field != nullptr ? field->projectile_manager() : nullptr;
            instruction.index = projectiles != nullptr ? projectiles->ammo_type_index(type) : -1;
        } else if (element == "give_weapon" || element == "take_weapon" || element == "give_item" ||
                   element == "take_item") {
            continue;
        } else if (element == "nitro") {
            const std::string& amount = required(node, "ammount", "PickUp nitro must have a ammount parameter!");
            instruction.kind = Kind::kNitro;
            if (!scan_int(amount, instruction.count)) not_a_number(element, "ammount", name_);
        } else if (element == "play_effect") {
            instruction.kind = Kind::kPlayEffect;
            instruction.text =
                required(node, "effect", "PickUp play_effect parameter must have a effect parameter!");
        } else if (element == "call") {
            instruction.kind = Kind::kCall;
            instruction.function = required(node, "function", "PickUp call must have a function parameter!");
            instruction.text = required(node, "script", "PickUp call must have a script parameter!");
            if (instruction.text != "hud" && instruction.text != "mission" && instruction.text != "multiplayer")
                throw std::runtime_error(
                    "PickUp call, script parameter can only be \"hud\", \"mission\" or \"multiplayer\"");
        } else if (element == "life_time") {
            const std::string& seconds = required(node, "seconds", "PickUp life_time must have a seconds parameter!");
            instruction.kind = Kind::kLifeTime;
            if (!scan_float(seconds, instruction.amount)) not_a_number(element, "seconds", name_);
        } else if (element == "radar") {
            parse_radar(node, list);
            continue;
        } else if (element == "fire") {
            const std::string& projectile = required(node, "projectile", "PickUp fire must have a projectile parameter!");
            PlayFieldDescription* field = field_of(world_);
            ProjectileManager* projectiles = field != nullptr ? field->projectile_manager() : nullptr;
            ProjectileProducer* producer =
                projectiles != nullptr ? projectiles->create_producer(projectile, kNoObject) : nullptr;
            if (producer == nullptr)
                throw std::runtime_error("PickUp :: Projectile " + projectile + " not found in Projectile Manager!");
            instruction.kind = Kind::kFire;
            instruction.index = static_cast<std::int32_t>(producers_.size());
            producers_.push_back(producer);
        } else {
            continue;
        }
        list.push_back(std::move(instruction));
    }
}

void PickUpScript::parse_radar(const qrn::ZMLNode& radar, std::vector<PickUpInstruction>& list)
{
    bool have_blip = false;
    PickUpInstruction blip;
    std::vector<PickUpInstruction> others;
    for (auto child = radar.children_begin(); child != radar.children_end(); ++child) {
        const qrn::ZMLNode& node = **child;
        const std::string element = node.name();
        if (element == "blip") {
            if (have_blip) throw std::runtime_error("radar block can have only ONE blip entry!");
            have_blip = true;
            required(node, "show", "PickUp blip must have show parameter!");
            blip.kind = Kind::kRadarBlip;
            blip.flags[0] = boolean(node, "show", false, "blip");
            blip.amount = float_or(node, "size", 0.05f);
            if (node.has_attribute("color")) {
                unsigned int argb = 0;
                if (std::sscanf(node.attribute("color").c_str(), "0x%x", &argb) == 1) {
                    blip.color[0] = static_cast<float>((argb >> 16) & 0xFFu) / 255.0f;
                    blip.color[1] = static_cast<float>((argb >> 8) & 0xFFu) / 255.0f;
                    blip.color[2] = static_cast<float>(argb & 0xFFu) / 255.0f;
                }
            }
            blip.text = text_or(node, "texture", "marker");
        } else if (element == "arrow") {
            required(node, "show", "PickUp arrow must have show parameter!");
            PickUpInstruction arrow;
            arrow.kind = Kind::kRadarArrow;
            const bool show = boolean(node, "show", false, "arrow");
            arrow.flags[0] = boolean(node, "docked", true, "arrow");
            arrow.flags[1] = boolean(node, "floating", false, "arrow");
            arrow.text = text_or(node, "texture", "arrow");
            if (show) others.push_back(std::move(arrow));
        } else if (element == "text") {
            required(node, "show", "PickUp text must have show parameter!");
            PickUpInstruction text;
            text.kind = Kind::kRadarText;
            const bool show = boolean(node, "show", false, "text");
            text.flags[0] = boolean(node, "docked", true, "text");
            text.flags[1] = boolean(node, "floating", false, "text");
            text.flags[2] = boolean(node, "distance", false, "text");
            text.function = text_or(node, "data", "");
            text.amount = float_or(node, "size", 0.03f);
            text.text = text_or(node, "font", "quellit");
            if (show) others.push_back(std::move(text));
        }
    }
    if (!have_blip) throw std::runtime_error("radar element must contain exactly ONE blip element!");
    list.push_back(std::move(blip));
    for (PickUpInstruction& other : others) list.push_back(std::move(other));
}

void PickUpScript::run_on_pickup(Target* taker, PickUp* pickup) { execute(on_pickup_, taker, pickup, false); }
void PickUpScript::run_on_spawn(PickUp* pickup, bool silent) { execute(on_spawn_, nullptr, pickup, silent); }
void PickUpScript::run_on_respawn(PickUp* pickup, bool silent) { execute(on_respawn_, nullptr, pickup, silent); }
void PickUpScript::run_on_remove(PickUp* pickup) { execute(on_remove_, nullptr, pickup, false); }

void PickUpScript::execute(const std::vector<PickUpInstruction>& list, Target* taker, PickUp* pickup, bool silent)
{
    for (const PickUpInstruction& instruction : list) {
        switch (instruction.kind) {
            case Kind::kLife:
                if (taker != nullptr) taker->add_health(instruction.amount);
                break;
            case Kind::kAmmo:
                if (instruction.index < 0) break;
                if (Car* car = car_of(taker))
                    if (AmmoBox* box = car->ammo_box()) box->add_ammo(instruction.index, instruction.count);
                break;
            case Kind::kNitro:
                if (Car* car = car_of(taker)) car->add_nitro(instruction.count);
                break;
            case Kind::kPlayEffect: {
                if (pickup == nullptr || silent) break;
                PlayFieldDescription* field = field_of(world_);
                EffectManager* effects = field != nullptr ? field->effect_manager() : nullptr;
                if (effects == nullptr) break;
                const int id = effects->find_effect(instruction.text);
                if (id < 0) break;
                EffectTransform transform;
                transform.position = pickup->position();
                transform.direction = {0.0f, 1.0f, 0.0f};
                effects->spawn_effect(id, &transform, 0.0f);
                break;
            }
            case Kind::kCall:
                call(instruction, taker);
                break;
            case Kind::kLifeTime:
                if (pickup != nullptr) {
                    GameWorld* world = world_ != nullptr ? world_ : GameWorld::instance();
                    const float now = world != nullptr ? world->game_time() : 0.0f;
                    pickup->die_time = now + instruction.amount;
                }
                break;
            case Kind::kFire:
                if (pickup == nullptr || silent) break;
                if (instruction.index >= 0 && static_cast<std::size_t>(instruction.index) < producers_.size()) {
                    ProjectileShot shot;
                    shot.position = pickup->position() + qrn::Vector3{0.0f, 10.0f, 0.0f};
                    shot.direction = {0.0f, 1.0f, 0.0f};
                    shot.target = kNoObject;
                    producers_[static_cast<std::size_t>(instruction.index)]->fire(&shot, nullptr);
                }
                break;
            default:  // the radar entries are read and checked, never run
                break;
        }
    }
}

void PickUpScript::call(const PickUpInstruction& instruction, Target* taker)
{
    qrn::Script* script = nullptr;
    if (instruction.text == "hud") {
        // Only for the local player's own taking; the HUD may have come after loading.
        if (taker != nullptr && taker->is_a(class_id::InteractiveController)) {
            script = pickup_state::hud_script(world_);
            if (script == nullptr) script = hud_script_;
        }
    } else if (instruction.text == "mission") {
        script = mission_script_;
    } else if (instruction.text == "multiplayer") {
        script = multiplayer_script_;
    }
    if (script == nullptr) return;
    const qrn::ValueHandle function = script->context()->lookup(instruction.function, false);
    if (!function) return;
    qrn::ValueList arguments{qrn::Integer::create(taker != nullptr ? taker->handle() : kNoObject),
                             qrn::String::create(name_)};
    function->call(arguments, function);
}

bool PickUpScript::can_pick_up(Target* taker) const
{
    if (taker == nullptr || taker->health <= 0.0f) return false;
    Car* car = car_of(taker);
    for (const PickUpInstruction& instruction : on_pickup_) {
        switch (instruction.kind) {
            case Kind::kLife:
                if (taker->health < taker->max_health) return true;
                break;
            case Kind::kAmmo: {
                AmmoBox* box = car != nullptr ? car->ammo_box() : nullptr;
                if (box == nullptr || instruction.index < 0 || instruction.index >= box->type_count()) break;
                if (box->count(instruction.index) < box->max(instruction.index)) return true;
                break;
            }
            case Kind::kNitro:
                if (car != nullptr && car->nitro_count < car->nr_nitro) return true;
                break;
            default:
                break;
        }
    }
    return false;
}
