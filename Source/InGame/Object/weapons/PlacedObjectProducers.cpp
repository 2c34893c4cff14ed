#include "Source/InGame/Object/weapons/PlacedObjectProducers.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/EventLists.h"
#include "Source/InGame/Object/weapons/WorldUp.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Physics/rigid_body.h"
#include "engine/io/zml_node.h"
#include "engine/math/matrix.h"
#include "platform/win32/crt.h"

namespace ProjectileClasses {

namespace {

// The principal moments of a dropped object per unit of mass.
constexpr double kSideInertia = 15345.833333333334;
constexpr double kUpInertia = 15312.5;

[[maybe_unused]] const bool kPlacedObjectProducersFiled = [] {
    register_sub_producer("drop_object", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<DropObjectProducer>(manager);
    });
    register_sub_producer("still_object", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<StillObjectProducer>(manager);
    });
    return true;
}();

Vector3d to_double(const qrn::Vector3& v) { return {v.x, v.y, v.z}; }
qrn::Vector3 to_float(const Vector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// A spin component: (rand() / 32767 - 0.5) x scale.
double random_spin(float scale) { return (static_cast<double>(win32::rand()) / win32::kRandMax - 0.5) * scale; }

}  // namespace

// ---- the shared part ----

void PlacedObjectProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    life_time = reader.number(element, "life_time", life_time);
    if (element.has_attribute("object")) {
        has_object = true;
        split_object_name(element.attribute("object"), object_folder, object_name);
    }
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        const qrn::ZMLNode& list = **child;
        if (list.name() == "on_die") {
            reader.read_list(list, on_die);
        } else if (list.name() == "on_proximity") {
            range = reader.number(list, "range", range);
            activation_time = reader.number(list, "activation_time", activation_time);
            reader.read_list(list, on_proximity);
        }
    }
}

const Target* PlacedObjectProducer::trigger_driver(const qrn::Vector3& position, float spawn, float now) const
{
    GameWorld* world = manager->world();
    if (world == nullptr || range == 0.0f || !(now > spawn + activation_time)) return nullptr;
    const float range_sq = range * range;
    const Target* found = nullptr;
    for (const CarController* driver : world->playfield().cars()) {
        const qrn::Vector3* at = driver != nullptr ? driver->position() : nullptr;
        if (at != nullptr && (*at - position).length_squared() < range_sq) found = driver;
    }
    return found;
}

// ---- drop_object ----

DropObjectProducer::DropObjectProducer(ProjectileManager* manager) : PlacedObjectProducer(manager, 10.0f)
{
    has_object = true;
    object_folder = "graphics\\special";
    object_name = "bw";
}

void DropObjectProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    PlacedObjectProducer::load(element, reader);
    eject_speed = reader.number(element, "eject_speed", eject_speed);
    inherit_velocity = reader.number(element, "inherit_velocity", inherit_velocity);
    mass = reader.number(element, "mass", mass);
    spinn = reader.number(element, "spinn", spinn);
    if (ObjectManager* objects = object_manager_of(*manager)) objects->create_lod_object(object_folder, object_name);
}

void DropObjectProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    GameWorld* world = manager->world();
    if (shot == nullptr || context == nullptr || world == nullptr) return;
    ObjectManager* objects = object_manager_of(*manager);
    qrn::Object3D* made = create_model(objects, object_folder, object_name, class_id::NoRaycastObject3D, false);
    if (made == nullptr) return;
    auto* object = dynamic_cast<RigidObject3D*>(made);
    if (object == nullptr || object->body() == nullptr) {
        // Not a body the simulation can move: nothing to drop.
        objects->unregister_object(made);
        return;
    }
    CRigidBody& body = *object->body();
    object->reset_body();
    body.set_damping(0.0, 0.0);
    const double m = mass;
    body.set_mass_properties(body.gravity(), {m * kSideInertia, m * kSideInertia, m * kUpInertia}, m);
    body.set_position(to_double(shot->position));
    object->set_position(shot->position);
    body.set_velocity(to_double(shot->velocity * inherit_velocity + shot->direction * eject_speed));
    const double spin_x = random_spin(spinn);
    const double spin_y = random_spin(spinn);
    const double spin_z = random_spin(spinn);
    body.set_angular_velocity({spin_x, spin_y, spin_z});
    object->update_world_transform();
    manager->add_object(new DropObject(*this, object, world->game_time(), *shot, *context));
    const ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr && connection->multiplayerActive()) object->contact = true;
}

DropObjectProducer::DropObject::DropObject(DropObjectProducer& producer, RigidObject3D* object, float spawn,
                                           const ProjectileShot& shot, const ShotContext& context)
    : producer_(producer), object_(object), spawn_(spawn), target_(shot.target), context_(context)
{
}

void DropObjectProducer::DropObject::update()
{
    if (!alive_) return;
    const float now = producer_.manager->world()->game_time();
    const qrn::Vector3 position = object_->position();
    const qrn::Vector3 velocity = to_float(object_->body()->get_velocity());
    if (now > spawn_ + producer_.life_time) {
        alive_ = false;
        run_list(producer_.on_die, ProjectileShot{position, kWorldUp, velocity, target_}, context_);
        return;
    }
    if (const Target* driver = producer_.trigger_driver(position, spawn_, now)) {
        alive_ = false;
        run_list(producer_.on_proximity, ProjectileShot{position, kWorldUp, velocity, driver->handle()}, context_);
    }
}

void DropObjectProducer::DropObject::remove()
{
    if (ObjectManager* objects = object_manager_of(*producer_.manager)) objects->unregister_object(object_);
    delete this;
}

// ---- still_object ----

void StillObjectProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    PlacedObjectProducer::load(element, reader);
    if (element.has_attribute("object_align")) {
        const std::string align = element.attribute("object_align");
        if (align == "world")
            object_align = Align::World;
        else if (align == "direction")
            object_align = Align::Direction;
        else if (align == "velocity")
            object_align = Align::Velocity;
    }
}

void StillObjectProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    GameWorld* world = manager->world();
    if (shot == nullptr || context == nullptr || world == nullptr) return;
    qrn::Object3D* model = nullptr;
    if (has_object)
        model = create_model(object_manager_of(*manager), object_folder, object_name, class_id::LODObject3D, false);
    if (model != nullptr) {
        model->set_position(shot->position);
        switch (object_align) {
            case Align::World:
                // Its y axis along the world's -z, its z axis up.
                model->set_local_orientation(qrn::Matrix(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0));
                break;
            case Align::Direction:
                model->look_at(shot->position + shot->direction, kWorldUp);
                break;
            case Align::Velocity:
                model->look_at(shot->position + shot->velocity, kWorldUp);
                break;
        }
        model->update_world_transform();
    }
    auto* placed = new SObject(*this);
    placed->start(*shot, *context, model, world->game_time());
    manager->add_object(placed);
}

void StillObjectProducer::SObject::start(const ProjectileShot& shot, const ShotContext& context, qrn::Object3D* model,
                                         float spawn)
{
    spawn_ = spawn;
    alive_ = true;
    model_ = model;
    position_ = shot.position;
    direction_ = shot.direction;
    target_ = shot.target;
    context_ = context;
}

void StillObjectProducer::SObject::update()
{
    if (!alive_) return;
    const float now = producer_.manager->world()->game_time();
    if (producer_.life_time >= 0.0f && now > spawn_ + producer_.life_time) {
        alive_ = false;
        run_list(producer_.on_die, ProjectileShot{position_, direction_, {}, target_}, context_);
        return;
    }
    if (const Target* driver = producer_.trigger_driver(position_, spawn_, now)) {
        alive_ = false;
        run_list(producer_.on_proximity, ProjectileShot{position_, direction_, {}, driver->handle()}, context_);
    }
}

void StillObjectProducer::SObject::remove()
{
    if (model_ != nullptr) {
        if (ObjectManager* objects = object_manager_of(*producer_.manager)) objects->unregister_object(model_);
    }
    delete this;
}

}  // namespace ProjectileClasses
