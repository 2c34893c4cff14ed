#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

class ScriptDatabase;

// The start options of the game program's command line, by name (first
// occurrence wins; names compared byte-wise).
using StartOptions = std::map<std::string, std::string>;

// Reads the options of a whole command line that begins with the program's
// path. Options are read only when the text begins with a double quote; each is
// "-name" followed by an optional value in double quotes (an unquoted value is
// not taken), so a quoted value that begins with "-" is a value. A text that
// ends inside a name or an open quote is read to its end.
StartOptions read_start_options(std::string_view command_line);

// True when `name` (without its dash) is one of the options apply_start_options
// acts on: setuponly, setup, ip, host, name, servername, password, max_players,
// floglimit, timelimit, mapcycle, allowed_cars, allowed_weapons, radar,
// radar_range and mode. The program's command line keeps these bare and quotes
// every other argument, so that a value such as a password "-x" stays a value.
bool is_start_option_name(std::string_view name);

// What the options decide besides the stored settings.
struct StartDecision {
    bool show_dialog = true;
    bool setup_only = false;
    bool options_changed = false;
    bool start_in_multiplayer = false;
};

// Applies every option in ascending name order: the multiplayer options become
// text values of block "settings" of `settings` (mode also "gametype" and the
// integer "teams"); "setup" and "setuponly" ask for the dialog. Unknown names
// are ignored.
void apply_start_options(const StartOptions& options, ScriptDatabase& settings, StartDecision& decision);

// Blanks the stored values that act only in the start that gives them: the
// session password and "startup", the lobby's host or join at its first visit.
// The other options stay the lobby's defaults for later starts. True when the
// store held either, so the caller saves it and the file forgets them too.
bool forget_single_start_options(ScriptDatabase& settings);

// Why the settings dialog shows at the start, by the first start-up check that
// asks for it.
enum class DialogCause {
    none,                  // the stored settings are used as they are
    no_stored_settings,    // no "d3d_options" value
    settings_refused,      // "d3d_options" that the device's settings block does not take
    display_choice,        // "display_d3d_options" is not "no"
    shift_held,            // Shift held (or pressed) at the start
    start_option,          // -setup or -setuponly
};

// The start-up's checks in their order, each asked only when the ones before it
// let the dialog be skipped: stored settings present, taken by the block
// (`accept`), the display choice exactly "no", and Shift not held (`shift_held`,
// which reads and clears the key's pressed state).
DialogCause stored_settings_dialog_cause(bool has_settings, const std::function<bool()>& accept,
                                         const std::string& display_choice,
                                         const std::function<bool()>& shift_held);

// The debug-output line that names the cause ("" for none), ending in a line break.
std::string dialog_cause_line(DialogCause cause, const std::string& display_choice);
