#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/context.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace weapon_test {

// A shared model that counts its draws and remembers where it was drawn;
// with `throw_on_draw` its draw throws.
class CountingModel : public qrn::RenderableObject3D {
public:
    void render(qrn::RenderDevice&) override
    {
        ++draws;
        drawn_at.push_back(world_matrix().translation());
        if (on_draw) on_draw();
        if (throw_on_draw) throw std::runtime_error("draw failed");
    }
    std::function<void()> on_draw;
    int draws = 0;
    std::vector<qrn::Vector3> drawn_at;
    bool throw_on_draw = false;
};

// A target standing where a test puts it.
class StandingTarget : public Target {
public:
    explicit StandingTarget(GameWorld* world) : Target(100.0f, world) {}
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

// A loaded map for the pool's weapon objects: the test world with the fake
// object manager, terrain and effect manager, a message router, the real
// weapon pool and projectile manager, the game context (case and trail
// settings) and a camera at the origin.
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
    EffectManager effects{&world};
    WeaponPool pool{&world};
    ProjectileManager projectiles{&world};
    qrn::testing::RecordingDevice device;
    std::vector<CountingModel*> models;  // every model the object manager made, in order

    Field()
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
        auto& field = test_world::state(world.playfield());
        field.landscape = &landscape;
        field.effect_manager = &effects;
        field.weapon_pool = &pool;
        field.projectile_manager = &projectiles;
        objects().factories[class_id::LODObject3D] = [this] {
            models.push_back(new CountingModel);
            return models.back();
        };
        environment.camera = &camera;
    }
    ~Field() { environment.camera = nullptr; }

    ObjectManager& object_manager() { return *world.playfield().object_manager(); }
    ObjectManager::State& objects() { return fake(object_manager()); }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }
    EffectManager::State& effect_log() { return fake_effects::state(effects); }

    void set_time(float game_time, float frame_time)
    {
        test_world::state(world).game_time = game_time;
        test_world::state(world).frame_time = frame_time;
    }
    // One frame of dt: the clock moves on, then the pool updates.
    void frame(float dt)
    {
        set_time(test_world::state(world).game_time + dt, dt);
        pool.update();
    }

    // A world object of the given hit kind and owner.
    qrn::Object3D* make_object(std::int32_t kind, ObjectHandle owner)
    {
        auto object = std::make_unique<qrn::Object3D>();
        objects().kinds[object.get()] = kind;
        objects().owners[object.get()] = owner;
        scenery.push_back(std::move(object));
        return scenery.back().get();
    }
    // The object cast answers a hit on object at point with normal, `remaining` left behind it.
    void script_object_hit(qrn::Object3D* object, const qrn::Vector3& point, const qrn::Vector3& normal,
                           float fraction, float remaining)
    {
        objects().ray_fraction = fraction;
        objects().ray_object = object;
        objects().ray_hit.point = point;
        objects().ray_hit.normal = normal;
        objects().ray_hit.remaining = remaining;
    }

    std::vector<std::unique_ptr<qrn::Object3D>> scenery;
};

}  // namespace weapon_test
