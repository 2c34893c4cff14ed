#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/render/renderable.h"

namespace qrn {
class Archive;
}
namespace ProjectileClasses {
class ProducerCreator;
class ProjectileSubProducer;
}  // namespace ProjectileClasses
class AmmoBox;
class GameWorld;
class ProjectileProducer;

// The projectile types of a map and everything they put into the world:
// producers handed to weapons, ammunition boxes, and the live projectile
// objects it updates and draws. One lives in the play field.
class ProjectileManager : public qrn::Renderable {
public:
    // A projectile object that lives on after its shot (a tracer, a shell, a
    // dropped object). The manager updates it each frame, asks alive after each
    // update and before each draw, and calls remove exactly once: after alive
    // answered false, or when the map ends. remove deletes the object or gives
    // it back to its producer.
    class ManagedObject : public qrn::Renderable {
    public:
        virtual void update() = 0;
        virtual bool alive() = 0;
        virtual void remove() = 0;
    };

    // Empty; linked definition files are looked for in "Data\Weapons\" below
    // the working folder until set_definition_folder names another.
    explicit ProjectileManager(GameWorld* world);
    // Deletes the types and sub-producers; producers still issued are deleted
    // with one log line each.
    ~ProjectileManager() override;
    ProjectileManager(const ProjectileManager&) = delete;
    ProjectileManager& operator=(const ProjectileManager&) = delete;

    // Reads one definition file (enciphered or plain) from archive, with the
    // files its links name. Throws std::runtime_error naming the file for a
    // broken file, a link outside the weapons folder or nesting deeper than
    // 32; the manager then holds no definitions.
    void load(qrn::Archive& archive, bool enciphered);
    // Once per frame: updates the live objects and removes the dead ones.
    void update();
    void render(qrn::RenderDevice& device) override;
    // Removes every live object; the play field calls it before it destroys the map.
    void kill_all();
    // A new producer of the named type firing for owner, or null for an unknown name.
    ProjectileProducer* create_producer(const std::string& type, ObjectHandle owner);
    // Gives a producer back (null is ignored) and deletes it; one this manager
    // did not make, or one released already, throws std::runtime_error.
    void release_producer(ProjectileProducer* producer);
    // As release_producer, but a refused producer is logged instead of thrown
    // about: the form for destructors.
    void release_producer_logged(ProjectileProducer* producer) noexcept;
    // A new box sized for the manager's ammunition types; free it with AmmoBox::destroy.
    AmmoBox* create_ammo_box();
    // The name of a type, empty for an index out of range.
    std::string projectile_name(int index) const;
    // The index of a type, -1 when unknown (the last defined of a repeated name).
    int find_projectile(const std::string& name) const;
    int projectile_count() const;
    // The type of an index, null out of range.
    const ProjectileClasses::ProducerCreator* projectile_type(int index) const;

    // Ammunition types: added once per name; index -1 and an empty name for unknown ones.
    void add_ammo_type(const std::string& name);
    int ammo_type_index(const std::string& name) const;
    std::string ammo_type_name(int index) const;
    int ammo_type_count() const;

    // Appends a live object (not owned: it ends through its remove).
    void add_object(ManagedObject* object);
    const std::vector<ManagedObject*>& live_objects() const;
    // Takes a sub-producer made while reading the definitions; it lives as long as the manager.
    ProjectileClasses::ProjectileSubProducer* adopt(std::unique_ptr<ProjectileClasses::ProjectileSubProducer> producer);
    // Where linked definition files are looked for (the map start may pass the
    // context's weapons folder).
    void set_definition_folder(const std::string& folder);
    GameWorld* world() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
