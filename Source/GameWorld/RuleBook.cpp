#include "Source/GameWorld/RuleBook.h"

#include <string>
#include <utility>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Object/weapons/FortParts.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_context.h"
#include "engine/script/string_value.h"

namespace {

constexpr const char* kNoKiller = "(none)";

// The team digit of a group code, by team name; -1 for any other team.
int team_digit(const std::string& team_name)
{
    static const std::pair<const char*, int> digits[] = {
        {"Team freaks", 0},   {"Team hitech", 1},        {"Team bikers", 2},
        {"Team military", 3}, {"Team Black Raiders", 4}, {"Team Interactive", 5},
    };
    for (const auto& [name, digit] : digits)
        if (team_name == name) return digit;
    return -1;
}

// The driver's group code ("1c") when the event wiped its group out (the
// members' summed health is 0 or less); empty otherwise, and for a team or
// group outside the table.
std::string wiped_out_group(const TeamMember& driver)
{
    const Team* team = driver.team();
    const TeamGroup* group = driver.group();
    if (team == nullptr || group == nullptr || group->total_health() > 0.0f) return {};
    const int digit = team_digit(team->name());
    const std::int32_t index = team->group_index(group);
    if (digit < 0 || index < 0 || index >= Team::kGroups) return {};
    return {static_cast<char>('0' + digit), static_cast<char>('a' + index)};
}

// The object behind handle in the current map, or null.
Target* look_up(GameWorld& world, ObjectHandle handle)
{
    ObjectManager* objects = world.playfield().object_manager();
    return objects != nullptr ? objects->object_from_handle(handle) : nullptr;
}

bool is_driver(const Target* object) { return object != nullptr && object->is_a(class_id::TeamMember); }
bool is_car_driver(const Target* object) { return object != nullptr && object->is_a(class_id::CarController); }

// The map script's top-level function name, or null when the map has no
// script scope or does not define it.
qrn::ValueHandle script_function(GameWorld& world, const char* name)
{
    qrn::Script* script = world.playfield().map_script();
    if (script == nullptr) return {};
    const qrn::ScopeHandle scope = script->context();
    if (!scope) return {};
    return scope->lookup(name, false);
}

// Calls function with arguments; what it raises passes to the caller.
qrn::ValueHandle call(qrn::ValueHandle& function, qrn::ValueList arguments)
{
    return function->call(arguments, function);
}

void call_group_killed(GameWorld& world, const std::string& group_code)
{
    if (group_code.empty()) return;
    qrn::ValueHandle function = script_function(world, "group_killed");
    if (function) call(function, {qrn::String::create(group_code)});
}

}  // namespace

RuleBook::RuleBook(GameWorld* world) : world_(world)
{
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

RuleBook::~RuleBook()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
}

void RuleBook::on_ranged_hit(RangedHitMessage& message)
{
    Target* shooter = look_up(*world_, message.shooter);
    Target* target = look_up(*world_, message.target);

    // Only falls and gib boxes may hurt their own cause; such a self-hit
    // needs no hostility (nothing is hostile to itself).
    const bool self_hit = shooter == target;
    if (self_hit && message.hit_kind != 1 && message.hit_kind != 2) return;

    // Offline and in team games only hostile hits count; a shooter that is
    // gone is no longer asked.
    ConnectionManager* connection = ConnectionManager::instance();
    const bool in_session = connection != nullptr && connection->multiplayerActive();
    const bool check_hostility = !in_session || connection->teamPlay();
    if (check_hostility && !self_hit && shooter != nullptr && (target == nullptr || !shooter->is_hostile(target)))
        return;

    // A dead target takes no more damage, so it dies only once.
    if (target == nullptr || target->health <= 0.0f) return;
    target->add_health(-message.damage);

    if (shooter != nullptr) {
        if (target->is_a(class_id::AIController)) static_cast<TeamMember*>(target)->set_attacker(shooter->handle());
        shooter->on_hit_victim(target);
    }

    if (target->health <= 0.0f) {
        if (MessageRouter* router = MessageRouter::instance())
            router->send(
                DeathMessage(world_->game_time(), message.target, message.shooter, message.damage, message.hit_kind));
        return;
    }

    if (!is_driver(shooter) || !is_driver(target)) return;
    qrn::ValueHandle function = script_function(*world_, "ranged_hit");
    if (!function) return;
    const auto* hit = static_cast<const CarController*>(target);
    const auto* by = static_cast<const CarController*>(shooter);
    call(function, {qrn::String::create(hit->name()), qrn::Float::create(hit->health), qrn::String::create(by->name()),
                    qrn::String::create(hit->car_name()), qrn::String::create(by->car_name()),
                    qrn::Float::create(hit->health / hit->max_health)});
}

void RuleBook::on_death(DeathMessage& message)
{
    std::string victim_name;
    std::string killer_name;
    std::string victim_kind;
    std::string killer_kind;
    std::string group_code;

    Target* victim = look_up(*world_, message.victim);
    if (victim != nullptr) {
        victim->dead = true;
        victim->set_health(0.0f);
        if (is_driver(victim)) {
            const auto* driver = static_cast<const TeamMember*>(victim);
            victim_name = driver->name();
            group_code = wiped_out_group(*driver);
        } else if (victim->is_a(class_id::FortHitBox)) {
            victim_name = static_cast<FortHitBox*>(victim)->name();
            victim_kind = "FortHitBox";
            victim->die();
        } else if (victim->is_a(class_id::FortCannon)) {
            victim_name = static_cast<FortCannon*>(victim)->name();
            victim_kind = "FortCannon";
            victim->die();
        }
        // A driver's own die runs when the game loop removes it.
        if (is_car_driver(victim)) victim_kind = static_cast<const CarController*>(victim)->car_name();
    }

    const Target* killer = look_up(*world_, message.killer);
    if (is_driver(killer)) {
        killer_name = static_cast<const CarController*>(killer)->name();
    } else if (killer != nullptr && killer->is_a(class_id::FortCannon)) {
        killer_name = static_cast<const FortCannon*>(killer)->name();
        killer_kind = "FortCannon";
    } else {
        killer_name = kNoKiller;
    }
    if (is_car_driver(killer)) killer_kind = static_cast<const CarController*>(killer)->car_name();

    qrn::Script* script = world_->playfield().map_script();
    if (script == nullptr || !script->context()) return;
    if (qrn::ValueHandle function = script_function(*world_, "killed")) {
        qrn::ValueHandle result = call(function, {qrn::String::create(victim_name), qrn::String::create(killer_name),
                                                  qrn::String::create(victim_kind), qrn::String::create(killer_kind)});
        if (result) result = result->value(result);
        // The lookup again: the script may have removed the victim meanwhile.
        if (Target* still = look_up(*world_, message.victim)) {
            still->removal_timer = result && result->is_a(qrn::NumberValue::type_id)
                                       ? static_cast<const qrn::NumberValue*>(result.get())->float_value()
                                       : 0.0f;
        }
    }
    call_group_killed(*world_, group_code);
}

void RuleBook::on_remove(RemoveMessage& message)
{
    std::string name;
    std::string group_code;
    Target* object = look_up(*world_, message.object);
    if (is_driver(object)) {
        auto* driver = static_cast<TeamMember*>(object);
        name = driver->name();
        driver->dead = true;
        driver->set_health(0.0f);
        driver->call_die = message.call_die != 0;
        group_code = wiped_out_group(*driver);
    } else if (object != nullptr && object->is_a(class_id::FortHitBox)) {
        name = static_cast<FortHitBox*>(object)->name();
    } else if (object != nullptr && object->is_a(class_id::FortCannon)) {
        name = static_cast<FortCannon*>(object)->name();
    }

    qrn::Script* script = world_->playfield().map_script();
    if (script == nullptr || !script->context()) return;
    if (qrn::ValueHandle function = script_function(*world_, "removed")) call(function, {qrn::String::create(name)});
    call_group_killed(*world_, group_code);
}

void RuleBook::on_pickup(PickUpMessage& message)
{
    Target* collector = look_up(*world_, message.collector);
    if (!is_car_driver(collector)) return;
    PlayFieldDescription& playfield = world_->playfield();
    if (PickUpManager* pickups = playfield.pickup_manager()) pickups->apply_pickup(collector, message.pickup_id);
    if (collector->is_a(class_id::InteractiveController)) {
        if (HUD* hud = playfield.hud()) hud->time_for_update();
    }
}
