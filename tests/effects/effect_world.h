#pragma once

// A world for the effect manager: a scratch working folder for definition
// files, the test world with settable game and frame clocks, the fake object
// manager holding the fake texture manager, the fake weapon pool with the fake
// shock-wave rings, and the game context with a sound manager over the
// recording sound back end.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/effects/EffectManagerState.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "engine/io/archive.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/effects/FakeChockWave.h"
#include "tests/fakes/effects/FakeTextureManager.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/render/recording_device.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/enciphered_text.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace effect_test {

class EffectWorld {
public:
    EffectWorld() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
        context.set_sound_manager(&sounds);
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        fake(*world.playfield().object_manager()).texture_manager = &textures;
        test_world::state(world.playfield()).weapon_pool = &pool;
        TestAccess::state(pool).shock_wave = &rings;
        qrn::ApplicationClock::install(&clock);
    }
    ~EffectWorld()
    {
        qrn::ApplicationClock::install(nullptr);
        std::filesystem::current_path(previous_);
    }
    EffectWorld(const EffectWorld&) = delete;
    EffectWorld& operator=(const EffectWorld&) = delete;

    // Writes a file at a game path ("data\effects\x.xml").
    void write(std::string game_path, const std::string& text) const
    {
        std::replace(game_path.begin(), game_path.end(), '\\', '/');
        folder.write(game_path, text);
    }
    // A manager of this world loaded from the definition text.
    std::unique_ptr<EffectManager> load(const std::string& text, bool enciphered = false)
    {
        auto manager = std::make_unique<EffectManager>(&world);
        qrn::Archive archive = corvane_test::fixed_archive(
            "data\\effects\\game_effects.xml", enciphered ? corvane_test::encipher(text) : text);
        manager->load(archive, enciphered);
        return manager;
    }
    // The game time, and the frame clock at the same reading.
    void set_time(float seconds)
    {
        test_world::state(world).game_time = seconds;
        clock.seconds = seconds;
    }
    // The fake rings' add_wave calls.
    std::size_t waves() { return fake_effects::state(rings).log.count("add_wave"); }

    static EffectManager::State& state(EffectManager& manager) { return TestAccess::state(manager); }

    corvane_test::TempFolder folder;
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
    corvane_test::FakeSound sound_backend;
    SoundManager sounds{44100, 32, 0};
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;
    TextureManager textures{device};
    qrn::ClockReading clock;
    GameWorld world;
    ChockWave rings{&world};
    WeaponPool pool{&world};

private:
    std::filesystem::path previous_;
};

}  // namespace effect_test
