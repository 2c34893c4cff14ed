#include "tools/lib/game_script_check.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "engine/image/general_image_parser.h"
#include "engine/persist/object_database.h"
#include "engine/scene/object3d.h"
#include "engine/script/script.h"
#include "engine/script/scriptable.h"
#include "tools/lib/check_names.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

namespace fs = std::filesystem;

// What HUD::load adds to the HUD script besides the scene's nodes. A key
// action's control is imported under its name with each blank made "_".
const char* const kHudObjects[] = {"GameDialog", "HUD", "Playfield", "GameWorld", "Keyboard", "SoundManager",
                                   "RemoteCall", "Music_Volume_Up", "Music_Volume_Down", "Next_Music_Track",
                                   "Prev_Music_Track", "Music_Mode", "Change_Music_Channel", "Show_Scores",
                                   "Ingame_Menu", "Chat_Message", "MOUSE_X", "MOUSE_Y", "MOUSE_WHEEL_UP", "MOUSE_WHEEL_DOWN",
                                   "MOUSE_B1", "MOUSE_B2", "MOUSE_B3", "MessageList", "PlayerList", "TeamList",
                                   "ConnectionManager", "Context", "ScriptDatabase"};

// What the server gives the multiplayer script ("Math" every script has).
const char* const kServerObjects[] = {"Server", "Callback", "ScriptDatabase", "RemoteCall"};

// The file of that name in `folder`, letters compared without case; empty when none.
fs::path find_any_case(const fs::path& folder, const std::string& name)
{
    if (!fs::is_directory(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder))
        if (lower(entry.path().filename().string()) == lower(name)) return entry.path();
    return {};
}

// Reads the script file, checks its line ends and parses it with only `names`
// importable.
void check_script(const std::string& file, const std::set<std::string>& names, std::vector<std::string>& findings,
                  std::string* text_out = nullptr)
{
    std::string text;
    try {
        text = read_file(file);
    } catch (const std::exception& e) {
        findings.push_back(e.what());
        return;
    }
    check_crlf(file, text, findings);
    try {
        std::vector<std::unique_ptr<NamedObject>> objects;
        Script script;
        for (const std::string& name : names) {
            objects.push_back(std::make_unique<NamedObject>(name));
            script.add_scriptable(objects.back().get());
        }
        Archive archive = reading_archive(file, text);
        script.load(archive);
    } catch (const std::exception& e) {
        findings.push_back(file + ": " + e.what());
    }
    if (text_out != nullptr) *text_out = std::move(text);
}

bool has_image(const fs::path& folder, const std::string& stem)
{
    for (const char* extension : {".dds", ".mip", ".tga"})
        if (!find_any_case(folder, stem + extension).empty()) return true;
    return false;
}

}  // namespace

std::vector<std::string> check_hud(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path folder = fs::path(data_root) / "data" / "interface" / "hud";
    const std::string scene_file = (folder / "HUD.quorin").string();
    std::set<std::string> names(std::begin(kHudObjects), std::end(kHudObjects));
    try {
        ObjectDatabase database;
        Archive archive = reading_archive(scene_file, read_file(scene_file));
        database.load_content(archive);
        for (const auto& object : database.objects()) {
            if (object->is_a(Object3D::type_id)) names.insert(object->name());
            if (object->is_a(GeneralImageParser::type_id) && !has_image(folder / "textures", object->name()))
                findings.push_back(scene_file + ": the image " + object->name() + " is not in Textures");
        }
    } catch (const std::exception& e) {
        findings.push_back(scene_file + ": " + e.what());
        return findings;
    }
    std::string text;
    check_script((folder / "HUD.qsf").string(), names, findings, &text);
    static const std::regex texture(R"re(set_radar_default_(blip|arrow)_texture\s*\(\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), texture); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2].str();
        if (!has_image(folder, name))
            findings.push_back((folder / "HUD.qsf").string() + ": names the radar texture " + name +
                               ", which is not in the HUD folder");
    }
    return findings;
}

std::vector<std::string> check_multiplayer_script(const std::string& file)
{
    std::vector<std::string> findings;
    check_script(file, std::set<std::string>(std::begin(kServerObjects), std::end(kServerObjects)), findings);
    return findings;
}

std::vector<std::string> check_multiplayer_scripts(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path maps = fs::path(data_root) / "data" / "maps";
    if (!fs::is_directory(maps)) return findings;
    for (const auto& map : fs::directory_iterator(maps)) {
        if (!map.is_directory()) continue;
        const fs::path script = find_any_case(map.path(), "mp_script.qsf");
        if (script.empty()) continue;
        for (std::string& finding : check_multiplayer_script(script.string())) findings.push_back(std::move(finding));
    }
    return findings;
}

std::vector<std::string> check_plain_only(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path root(data_root);
    if (!fs::is_directory(root)) return findings;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = lower(entry.path().filename().string());
        for (const char* plain : {"mp_script.qsf.enc", "game_dialog.xml.enc", "garage.xml.enc"})
            if (name == plain)
                findings.push_back(entry.path().string() + ": an enciphered form of a file read only in plain");
    }
    return findings;
}

}  // namespace qrn::tools
