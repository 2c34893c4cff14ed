#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/crt.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/render/recording_device.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace shell_test {

// One call of a probe: the shot it was given and the context's numbers.
struct Probe {
    std::string id;
    ProjectileShot shot;
    ProjectileClasses::ShotContext context;
};

// Every produce call of the "test_probe" kind, in order.
inline std::vector<Probe>& probes()
{
    static std::vector<Probe> log;
    return log;
}

// "test_probe": records each shot it gets under its `id` attribute.
class ProbeProducer : public ProjectileClasses::ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    std::string id;
    void load(const qrn::ZMLNode& element, ProjectileClasses::DefinitionReader&) override;
    void produce(const ProjectileShot* shot, const ProjectileClasses::ShotContext* context) override
    {
        probes().push_back({id, *shot, *context});
    }
};

// The ids of the probes run so far, in order.
inline std::vector<std::string> probe_ids()
{
    std::vector<std::string> ids;
    for (const Probe& probe : probes()) ids.push_back(probe.id);
    return ids;
}

// A model that counts its draws.
class CountingModel : public qrn::RenderableObject3D {
public:
    void render(qrn::RenderDevice&) override { ++draws; }
    int draws = 0;
};

// A target standing where a test puts it.
class StandingTarget : public Target {
public:
    explicit StandingTarget(GameWorld* world, float health = 100.0f) : Target(health, world) {}
    qrn::Vector3 where;
    qrn::Vector3 moving;
    qrn::Matrix matrix;
    const qrn::Vector3* position() const override { return &where; }
    const qrn::Matrix* transform() const override { return &matrix; }
    const qrn::Vector3* velocity() const override { return &moving; }
    float speed() const override { return moving.length(); }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }
};

// A loaded map for the producers: the test world with the fake object manager
// (models of every drawn class, real dropped objects) and terrain (flat at 0),
// the recording router, the game context and a real projectile manager that
// reads the definitions a test writes. The generator starts from seed 1.
struct Field {
    qrn::EngineContext engine{""};
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    ProjectileManager projectiles{&world};
    qrn::testing::RecordingDevice device;
    std::vector<CountingModel*> models;       // every drawn model made, in order
    std::vector<NoRaycastObject3D*> dropped;  // every dropped object made, in order
    std::vector<std::unique_ptr<qrn::Object3D>> scenery;

    Field();
    ~Field();

    ObjectManager& object_manager() { return *world.playfield().object_manager(); }
    ObjectManager::State& objects() { return fake(object_manager()); }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }

    // Reads definitions given as the children of the root element.
    void load(const std::string& definitions);
    // A producer of a loaded type, released at the end of the test.
    ProjectileProducer* producer(const std::string& type, ObjectHandle owner = 7);

    void set_time(float game_time, float frame_time);
    float now() const { return test_world::state(const_cast<GameWorld&>(world)).game_time; }
    // One frame of dt: the clock moves on, then the manager updates.
    void frame(float dt);

    // A world object of the given hit kind and owner.
    qrn::Object3D* make_object(std::int32_t kind, ObjectHandle owner);
    // Every object ray cast answers a hit on object at point with normal.
    void script_object_hit(qrn::Object3D* object, const qrn::Vector3& point, const qrn::Vector3& normal,
                           float fraction);
    void clear_object_hit();
    // A driver at position, added to the play field's driver list.
    FakeDriver& add_driver(const qrn::Vector3& position);

    // The hit messages sent so far.
    std::vector<const RangedHitMessage*> hits();

private:
    std::vector<ProjectileProducer*> issued_;
};

}  // namespace shell_test
