#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Source/Shell/script_callback.h"
#include "Source/Shell/script_database.h"
#include "Source/Shell/script_remote_call.h"
#include "Source/Shell/shell_script_objects.h"
#include "Source/Sound/script_sound.h"
#include "Source/Shell/key_actions.h"
#include "engine/input/input_hub.h"

namespace qrn {
class ForceEffect;
class RenderDevice;
}  // namespace qrn
namespace win32 {
class RegistryStore;
}
class SoundManager;

// What the application shares across worlds: the data folders by number, the
// controls of the 40 key actions and the two force-feedback effects, the
// settings store, the application-level script objects, and the graphics and
// input switches the game reads every frame. Exactly one exists, made by the
// program entry before the application and alive until the program ends;
// everything reaches it through instance(). Main thread only.
class Context {
public:
    static constexpr std::size_t kDataFolderCount = 19;

    // Builds the context and writes the working folder as "gamedir" under
    // "/HKLM/Software/Pelk/Corvane" of `registry` (the game's registry by default);
    // a registry failure is ignored. Throws std::logic_error when a context exists.
    Context();
    explicit Context(win32::RegistryStore& registry);
    // Clears the callback queue, then destroys the script objects in reverse order
    // of construction. The controls and effects belong to the input hub.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The context, or null before it is made and after it is gone.
    static Context* instance() noexcept { return instance_; }

    // The folder's text (with its trailing backslash) followed by `file`. Throws
    // std::out_of_range for a folder number outside 0 to 18.
    std::string data_path(std::int32_t folder, const std::string& file) const;
    // The folder's text, `sub_folder`, one backslash and `file`. Throws as data_path.
    std::string file_path(std::int32_t folder, const std::string& sub_folder, const std::string& file) const;
    const std::string& game_folder() const noexcept { return game_folder_; }

    SoundManager* sound_manager() const noexcept { return sound_manager_; }
    // Stored by the start-up sequence; not owned.
    void set_sound_manager(SoundManager* manager) noexcept { sound_manager_ = manager; }
    // Stores the screen's aspect width; a value not above 1.0 stores 1.0.
    void set_aspect_width(float width) noexcept;

    ScriptDatabase& settings() noexcept { return settings_; }

    // Takes the game's "GameWorld" and "Playfield" objects, made by the program
    // entry right after the context; they live until the context goes.
    void install_game_objects(std::unique_ptr<qrn::Scriptable> game_world, std::unique_ptr<qrn::Scriptable> playfield);
    // The owned script object of that script name ("ScriptDatabase", "GameWorld",
    // "Playfield", "Keyboard", "Context", "Callback", "SoundManager", "RemoteCall"),
    // or null for any other name and for game objects not installed.
    qrn::Scriptable* script_object(const std::string& name) noexcept;
    qrn::Scriptable* game_world_object() noexcept { return game_world_object_.get(); }
    qrn::Scriptable* playfield_object() noexcept { return playfield_object_.get(); }
    ScriptKeyboard& keyboard_object() noexcept { return keyboard_object_; }
    ScriptGameContext& context_object() noexcept { return context_object_; }
    ScriptCallback& callback_object() noexcept { return callback_object_; }
    ScriptSound& sound_object() noexcept { return sound_object_; }
    ScriptRemoteCall& remote_call_object() noexcept { return remote_call_object_; }

    // Builds the key-action controls of the input hub: reads `bindings_file`, makes
    // the missing controls, tunes the driving axes, gives unbound actions their
    // defaults, binds the mouse controls afresh, splits a shared accelerate/brake
    // axis, makes the two effects and writes the file back. Answers true. Throws
    // std::runtime_error without an input hub, when a mouse control or the default
    // of "Issue Command" or "Select Command" cannot be bound (then no effect is made
    // and nothing is written), and the bindings file's parse error.
    bool load_bindings(const std::string& bindings_file = "bindings.xml");
    // Downloads both effects to their device; nothing before load_bindings.
    void download_effects();
    // The control of key action `action`. Throws std::runtime_error "Wrong parameter
    // for Context::controll" outside 0 to 39 and "Context::controll - I_VirtualDevice
    // pointer not set" before load_bindings or after the input hub is gone.
    qrn::InputHub::VirtualDevice* controll(std::int32_t action);
    // Effect 0 (steering spring) or 1 (one-second jolt); null before load_bindings or
    // after the input hub is gone. Throws std::runtime_error "Wrong parameter for
    // Context::effect" for any other index.
    qrn::ForceEffect* effect(std::int32_t index);

    // Read and written by the game and its scripts.
    bool breaks = false;
    qrn::RenderDevice* render_device = nullptr;  // not owned
    std::int32_t effect_level = 0;
    float gravel = 1.0f;
    float landscape = 1.0f;
    float particle = 1.0f;
    float object_detail = 1.0f;
    bool shadow = true;
    bool jacket = true;
    bool motiontrail = true;
    bool input_enabled = true;
    bool fire_disabled = false;
    float aspect_width = 1.0f;

private:
    // Registers the context first and clears the registration last.
    struct InstanceSlot {
        explicit InstanceSlot(Context* context);
        ~InstanceSlot();
    };

    // Forgets the controls and effects once their hub is gone.
    void drop_stale_links() noexcept;

    static inline Context* instance_ = nullptr;

    InstanceSlot slot_;
    std::string game_folder_;
    std::array<std::string, kDataFolderCount> data_folders_;
    std::array<qrn::InputHub::VirtualDevice*, kKeyActionCount> controls_{};
    std::array<std::int32_t, kKeyActionCount> control_indices_{};
    std::array<qrn::ForceEffect*, 2> effects_{};
    std::uint64_t hub_stamp_ = 0;  // the input hub's lifetime stamp when the links were made
    SoundManager* sound_manager_ = nullptr;
    ScriptDatabase settings_;
    std::unique_ptr<qrn::Scriptable> game_world_object_;
    std::unique_ptr<qrn::Scriptable> playfield_object_;
    ScriptKeyboard keyboard_object_;
    ScriptGameContext context_object_;
    ScriptCallback callback_object_;
    ScriptSound sound_object_;
    ScriptRemoteCall remote_call_object_;
};
