#pragma once

#include <memory>
#include <string>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/render/renderable.h"

namespace qrn {
class Archive;
}
class AmmoBox;
class GameWorld;
class ProjectileProducer;

// The projectile types of a map and everything they put into the world:
// producers handed to weapons, ammunition boxes, and the live projectile
// objects it updates and draws. One lives in the play field.
class ProjectileManager : public qrn::Renderable {
public:
    explicit ProjectileManager(GameWorld* world);
    ~ProjectileManager() override;
    ProjectileManager(const ProjectileManager&) = delete;
    ProjectileManager& operator=(const ProjectileManager&) = delete;

    // Reads one definition file (enciphered or plain) from archive.
    void load(qrn::Archive& archive, bool enciphered);
    // Once per frame.
    void update();
    void render(qrn::RenderDevice& device) override;
    // Removes every live object; the play field calls it before it destroys the map.
    void kill_all();
    // A new producer of the named type firing for owner, or null for an unknown name.
    ProjectileProducer* create_producer(const std::string& type, ObjectHandle owner);
    // Gives a producer back (null is ignored); one this manager did not make
    // throws std::runtime_error.
    void release_producer(ProjectileProducer* producer);
    // A new box sized for the manager's ammunition types; free it with AmmoBox::destroy.
    AmmoBox* create_ammo_box();
    // The name of a type, empty for an index out of range.
    std::string projectile_name(int index) const;
    // The index of a type, -1 when unknown.
    int find_projectile(const std::string& name) const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
