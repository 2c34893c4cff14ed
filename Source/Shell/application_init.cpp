// The start-up sequence of the application: from an empty application to one
// whose main loop may run.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Shell/application.h"
#include "Source/Shell/context.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/registry_key.h"
#include "Source/Shell/render_window.h"
#include "Source/Shell/script_database.h"
#include "Source/Shell/settings_dialog.h"
#include "Source/Shell/start_options.h"
#include "Source/Shell/startup.h"
#include "Source/Sound/sound_manager.h"
#include "Source/net/netSystem.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/crt.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/key_state.h"
#include "platform/win32/path.h"

dinput8::GUID application_guid()
{
    dinput8::GUID guid;
    const auto& b = kApplicationGuid;
    guid.Data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                 static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    guid.Data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    guid.Data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = b[static_cast<std::size_t>(8 + i)];
    return guid;
}

namespace {

constexpr char kD3DFolder[] = "data\\d3d";
constexpr char kOtherDisplaySettings[] =
    "\n\nTo choose other display settings, hold Shift while Corvane starts, or start it with -setup.";

// The profile may hold the session password: only its owner may read it.
void restrict_to_owner(const ScriptDatabase& settings)
{
    const std::string path = win32::resolve_path("Data\\Profiles\\" + settings.profile() + ".xml");
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
}

// Makes one button of the quit chord bound to a keyboard key, kept out of the bindings file.
qrn::I_VirtualDevice* quit_control(qrn::InputHub& hub, const char* name, std::int32_t key_code)
{
    const std::int32_t index = hub.create_virtual_device(name, 1, 36);
    qrn::I_VirtualDevice* control = hub.virtual_device(index);
    control->add_binding(1, 8, key_code, false);
    control->set_not_saved(true);
    return control;
}

}  // namespace

bool Application::init(const std::string& command_line) { return init(command_line, StartupBackends{}); }

bool Application::init(const std::string& command_line, const StartupBackends& backends)
{
    start_in_multiplayer_ = false;

    set_window(std::make_unique<RenderWindow>("Corvane", 320, 240));
    window()->hide();
    if (backends.direct3d)
        set_render_device(std::make_unique<qrn::D3DRenderDevice>(window()->handle(), kD3DFolder, backends.direct3d));
    else
        set_render_device(std::make_unique<qrn::D3DRenderDevice>(window()->handle(), kD3DFolder));
    render_device()->set_clear_colour(0);
    qrn::SmartHandle<qrn::ParameterBlock> block = render_device()->create_parameter_block();

    RegistryKey key(kUserKey, true);
    const std::string display_choice = key.get_string("display_d3d_options", false);
    DialogCause cause = stored_settings_dialog_cause(
        key.has_string("d3d_options"), [&] { return block->from_text(key.get_string("d3d_options", false)); },
        display_choice, [] { return key_state(win32::VK_SHIFT, false) != 0; });
    const bool show_dialog = cause != DialogCause::none;

    ScriptDatabase settings;
    settings.set_profile("multiplayer_settings");
    settings.load(false);
    // Every start forgets the last password and the last start's host or join,
    // in the file too, so neither acts on a start that did not ask for it.
    const bool forgotten = forget_single_start_options(settings);

    StartDecision decision;
    decision.show_dialog = show_dialog;
    apply_start_options(read_start_options(command_line), settings, decision);
    start_in_multiplayer_ = decision.start_in_multiplayer;
    if (decision.options_changed || forgotten) {
        settings.save();
        restrict_to_owner(settings);
    }

    Context& context = *Context::instance();
    if (decision.show_dialog) {
        if (cause == DialogCause::none) cause = DialogCause::start_option;
        win32::OutputDebugStringA(dialog_cause_line(cause, display_choice));
        SettingsDialog dialog(std::string(kD3DFolder) + "\\");
        dialog.setup_only = decision.setup_only;
        dialog.show_on_startup = display_choice == "yes";
        if (key.has_string("aspect_id")) dialog.select_aspect(win32::atol(key.get_string("aspect_id", false)));
        if (!dialog.run(block)) return false;
        context.set_aspect_width(dialog.aspect_ratio());
        char text[64];
        std::snprintf(text, sizeof text, "%d", dialog.aspect_id());
        key.set_string("aspect_id", text);
        std::snprintf(text, sizeof text, "%f", static_cast<double>(dialog.aspect_ratio()));
        key.set_string("aspect_width", text);
        key.set_string("display_d3d_options", dialog.show_on_startup ? "yes" : "no");
    } else {
        float aspect = 1.0f;
        const std::string stored = key.get_string("aspect_width", false);
        if (std::sscanf(stored.c_str(), "%f", &aspect) != 1) aspect = 1.0f;
        context.set_aspect_width(aspect);
    }
    key.set_string("d3d_options", block->to_text());
    if (decision.setup_only) return false;

    window()->set_windowed(block->get_boolean(1));
    window()->show();
    try {
        render_device()->apply_parameter_block(block.get());
    } catch (const std::exception& error) {
        // Settings this display cannot open would fail the same way at every start
        // without the dialog: name the ways back to it.
        throw std::runtime_error(std::string(error.what()) + kOtherDisplaySettings);
    }
    block = nullptr;

    if (backends.direct_input)
        set_input_hub(std::make_unique<qrn::InputHub>(application_guid(), "Corvane", window()->handle(),
                                                      backends.direct_input));
    else
        set_input_hub(std::make_unique<qrn::InputHub>(application_guid(), "Corvane", window()->handle()));

    std::string fonts = context.data_path(12, "");
    if (!fonts.empty() && fonts.back() == '\\') fonts.pop_back();
    set_font_cache(std::make_unique<FontCache>(fonts));

    net::netSystem& network = *net::netSystem::instance();
    network.applicationGuid = kApplicationGuid;
    network.port = kSessionPort;
    registerGamePackages(network);

    set_sound_manager(std::make_unique<SoundManager>(44110, 128, 128));
    context.render_device = render_device();
    context.set_sound_manager(sound_manager());
    sound_manager()->set_sfx_volume(1.0f);
    context.load_bindings();
    context.download_effects();

    set_quit_chord(quit_control(*input_hub(), "ALT", 0x38), quit_control(*input_hub(), "F4", 0x3E));
    set_connection_manager(std::make_unique<ConnectionManager>());
    return true;
}
