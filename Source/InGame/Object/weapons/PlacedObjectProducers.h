#pragma once

#include <string>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"

class RigidObject3D;
class Target;

// The producers that leave an object in the world which acts later: it dies
// when its life time is over (on_die) or goes off when a car comes within
// range after an arming delay (on_proximity). The objects' models are drawn
// by the object manager.
namespace ProjectileClasses {

// What the two kinds share: the life time, the proximity trigger and the two lists.
class PlacedObjectProducer : public ProjectileSubProducer {
public:
    PlacedObjectProducer(ProjectileManager* manager, float default_life_time)
        : ProjectileSubProducer(manager), life_time(default_life_time)
    {
    }
    // life_time, object, the on_die list and every on_proximity element
    // (its range and activation_time overwrite earlier ones; its children
    // join the list).
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;

    // The driver that sets the trigger off at `position` at game time now for
    // an object placed at `spawn`: the last of the play field's drivers
    // (whoever it is) nearer than `range`, once the arming delay has passed;
    // null when the trigger is off (range 0), not armed, or nobody is near.
    const Target* trigger_driver(const qrn::Vector3& position, float spawn, float now) const;

    float life_time;
    bool has_object = false;
    std::string object_folder;
    std::string object_name;
    float range = 0.0f;
    float activation_time = 0.0f;
    SubProducers on_die;
    SubProducers on_proximity;
};

// "drop_object": throws a physical object (a mine, a bomb) from the shot
// that the object manager's rigid-body step moves; its life time is always
// limited (10 s by default).
class DropObjectProducer final : public PlacedObjectProducer {
public:
    class DropObject final : public ProjectileManager::ManagedObject {
    public:
        DropObject(DropObjectProducer& producer, RigidObject3D* object, float spawn, const ProjectileShot& shot,
                   const ShotContext& context);
        void render(qrn::RenderDevice&) override {}
        // Dies after its life time (on_die), else goes off when the trigger finds a driver.
        void update() override;
        bool alive() override { return alive_; }
        // Gives the object back to the object manager and deletes itself.
        void remove() override;

        RigidObject3D* object() const { return object_; }

    private:
        DropObjectProducer& producer_;
        RigidObject3D* object_;
        float spawn_;
        ObjectHandle target_;
        ShotContext context_;
        bool alive_ = true;
    };

    explicit DropObjectProducer(ProjectileManager* manager);
    // As the shared part, and eject_speed (0), inherit_velocity (1), mass
    // (10) and spinn (0); the model (default "graphics\special\bw") is prepared now.
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    // Nothing when the object cannot be made.
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    float eject_speed = 0.0f;
    float inherit_velocity = 1.0f;
    float mass = 10.0f;
    float spinn = 0.0f;
};

// "still_object": places an object where the shot was, with a model (when
// `object` names one) turned by object_align; a negative life time lives
// until it is triggered or the map ends.
class StillObjectProducer final : public PlacedObjectProducer {
public:
    enum class Align { World, Direction, Velocity };

    class SObject final : public ProjectileManager::ManagedObject {
    public:
        explicit SObject(StillObjectProducer& producer) : producer_(producer) {}
        // Alive from game time `spawn`, at the shot's position and direction, with its target.
        void start(const ProjectileShot& shot, const ShotContext& context, qrn::Object3D* model, float spawn);
        void render(qrn::RenderDevice&) override {}
        void update() override;
        bool alive() override { return alive_; }
        void remove() override;

        qrn::Object3D* model() const { return model_; }

    private:
        StillObjectProducer& producer_;
        float spawn_ = 0.0f;
        bool alive_ = false;
        qrn::Object3D* model_ = nullptr;
        qrn::Vector3 position_;
        qrn::Vector3 direction_;
        ObjectHandle target_ = kNoObject;
        ShotContext context_;
    };

    explicit StillObjectProducer(ProjectileManager* manager) : PlacedObjectProducer(manager, -1.0f) {}
    // As the shared part, and object_align "world", "direction" (default) or
    // "velocity" (another text keeps the setting).
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    // Always places the object, with or without a model.
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    Align object_align = Align::Direction;
};

}  // namespace ProjectileClasses
