#pragma once

#include <string>
#include <vector>

// The checks of the scripts the game loads in a running map, over a made data
// set. Each answers one finding a line, empty when all is well.
namespace qrn::tools {

// "data/interface/hud/": HUD.quorin loads; HUD.qsf has CR LF line ends and
// parses importing only what the HUD loader registers (the dialogue, the HUD,
// the context's objects, the mouse controls, the connection manager with its
// message, player and team lists, and the settings store) and the scene's
// node names; every image the scene's textures name lies in "Textures", and
// every blip or arrow texture the script names lies in the HUD folder. Needs
// the engine context's class registry.
std::vector<std::string> check_hud(const std::string& data_root);

// Every map's "mp_script.qsf": CR LF line ends, and it parses importing only
// the objects the server gives its script ("Server", "Callback",
// "ScriptDatabase", "RemoteCall", "Math").
std::vector<std::string> check_multiplayer_scripts(const std::string& data_root);
// One multiplayer script file on its own (the checks' fixtures).
std::vector<std::string> check_multiplayer_script(const std::string& file);

// No enciphered form (".enc") of the files whose readers take only the plain
// one: "mp_script.qsf", "game_dialog.xml" and "garage.xml", anywhere in the set.
std::vector<std::string> check_plain_only(const std::string& data_root);

}  // namespace qrn::tools
