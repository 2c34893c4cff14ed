#include "Source/Shell/start_options.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "Source/Shell/script_database.h"

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Every start option: the ones with a setting are stored as they are under
// that name, the others (no setting) have rules of their own.
struct KnownOption {
    std::string_view option;
    const char* setting;
};
constexpr std::array<KnownOption, 16> kStartOptions{{
    {"setuponly", nullptr},
    {"setup", nullptr},
    {"ip", nullptr},
    {"host", nullptr},
    {"mode", nullptr},
    {"name", "player_name"},
    {"servername", "host_name"},
    {"password", "password"},
    {"max_players", "max_players"},
    {"floglimit", "floglimit"},
    {"timelimit", "timelimit"},
    {"mapcycle", "mapcycle"},
    {"allowed_cars", "allowed_cars"},
    {"allowed_weapons", "allowed_weapons"},
    {"radar", "radar"},
    {"radar_range", "radar_range"},
}};

}  // namespace

StartOptions read_start_options(std::string_view text)
{
    StartOptions options;
    if (text.empty() || text[0] != '"') return options;

    // The program's path: up to and including its closing quote.
    std::size_t at = text.find('"', 1);
    at = at == std::string_view::npos ? text.size() : at + 1;

    while (at < text.size()) {
        if (text[at] != '-' || at + 1 >= text.size() || is_space(text[at + 1])) {
            ++at;
            continue;
        }
        const std::size_t name_start = at + 1;
        std::size_t name_end = name_start;
        while (name_end < text.size() && !is_space(text[name_end])) ++name_end;
        std::string name(text.substr(name_start, name_end - name_start));
        at = name_end;
        while (at < text.size() && is_space(text[at])) ++at;

        std::string value;
        if (at < text.size() && text[at] == '"') {
            const std::size_t value_start = at + 1;
            std::size_t close = text.find('"', value_start);
            if (close == std::string_view::npos) close = text.size();
            value.assign(text.substr(value_start, close - value_start));
            at = close;  // the closing quote is passed over by the scan
        }
        options.emplace(std::move(name), std::move(value));
    }
    return options;
}

bool is_start_option_name(std::string_view name)
{
    for (const KnownOption& known : kStartOptions)
        if (name == known.option) return true;
    return false;
}

void apply_start_options(const StartOptions& options, ScriptDatabase& settings, StartDecision& decision)
{
    for (const auto& [name, value] : options) {
        if (name == "setuponly") {
            decision.show_dialog = true;
            decision.setup_only = true;
        } else if (name == "setup") {
            decision.show_dialog = true;
        } else if (name == "ip") {
            decision.start_in_multiplayer = true;
            settings.setValue("settings", "startup", "connect");
            settings.setValue("settings", "ip", value);
            decision.options_changed = true;
        } else if (name == "host") {
            decision.start_in_multiplayer = true;
            settings.setValue("settings", "startup", "host");
            decision.options_changed = true;
        } else if (name == "mode") {
            if (value == "Free For All") {
                settings.setValue("settings", "gametype", "deathmatch");
                settings.setValue("settings", "teams", std::int32_t{0});
            } else if (value.size() == 7 && value.substr(1) == " Teams" && value[0] >= '2' && value[0] <= '6') {
                settings.setValue("settings", "gametype", "team");
                settings.setValue("settings", "teams", std::int32_t{value[0] - '0'});
            }
            decision.options_changed = true;
        } else {
            for (const KnownOption& plain : kStartOptions)
                if (plain.setting != nullptr && name == plain.option) {
                    settings.setValue("settings", plain.setting, value);
                    decision.options_changed = true;
                }
        }
    }
}

bool forget_single_start_options(ScriptDatabase& settings)
{
    bool held = false;
    for (const char* name : {"password", "startup"}) {
        held = held || !settings.get_string("settings", name).empty();
        settings.setValue("settings", name, "");
    }
    return held;
}

DialogCause stored_settings_dialog_cause(bool has_settings, const std::function<bool()>& accept,
                                         const std::string& display_choice,
                                         const std::function<bool()>& shift_held)
{
    if (!has_settings) return DialogCause::no_stored_settings;
    if (!accept()) return DialogCause::settings_refused;
    if (display_choice != "no") return DialogCause::display_choice;
    if (shift_held()) return DialogCause::shift_held;
    return DialogCause::none;
}

std::string dialog_cause_line(DialogCause cause, const std::string& display_choice)
{
    const std::string lead = "Settings dialog shown at start: ";
    switch (cause) {
    case DialogCause::none: return {};
    case DialogCause::no_stored_settings: return lead + "no stored \"d3d_options\"\n";
    case DialogCause::settings_refused:
        return lead + "the stored \"d3d_options\" do not fit this display and device\n";
    case DialogCause::display_choice:
        return lead + "\"display_d3d_options\" is \"" + display_choice + "\", not \"no\"\n";
    case DialogCause::shift_held: return lead + "Shift was held at the start\n";
    case DialogCause::start_option: return lead + "the start option -setup or -setuponly\n";
    }
    return {};
}
