#include "Source/Shell/context.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Source/Shell/registry_key.h"
#include "Source/Shell/script_clock.h"
#include "engine/input/force_effect.h"
#include "engine/input/input_device.h"
#include "engine/input/virtual_device.h"
#include "platform/dinput8/keys.h"
#include "platform/win32/registry_store.h"

namespace {

using qrn::InputDevice;

constexpr const char* kDataFolders[Context::kDataFolderCount] = {
    "Data\\Common\\",  "Data\\Gui\\",           "Data\\Cars\\",           "Data\\Interface\\", "Data\\Fx\\",
    "Data\\Music\\",   "Data\\Textures\\",      "Data\\Graphics\\",       "Data\\Sounds\\",    "Data\\Maps\\",
    "Data\\AI\\",      "Data\\Interface\\Hud\\", "Data\\Graphics\\Fonts\\", "Data\\Dialog\\",    "Data\\Weapons\\",
    "Data\\Pickups\\", "Data\\Profiles\\",      "Data\\Maps\\",           "Data\\Menu\\",
};

// One binding made by load_bindings: key action, device kind, object kind, selector, invert.
struct DefaultBinding {
    std::int32_t action;
    std::int32_t device;
    std::int32_t object;
    std::int32_t selector;
    bool invert;
};

constexpr std::int32_t kKeyboard = InputDevice::kKeyboard;
constexpr std::int32_t kMouse = InputDevice::kMouse;
constexpr std::int32_t kKey = InputDevice::kKey;
constexpr std::int32_t kButton = InputDevice::kButton;
constexpr std::int32_t kWheelUp = 20;    // the mouse's wheel pseudo-buttons
constexpr std::int32_t kWheelDown = 21;

// The defaults of actions without any binding, in the order they are given
// ("Turn Left/Right" takes both its keys under one test). Actions 18 to 28 take
// their table key and are given between 17 and 31.
constexpr DefaultBinding kDefaultsBefore[] = {
    {0, kKeyboard, kKey, dinput8::DIK_A, true},  {0, kKeyboard, kKey, dinput8::DIK_D, false},
    {1, kKeyboard, kKey, dinput8::DIK_W, false}, {2, kKeyboard, kKey, dinput8::DIK_S, false},
    {3, kKeyboard, kKey, dinput8::DIK_SPACE, false}, {13, kKeyboard, kKey, dinput8::DIK_F, false},
    {4, kMouse, kButton, 12, false},             {5, kMouse, kButton, 13, false},
    {6, kKeyboard, kKey, dinput8::DIK_1, false}, {7, kKeyboard, kKey, dinput8::DIK_2, false},
    {8, kKeyboard, kKey, dinput8::DIK_3, false}, {9, kKeyboard, kKey, dinput8::DIK_4, false},
    {10, kKeyboard, kKey, dinput8::DIK_5, false}, {11, kKeyboard, kKey, dinput8::DIK_E, false},
    {12, kKeyboard, kKey, dinput8::DIK_Q, false}, {29, kMouse, InputDevice::kXAxis, -1, false},
    {30, kMouse, InputDevice::kYAxis, -1, false}, {14, kKeyboard, kKey, dinput8::DIK_LSHIFT, false},
    {15, kKeyboard, kKey, dinput8::DIK_TAB, false}, {16, kMouse, kButton, kWheelUp, false},
    {17, kMouse, kButton, kWheelDown, false},
};
constexpr DefaultBinding kCommandDefaults[] = {
    {key_action::issue_command, kKeyboard, kKey, dinput8::DIK_ADD, false},
    {key_action::select_command, kKeyboard, kKey, dinput8::DIK_SUBTRACT, false},
};

// The mouse controls, bound at every start; a failure of those with a message throws.
struct MouseBinding {
    DefaultBinding binding;
    const char* failure;  // null: a failure is ignored
};
constexpr MouseBinding kMouseBindings[] = {
    {{33, kMouse, InputDevice::kXAxis, -1, false}, "Unable to bind key to MOUSE_X!"},
    {{34, kMouse, InputDevice::kYAxis, -1, false}, "Unable to bind key to MOUSE_Y!"},
    {{35, kMouse, kButton, kWheelUp, false}, nullptr},
    {{36, kMouse, kButton, kWheelDown, false}, nullptr},
    {{37, kMouse, kButton, 12, false}, "Unable to bind key to MOUSE_B1!"},
    {{38, kMouse, kButton, 13, false}, "Unable to bind key to MOUSE_B2!"},
    {{39, kMouse, kButton, 14, false}, nullptr},
};

std::size_t slot(std::int32_t action) { return static_cast<std::size_t>(action); }

}  // namespace

Context::InstanceSlot::InstanceSlot(Context* context)
{
    if (instance_ != nullptr) throw std::logic_error("Context: a game context exists already");
    instance_ = context;
}

Context::InstanceSlot::~InstanceSlot() { instance_ = nullptr; }

Context::Context() : Context(win32::registry()) {}

Context::Context(win32::RegistryStore& registry) : slot_(this), context_object_(*this)
{
    control_indices_.fill(-1);
    // Delayed script sounds count on the script clock, like every other script delay.
    sound_object_.set_time_source(&script_clock::now);
    std::error_code error;
    game_folder_ = std::filesystem::current_path(error).string();
    try {
        RegistryKey key(registry, "/HKLM/Software/Pelk/Corvane", true);
        key.set_string("gamedir", game_folder_);
    } catch (const std::exception&) {
        // Without a writable machine key the value is simply not written.
    }
    for (std::size_t i = 0; i < kDataFolderCount; ++i) data_folders_[i] = kDataFolders[i];
}

Context::~Context() { callback_object_.clear(); }

std::string Context::data_path(std::int32_t folder, const std::string& file) const
{
    if (folder < 0 || folder >= static_cast<std::int32_t>(kDataFolderCount))
        throw std::out_of_range("Context: no data folder " + std::to_string(folder));
    return data_folders_[static_cast<std::size_t>(folder)] + file;
}

std::string Context::file_path(std::int32_t folder, const std::string& sub_folder, const std::string& file) const
{
    return data_path(folder, sub_folder) + "\\" + file;
}

void Context::set_aspect_width(float width) noexcept { aspect_width = width > 1.0f ? width : 1.0f; }

void Context::install_game_objects(std::unique_ptr<qrn::Scriptable> game_world,
                                   std::unique_ptr<qrn::Scriptable> playfield)
{
    game_world_object_ = std::move(game_world);
    playfield_object_ = std::move(playfield);
}

qrn::Scriptable* Context::script_object(const std::string& name) noexcept
{
    qrn::Scriptable* const objects[] = {&settings_,       game_world_object_.get(), playfield_object_.get(),
                                        &keyboard_object_, &context_object_,         &callback_object_,
                                        &sound_object_,   &remote_call_object_};
    for (qrn::Scriptable* object : objects)
        if (object != nullptr && object->name() == name) return object;
    return nullptr;
}

void Context::drop_stale_links() noexcept
{
    if (hub_stamp_ == qrn::InputHub::lifetime_stamp() && qrn::InputHub::instance() != nullptr) return;
    controls_.fill(nullptr);
    control_indices_.fill(-1);
    effects_.fill(nullptr);
}

bool Context::load_bindings(const std::string& bindings_file)
{
    qrn::InputHub* hub = qrn::InputHub::instance();
    if (hub == nullptr) throw std::runtime_error("Context::load_bindings - no input hub");
    // The file replaces every control: whatever the context held is gone now.
    controls_.fill(nullptr);
    control_indices_.fill(-1);
    effects_.fill(nullptr);
    hub->load_bindings(bindings_file);
    hub_stamp_ = qrn::InputHub::lifetime_stamp();

    for (std::size_t i = 0; i < kKeyActionCount; ++i) {
        const KeyAction& action = KeyActionTable[i];
        std::int32_t index = hub->find_virtual_device(action.name);
        if (index == -1) {
            index = hub->create_virtual_device(action.name, static_cast<std::int32_t>(action.type),
                                               static_cast<std::int32_t>(action.tag));
            hub->virtual_device(index)->set_user_number(action.default_object);
        }
        control_indices_[i] = index;
    }
    for (std::size_t i = 0; i < kKeyActionCount; ++i) controls_[i] = hub->virtual_device(control_indices_[i]);

    auto* turn = controls_[slot(key_action::turn)];
    auto* accelerate = controls_[slot(key_action::accelerate)];
    auto* brake = controls_[slot(key_action::brake)];
    turn->set_remapped(true);
    turn->set_output_range(-1.0f, 1.0f);
    turn->set_dead_zone(-0.1f, 0.1f);
    turn->set_rate_limited(true);
    turn->set_rate_limits(5.0f, 10.0f);
    tune_separate_pedals(*accelerate, *brake);

    // Defaults go only to actions without any binding, tested right before each;
    // both keys of "Turn Left/Right" fall under its one test.
    const auto bind = [&](const DefaultBinding& d) {
        return controls_[slot(d.action)]->add_binding(d.device, d.object, d.selector, d.invert);
    };
    bool turn_unbound = !turn->has_bindings();
    for (const DefaultBinding& d : kDefaultsBefore) {
        if (d.action == key_action::turn ? turn_unbound : !controls_[slot(d.action)]->has_bindings()) bind(d);
    }
    for (std::int32_t action = 18; action <= key_action::ingame_menu; ++action) {
        if (!controls_[slot(action)]->has_bindings())
            bind({action, kKeyboard, kKey, KeyActionTable[slot(action)].default_object, false});
    }
    for (const DefaultBinding& d : kCommandDefaults) {
        if (!controls_[slot(d.action)]->has_bindings() && !bind(d))
            throw std::runtime_error(std::string("Unable to bind default key to ") +
                                     KeyActionTable[slot(d.action)].name + "!");
    }

    for (const MouseBinding& m : kMouseBindings) {
        if (!bind(m.binding) && m.failure != nullptr) throw std::runtime_error(m.failure);
    }
    for (std::int32_t action = key_action::first_mouse; action < static_cast<std::int32_t>(kKeyActionCount); ++action)
        controls_[slot(action)]->set_not_saved(true);

    // One axis shared by both pedals: each half drives one of them from 0 to 1.
    if (accelerate->shares_object_with(brake)) split_shared_pedal_axis(*accelerate, *brake);

    effects_[0] = turn->create_effect(7);
    effects_[0]->set_duration(0xFFFFFFFFu);
    effects_[0]->set_params_kind3(10000, 10000);
    effects_[1] = turn->create_effect(1);
    effects_[1]->set_duration(1000000u);
    effects_[1]->set_params_kind1(10000, 0);

    hub->save_bindings(bindings_file);
    return true;
}

void Context::download_effects()
{
    drop_stale_links();
    for (qrn::ForceEffect* effect : effects_)
        if (effect != nullptr) effect->download();
}

qrn::InputHub::VirtualDevice* Context::controll(std::int32_t action)
{
    if (action < 0 || action >= static_cast<std::int32_t>(kKeyActionCount))
        throw std::runtime_error("Wrong parameter for Context::controll");
    drop_stale_links();
    if (control_indices_[slot(action)] == -1)
        throw std::runtime_error("Context::controll - I_VirtualDevice pointer not set");
    return controls_[slot(action)];
}

qrn::ForceEffect* Context::effect(std::int32_t index)
{
    if (index != 0 && index != 1) throw std::runtime_error("Wrong parameter for Context::effect");
    drop_stale_links();
    return effects_[slot(index)];
}
