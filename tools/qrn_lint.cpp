// qrn-lint <data folder>: checks the made game data and fails the build on any
// finding, printing one line per finding. Rules: the render-methods file defines
// every method the engine looks up, each chain ending in fixed function; every
// menu's scene, script, texts and the files, fonts and menus its script names;
// every profile in the settings store's own form; every map's files, level
// model nodes, textures, mission script and multiplayer script; no two names
// in a folder differing only in case; the weapons' property files and every
// name one gameplay file (projectiles, effects, pickups, weapons, forts, cars,
// squads) gives another; the in-game display's scene, script and textures; the
// dialogue file read by the game's own reader; no enciphered form of a file
// read only in plain.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/engine_context.h"
#include "tools/lib/dialog_check.h"
#include "tools/lib/game_script_check.h"
#include "tools/lib/gameplay_lint.h"
#include "tools/lib/map_lint.h"
#include "tools/lib/menu_check.h"
#include "tools/lib/mission_check.h"
#include "tools/lib/profile_check.h"
#include "tools/lib/render_method_check.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrn-lint <data folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    std::vector<std::string> findings;
    try {
        const std::string methods = root + "/data/d3d/render_methods.txt";
        for (const std::string& finding : qrn::tools::check_render_methods_file(methods))
            findings.push_back(methods + ": " + finding);
        // The context registers the classes the object database makes.
        qrn::EngineContext context("");
        const std::filesystem::path menus = std::filesystem::path(root) / "data" / "menu";
        if (std::filesystem::is_directory(menus)) {
            for (const auto& entry : std::filesystem::directory_iterator(menus)) {
                if (!entry.is_directory()) continue;
                for (const std::string& finding : qrn::tools::check_menu(root, entry.path().filename().string()))
                    findings.push_back(finding);
            }
        }
        const std::filesystem::path profiles = std::filesystem::path(root) / "data" / "profiles";
        if (std::filesystem::is_directory(profiles)) {
            for (const auto& entry : std::filesystem::directory_iterator(profiles)) {
                if (entry.path().extension() != ".xml") continue;
                for (const std::string& finding : qrn::tools::check_profile(entry.path().string()))
                    findings.push_back(finding);
            }
        }
        for (const auto& check : {qrn::tools::check_maps, qrn::tools::check_environment_names,
                                  qrn::tools::check_formations, qrn::tools::check_case_collisions,
                                  qrn::tools::check_map_scripts, qrn::tools::check_gameplay_names,
                                  qrn::tools::check_hud, qrn::tools::check_multiplayer_scripts,
                                  qrn::tools::check_dialog, qrn::tools::check_plain_only})
            for (const std::string& finding : check(root)) findings.push_back(finding);
    } catch (const std::exception& e) {
        findings.push_back(e.what());
    }
    for (const std::string& finding : findings) std::fprintf(stderr, "qrn-lint: %s\n", finding.c_str());
    return findings.empty() ? 0 : 1;
}
