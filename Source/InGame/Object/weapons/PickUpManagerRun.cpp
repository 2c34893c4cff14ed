// The pickup manager while the game runs: refilling the spawn points, the
// touch test, expiry, and the spawn and removal messages every program of a
// session applies alike.

#include <cmath>
#include <exception>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Physics/rigid_body.h"
#include "Source/net/netClient.h"
#include "Source/net/netCollectionPackage.h"
#include "platform/win32/debug_output.h"

namespace {

// A pickup with a lifetime (die_time -1: none) that is over by game time now.
bool outlived(const PickUp& pickup, float now) { return pickup.die_time != -1.0f && now > pickup.die_time; }

GameWorld* world_of(const PickUpManager::State& s) { return s.world != nullptr ? s.world : GameWorld::instance(); }

float now_of(const PickUpManager::State& s)
{
    const GameWorld* world = world_of(s);
    return world != nullptr ? world->game_time() : 0.0f;
}

PlayFieldDescription* field_of(const PickUpManager::State& s)
{
    GameWorld* world = world_of(s);
    return world != nullptr ? &world->playfield() : nullptr;
}

bool finite(const qrn::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3d widen(const qrn::Vector3& v) { return {v.x, v.y, v.z}; }

PickUpScript* script_of(const PickUpManager::State& s, const PickUp& pickup)
{
    if (pickup.type < 0 || static_cast<std::size_t>(pickup.type) >= s.types.size()) return nullptr;
    return s.types[static_cast<std::size_t>(pickup.type)]->script.get();
}

// Runs the new pickup's spawn script (the drop script for a dropped one),
// fills its spawn point and lists it as live.
void go_live(PickUpManager::State& s, const PickUpManager::State::Record& record)
{
    if (PickUpScript* script = script_of(s, *record.pickup)) {
        if (record.dropped)
            script->run_on_respawn(record.pickup, record.silent);
        else
            script->run_on_spawn(record.pickup, record.silent);
    }
    if (record.spawn_point != nullptr) record.spawn_point->occupied = true;
    s.live.push_back(record);
}

}  // namespace

void PickUpManager::update()
{
    State& s = *state_;
    const pickup_roles::Role role = pickup_roles::current();
    if (role == pickup_roles::Role::client || role == pickup_roles::Role::replay) return;
    PlayFieldDescription* field = field_of(s);
    const float now = now_of(s);
    s.updating = true;

    // Free spawn points whose time has come ask for their next pickup; a
    // one-shot point goes after its first request.
    const qrn::Vector3 zero;
    for (std::size_t i = 0; i < s.spawn_points.size();) {
        PickUpSpawnPoint& point = *s.spawn_points[i];
        if (!point.occupied) {
            point.one_shot = point.respawn_rate <= 0.0f;
            if (point.removed_time == -1.0f || now - point.removed_time >= point.respawn_rate) {
                spawn_pickup(point.type, false, &point.position, &zero, &zero, point.id);
                point.occupied = true;
            }
            if (point.one_shot) {
                s.spawn_points.erase(s.spawn_points.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }

    // The touch test, and the host's state packages at most once a second.
    Server* server = Server::instance();
    MessageRouter* router = MessageRouter::instance();
    std::unique_ptr<net::netCollectionPackage> states;
    const std::vector<CarController*>* drivers = field != nullptr ? &field->cars() : nullptr;
    for (const State::Record& record : s.live) {
        PickUp& pickup = *record.pickup;
        // A taken pickup waits for its removal and triggers nothing.
        if (!pickup.active) continue;
        const PickUpType* type = pickup.type >= 0 && static_cast<std::size_t>(pickup.type) < s.types.size()
                                     ? s.types[static_cast<std::size_t>(pickup.type)].get()
                                     : nullptr;
        // One whose lifetime is over goes in this pass's expiry; nobody takes it first.
        if (drivers != nullptr && type != nullptr && !outlived(pickup, now)) {
            const float pickup_radius = pickup.bounding_radius();
            for (CarController* driver : *drivers) {
                if (driver == nullptr) continue;
                if (!type->allow_ai && driver->is_a(class_id::AIController)) continue;
                const qrn::Vector3* at = driver->position();
                if (at == nullptr) continue;
                const qrn::Vector3 d = pickup.position() - *at;
                const float r = driver->radius() + pickup_radius;
                if (d.x * d.x + d.y * d.y + d.z * d.z < r * r && type->script->can_pick_up(driver)) {
                    // Every driver that touches it in this frame gets it; it is removed once.
                    if (router != nullptr) router->send(PickUpMessage(now, driver->handle(), pickup.id));
                    pickup.take();
                }
            }
        }
        if (pickup.active && (pickup.last_state_time == -1.0f || now - pickup.last_state_time > 1.0f)) {
            pickup.last_state_time = now;
            if (server != nullptr) {
                double values[pickup_state::kValues];
                pickup_state::read_body(*pickup.body(), values);
                PickUpStatePackage package;
                package.pickupHandle = static_cast<std::uint32_t>(pickup.id);
                package.setState(values);
                package.targetId = static_cast<std::uint32_t>(pickup.id);
                package.sendFlags = 8;
                if (!states) states = std::make_unique<net::netCollectionPackage>();
                states->add(package);
            }
        }
    }
    if (server != nullptr && states) server->queuePackage(states.release());

    s.updating = false;
    expire_pickups();

    // Pickups created while the live list was walked join it now.
    for (const State::Record& record : s.pending) go_live(s, record);
    s.pending.clear();
}

void PickUpManager::expire_pickups()
{
    State& s = *state_;
    const float now = now_of(s);
    s.removals.clear();
    for (const State::Record& record : s.live) {
        PickUp& pickup = *record.pickup;
        if (pickup.removal_sent) continue;
        if (!pickup.active) {
            pickup.removal_sent = true;
            s.removals.emplace_back(now, pickup.id, false);
        } else if (outlived(pickup, now)) {
            pickup.removal_sent = true;
            s.removals.emplace_back(now, pickup.id, true);
        }
    }
    if (MessageRouter* router = MessageRouter::instance())
        for (const RemovePickUpMessage& message : s.removals) router->send(message);
    s.removals.clear();
}

void PickUpManager::spawn_pickup(int type, bool dropped, const qrn::Vector3* position, const qrn::Vector3* velocity,
                                 const qrn::Vector3* push, std::int32_t spawn_point_id)
{
    State& s = *state_;
    if (pickup_roles::current() == pickup_roles::Role::client) return;
    if (type < 0 || static_cast<std::size_t>(type) >= s.types.size()) return;

    SpawnPickUpMessage message;
    message.time = now_of(s);
    message.type_index = type;
    message.dropped = dropped ? 1 : 0;
    message.silent = 0;
    if (position != nullptr) message.position = *position;
    if (velocity != nullptr) message.velocity = *velocity;
    if (push != nullptr) message.impulse = *push;
    message.origin = spawn_point_id;
    message.pickup_id = new_id(Server::HT_PICKUP);

    // Nothing spawns inside the ground.
    if (PlayFieldDescription* field = field_of(s))
        if (const Landscape* terrain = field->landscape()) {
            const float floor = terrain->height_at(message.position.x, message.position.z) + 100.0f;
            if (message.position.y < floor) message.position.y = floor;
        }
    if (MessageRouter* router = MessageRouter::instance()) router->send(message);
}

void PickUpManager::on_spawn_pickup(SpawnPickUpMessage& message)
{
    State& s = *state_;
    if (message.type_index < 0 || static_cast<std::size_t>(message.type_index) >= s.types.size()) return;
    if (!finite(message.position) || !finite(message.velocity) || !finite(message.impulse)) {
        win32::OutputDebugStringA("PickUpManager: spawn message for pickup " + std::to_string(message.pickup_id) +
                                  " holds a value that is not finite; dropped\n");
        return;
    }
    PlayFieldDescription* field = field_of(s);
    ObjectManager* objects = field != nullptr ? field->object_manager() : nullptr;
    if (objects == nullptr) return;
    if (s.registered_on != objects) {
        PickUp::register_class(*objects);
        s.registered_on = objects;
    }

    const PickUpType& type = *s.types[static_cast<std::size_t>(message.type_index)];
    qrn::Object3D* object = nullptr;
    try {
        object = objects->create_object(type.object_folder, type.object_file, class_id::PickUp, true, false);
    } catch (const std::exception& error) {
        win32::OutputDebugStringA(std::string("PickUpManager: no pickup made: ") + error.what() + "\n");
        return;
    }
    if (object == nullptr) return;
    if (!object->is_a(class_id::PickUp)) {
        objects->unregister_object(object);
        return;
    }
    auto* pickup = static_cast<PickUp*>(object);
    pickup->set_world(world_of(s));
    pickup->type = message.type_index;
    pickup->id = message.pickup_id;

    CRigidBody& body = *pickup->body();
    body.set_mass_properties(body.gravity(), {1666.6666666666665, 1666.6666666666665, 1666.6666666666665}, 0.25);
    pickup->reset_body();
    body.set_position(widen(message.position));
    pickup->set_position(message.position);
    body.set_velocity(widen(message.velocity));
    const double damping = static_cast<double>(0.999f);
    body.set_damping(damping, damping);
    body.add_force(widen(message.impulse));
    body.add_extra_torque(widen(message.impulse));

    const pickup_roles::Role role = pickup_roles::current();
    PickUpSpawnPoint* point = nullptr;
    if (role == pickup_roles::Role::offline || role == pickup_roles::Role::host)
        for (const auto& candidate : s.spawn_points)
            if (candidate->id == message.origin && !candidate->one_shot) {
                point = candidate.get();
                break;
            }
    if (type.life_time != -1.0f) pickup->die_time = now_of(s) + type.life_time;

    const State::Record record{pickup, message.dropped != 0, message.silent != 0, point};
    if (s.updating)
        s.pending.push_back(record);
    else
        go_live(s, record);

    // In a session the host's state packages move the pickup.
    if (pickup_roles::network())
        if (ConnectionManager* connection = ConnectionManager::instance())
            if (net::netClient* client = connection->client()) pickup->listen(*client);
}

void PickUpManager::on_remove_pickup(RemovePickUpMessage& message)
{
    State& s = *state_;
    auto found = s.live.begin();
    while (found != s.live.end() && found->pickup->id != message.pickup_id) ++found;
    if (found == s.live.end()) return;
    const State::Record record = *found;
    if (record.spawn_point != nullptr) {
        record.spawn_point->removed_time = now_of(s);
        record.spawn_point->occupied = false;
    }
    if (message.flag != 0)
        if (PickUpScript* script = script_of(s, *record.pickup)) script->run_on_remove(record.pickup);

    // The script may have changed the list; find the record again.
    for (auto it = s.live.begin(); it != s.live.end(); ++it)
        if (it->pickup == record.pickup) {
            s.live.erase(it);
            break;
        }
    // Deleting the pickup retires its package handler.
    PlayFieldDescription* field = field_of(s);
    if (ObjectManager* objects = field != nullptr ? field->object_manager() : nullptr)
        objects->unregister_object(record.pickup);
}

void PickUpManager::apply_pickup(Target* taker, std::int32_t pickup_id)
{
    State& s = *state_;
    for (const State::Record& record : s.live)
        if (record.pickup->id == pickup_id) {
            if (PickUpScript* script = script_of(s, *record.pickup)) script->run_on_pickup(taker, record.pickup);
            return;
        }
}

void PickUpManager::send_all_pickups(MessagePackage& package)
{
    State& s = *state_;
    const float now = now_of(s);
    for (const std::vector<State::Record>* list : {&s.live, &s.pending})
        for (const State::Record& record : *list) {
            SpawnPickUpMessage message;
            message.time = now;
            message.type_index = record.pickup->type;
            message.dropped = 0;
            message.silent = 1;
            message.position = record.pickup->position();
            message.origin = -1;
            message.pickup_id = record.pickup->id;
            package.addMessage(message);
        }
}
