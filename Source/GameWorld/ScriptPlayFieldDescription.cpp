#include "Source/GameWorld/ScriptPlayFieldDescription.h"

#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptObjectArgs.h"
#include "engine/script/constant_values.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_math.h"
#include "engine/script/string_value.h"

using script_args::raise;

struct ScriptPlayFieldDescription::State {
    GameWorld* world = nullptr;
    PlayFieldDescription* playfield = nullptr;
};

namespace {

// The die flag's hit kind of a scripted death: killed by the game itself.
constexpr std::int32_t kScriptedDeathHitKind = 2;

}  // namespace

ScriptPlayFieldDescription::ScriptPlayFieldDescription() : state_(std::make_unique<State>()) {}
ScriptPlayFieldDescription::~ScriptPlayFieldDescription() = default;

std::string ScriptPlayFieldDescription::name() const { return "Playfield"; }

void ScriptPlayFieldDescription::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    using Self = ScriptPlayFieldDescription;
    Scriptable::bind(scope, members);
    members.method("spawn_group", this, &Self::spawn_group);
    members.method("fire_projectile", this, &Self::fire_projectile);
    members.method("get_car_position", this, &Self::get_car_position);
    members.method("get_car_name", this, &Self::get_car_name);
    members.method("get_car_id", this, &Self::get_car_id);
    members.method("get_cars", this, &Self::get_cars);
    members.method("kill_car", this, &Self::kill_car);
    members.method("kill_em_all", this, &Self::kill_em_all);
    members.method("order_group", this, &Self::order_group);
    members.method("order_group_queue", this, &Self::order_group_queue);
    members.method("set_allies", this, &Self::set_allies);
    members.method("clear_allies", this, &Self::clear_allies);
    members.method("player_group_handle", this, &Self::player_group_handle);
    members.method("car_group_handle", this, &Self::car_group_handle);
    bind_camera(this, members);
    bind_animation(this, members);
    bind_radar(this, members);
    members.method("pause", this, &Self::pause);
    members.method("unpause", this, &Self::unpause);
}

void ScriptPlayFieldDescription::set_world(GameWorld* world) { state_->world = world; }
GameWorld* ScriptPlayFieldDescription::world() const { return state_->world; }
void ScriptPlayFieldDescription::set_playfield(PlayFieldDescription* playfield) { state_->playfield = playfield; }
PlayFieldDescription* ScriptPlayFieldDescription::playfield() const { return state_->playfield; }

bool ScriptPlayFieldDescription::attached() const { return state_->world != nullptr && state_->playfield != nullptr; }

std::int32_t ScriptPlayFieldDescription::car_index(const std::string& name) const
{
    if (state_->playfield == nullptr) return -1;
    const std::vector<CarController*>& cars = state_->playfield->cars();
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (cars[i]->name() == name) return static_cast<std::int32_t>(i);
    return -1;
}

CarController* ScriptPlayFieldDescription::resolve_car(const qrn::ValueHandle& car) const
{
    const std::int32_t id =
        script_args::is_integer(car) ? script_args::integer_of(car) : car_index(script_args::string_of(car));
    const std::vector<CarController*>& cars = state_->playfield->cars();
    if (id < 0 || static_cast<std::size_t>(id) >= cars.size()) return nullptr;
    return cars[static_cast<std::size_t>(id)];
}

void ScriptPlayFieldDescription::send_kill(CarController& driver, bool die) const
{
    MessageRouter* router = MessageRouter::instance();
    if (router == nullptr) return;
    const float time = state_->world->game_time();
    if (die)
        router->send(DeathMessage(time, driver.handle(), kNoObject, 0.0f, kScriptedDeathHitKind));
    else
        router->send(RemoveMessage(time, driver.handle(), false));
}

// ---- cars, groups, clans, emitters ----

qrn::ValueHandle ScriptPlayFieldDescription::spawn_group(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 2) raise("Playfield::spawn_group takes 2 arguments!");
    if (!script_args::is_string(arguments[0])) raise("Playfield::spawn_group - param 1 must be a string!");
    if (!script_args::is_string(arguments[1])) raise("Playfield::spawn_group - param 2 must be a string!");
    return qrn::String::create(
        state_->playfield->spawn_group(script_args::string_of(arguments[0]), script_args::string_of(arguments[1])));
}

qrn::ValueHandle ScriptPlayFieldDescription::fire_projectile(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 1 || !script_args::is_string(arguments[0]))
        raise("Playfield::fire projectile muste take one string");
    const ProjectileEmitter* emitter = state_->playfield->find_emitter(script_args::string_of(arguments[0]));
    if (emitter == nullptr || emitter->producer == nullptr) return qrn::Void::instance();
    const ProjectileShot shot{emitter->position, emitter->direction, qrn::Vector3{}, kNoObject};
    emitter->producer->fire(&shot, nullptr);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::get_car_position(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.empty() || !(script_args::is_string(arguments[0]) || script_args::is_integer(arguments[0]))) {
        script_args::show_box("Missing argument or type error to get_car_position(car_name)", "Script error");
        return qrn::Void::instance();
    }
    qrn::Vector3 position(-1.0f, -1.0f, -1.0f);
    if (const CarController* driver = resolve_car(arguments[0])) {
        const qrn::Vector3* at = driver->position();
        position = at != nullptr ? *at : qrn::Vector3{};
    }
    return qrn::ScriptMath::VectorValue::create(position);
}

qrn::ValueHandle ScriptPlayFieldDescription::get_car_name(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.empty() || !script_args::is_integer(arguments[0])) {
        script_args::show_box("Missing argument or type error to get_car_name(car_id)", "Script error");
        return qrn::String::create({});
    }
    const CarController* driver = resolve_car(arguments[0]);
    return qrn::String::create(driver != nullptr ? driver->name() : std::string());
}

qrn::ValueHandle ScriptPlayFieldDescription::get_car_id(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.empty() || !script_args::is_string(arguments[0])) {
        script_args::show_box("Missing argument or type error to get_car_id(car_name)", "Script error");
        return qrn::Integer::create(-1);
    }
    return qrn::Integer::create(car_index(script_args::string_of(arguments[0])));
}

qrn::ValueHandle ScriptPlayFieldDescription::get_cars(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    return qrn::Integer::create(static_cast<std::int32_t>(state_->playfield->cars().size()));
}

qrn::ValueHandle ScriptPlayFieldDescription::kill_car(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.empty() || !(script_args::is_string(arguments[0]) || script_args::is_integer(arguments[0]))) {
        script_args::show_box("Missing argument or type error to kill_car(car_name)", "Script error");
        return qrn::Void::instance();
    }
    CarController* driver = resolve_car(arguments[0]);
    if (driver == nullptr) return qrn::Void::instance();
    const bool die = arguments.size() >= 2 && arguments[1]->truth();
    send_kill(*driver, die);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::kill_em_all(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    const bool die = arguments.size() == 1 && arguments[0]->truth();
    // A copy: the messages act only at the flush, but the list must not be
    // walked while anything could change it.
    const std::vector<CarController*> cars = state_->playfield->cars();
    for (std::size_t i = 1; i < cars.size(); ++i) send_kill(*cars[i], die);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::order_group(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 2 && arguments.size() != 3)
        raise("PlayField::order_group - wrong number of arguments! (must be 2 or 3)");
    for (const qrn::ValueHandle& argument : arguments)
        if (!script_args::is_string(argument)) raise("PlayField::order_group - all arguments must be strings!");
    state_->playfield->order_group(script_args::string_of(arguments[0]), script_args::string_of(arguments[1]),
                                   arguments.size() == 3 ? script_args::string_of(arguments[2]) : std::string(),
                                   true);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::order_group_queue(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    if (arguments.size() != 2 && arguments.size() != 3) {
        script_args::show_box("Missing argument to order_group_queue(name,order,[argument])", "An error I am");
        return qrn::Void::instance();
    }
    state_->playfield->order_group(script_args::text_form(arguments[0]), script_args::text_form(arguments[1]),
                                   arguments.size() == 3 ? script_args::text_form(arguments[2]) : std::string(),
                                   false);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::set_allies(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    std::vector<std::string> words;
    words.reserve(arguments.size());
    for (const qrn::ValueHandle& argument : arguments) words.push_back(script_args::text_form(argument));
    state_->playfield->set_allies(words);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::clear_allies(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    state_->playfield->clear_allies();
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::player_group_handle(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    return qrn::String::create("5a");
}

qrn::ValueHandle ScriptPlayFieldDescription::car_group_handle(qrn::ValueList& arguments)
{
    if (!attached()) return qrn::Void::instance();
    const qrn::ValueHandle none = qrn::String::create({});
    if (arguments.size() != 1 || !script_args::is_string(arguments[0])) return none;
    PlayFieldDescription& playfield = *state_->playfield;
    CarController* driver = playfield.find_car_by_name(script_args::string_of(arguments[0]));
    if (driver == nullptr || !driver->is_a(class_id::TeamMember)) return none;
    const auto* member = static_cast<const TeamMember*>(driver);
    for (std::int32_t index = 0; index <= 5; ++index) {
        Team* team = playfield.team(index);
        if (team == nullptr || team != member->team()) continue;
        const std::int32_t group = team->group_index(member->group());
        if (group < 0) return none;
        return qrn::String::create(std::string{static_cast<char>('0' + index), static_cast<char>('a' + group)});
    }
    return none;
}

qrn::ValueHandle ScriptPlayFieldDescription::pause(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    const ConnectionManager* connection = ConnectionManager::instance();
    if (connection == nullptr || !connection->multiplayerActive()) state_->world->set_paused(true);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptPlayFieldDescription::unpause(qrn::ValueList&)
{
    if (!attached()) return qrn::Void::instance();
    const ConnectionManager* connection = ConnectionManager::instance();
    if (connection == nullptr || !connection->multiplayerActive()) state_->world->set_paused(false);
    return qrn::Void::instance();
}
