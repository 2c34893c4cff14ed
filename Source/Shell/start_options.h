#pragma once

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
// not taken). A text that ends inside a name or an open quote is read to its end.
StartOptions read_start_options(std::string_view command_line);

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
