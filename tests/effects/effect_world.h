#pragma once

// The world of the effect manager's tests: the scene, a scratch working folder
// for definition files, and the game context with a sound manager over the
// recording sound back end.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "tests/effects/effect_scene.h"
#include "engine/io/archive.h"
#include "platform/win32/registry_store.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/enciphered_text.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace effect_test {

// A definition file holding the given effects.
inline std::string file_of(const std::string& effects) { return "<effects>" + effects + "</effects>"; }

// The scene with a scratch working folder for definition files and the game
// context with a sound manager over the recording sound back end.
class EffectWorld : public EffectScene {
public:
    EffectWorld() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
        context.set_sound_manager(&sounds);
    }
    ~EffectWorld() { std::filesystem::current_path(previous_); }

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

    corvane_test::TempFolder folder;
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
    corvane_test::FakeSound sound_backend;
    SoundManager sounds{44100, 32, 0};

private:
    std::filesystem::path previous_;
};

}  // namespace effect_test
