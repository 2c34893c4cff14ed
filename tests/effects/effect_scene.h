#pragma once

// The map side of the effect manager's world, without sound: the test world
// with settable game and frame clocks, the fake object manager holding the fake
// texture manager, the fake weapon pool with the fake shock-wave rings, and the
// recording render device with an engine context and rendering environment.

#include <memory>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/effects/EffectManagerState.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/effects/FakeChockWave.h"
#include "tests/fakes/effects/FakeTextureManager.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/render/recording_device.h"

namespace effect_test {

class EffectScene {
public:
    EffectScene()
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        fake(*world.playfield().object_manager()).texture_manager = &textures;
        test_world::state(world.playfield()).weapon_pool = &pool;
        TestAccess::state(pool).shock_wave = &rings;
        qrn::ApplicationClock::install(&clock);
    }
    ~EffectScene() { qrn::ApplicationClock::install(nullptr); }
    EffectScene(const EffectScene&) = delete;
    EffectScene& operator=(const EffectScene&) = delete;

    // The game time, and the frame clock at the same reading.
    void set_time(float seconds)
    {
        test_world::state(world).game_time = seconds;
        clock.seconds = seconds;
    }
    // The fake rings' add_wave calls.
    std::size_t waves() { return fake_effects::state(rings).log.count("add_wave"); }

    static EffectManager::State& state(EffectManager& manager) { return TestAccess::state(manager); }

    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;
    TextureManager textures{device};
    qrn::ClockReading clock;
    GameWorld world;
    ChockWave rings{&world};
    WeaponPool pool{&world};
};

}  // namespace effect_test
