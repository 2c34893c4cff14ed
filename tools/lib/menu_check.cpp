#include "tools/lib/menu_check.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>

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

// The objects every menu script may import besides its scene's nodes: the
// loader's own, the key actions' mouse controls, and the connection manager
// with its four list boxes.
const char* const kLoaderObjects[] = {"Menu", "ScriptDatabase", "Keyboard", "Context", "SoundManager", "Callback",
                                      "BindingsListBox", "ConnectionManager", "ServerList", "MessageList",
                                      "PlayerList", "TeamList", "MOUSE_X", "MOUSE_Y", "MOUSE_WHEEL_UP",
                                      "MOUSE_WHEEL_DOWN", "MOUSE_B1", "MOUSE_B2", "MOUSE_B3"};

// Names a scene node may not take: the loader's own objects and the list boxes.
bool reserved(const std::string& name)
{
    if (name.rfind("MOUSE_", 0) == 0) return true;
    for (const char* own : kLoaderObjects)
        if (name == own) return true;
    return false;
}

// True when the relative path (either separator) names a file under root,
// letters compared without case as the game's path layer does.
bool exists_any_case(const fs::path& root, const std::string& relative)
{
    fs::path at = root;
    std::string rest = relative;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string part = lower(rest.substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        if (!fs::is_directory(at)) return false;
        bool found = false;
        for (const auto& entry : fs::directory_iterator(at)) {
            if (lower(entry.path().filename().string()) == part) {
                at = entry.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return fs::is_regular_file(at);
}

// True when `name` is a folder in `folder`, letters compared without case.
bool exists_any_case_folder(const fs::path& folder, const std::string& name)
{
    if (name.empty() || !fs::is_directory(folder)) return false;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory() && lower(entry.path().filename().string()) == lower(name)) return true;
    return false;
}

}  // namespace

std::vector<std::string> check_tagged_text(const std::string& file, const std::string& bytes)
{
    std::vector<std::string> findings;
    if (bytes.empty() || bytes.back() != '\n') findings.push_back(file + ": the last line has no line end");
    bool open = false;
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        const std::string where = file + "(" + std::to_string(++number) + ")";
        if (line.find('\r') != std::string::npos) findings.push_back(where + ": a CR in a file of LF line ends");
        if (line.size() > 1023) findings.push_back(where + ": longer than 1023 bytes");
        if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return c >= 128; }))
            findings.push_back(where + ": a byte of 128 or above");
        if (line.rfind("<text:", 0) == 0) {
            if (open) findings.push_back(where + ": a section opens inside another");
            open = true;
        } else if (line.rfind("</text:", 0) == 0) {
            if (!open) findings.push_back(where + ": a section closes that is not open");
            open = false;
        }
    }
    if (open) findings.push_back(file + ": the last section is not closed");
    return findings;
}

std::vector<std::string> check_menu(const std::string& data_root, const std::string& menu)
{
    std::vector<std::string> findings;
    const fs::path root(data_root);
    const fs::path folder = root / "data" / "menu" / menu;
    const std::string scene_file = (folder / (menu + ".quorin")).string();
    const std::string script_file = (folder / (menu + ".qsf")).string();

    std::vector<std::unique_ptr<NamedObject>> objects;
    std::set<std::string> names;
    for (const char* own : kLoaderObjects) names.insert(own);
    try {
        ObjectDatabase database;
        Archive archive = reading_archive(scene_file, read_file(scene_file));
        database.load_content(archive);
        for (const auto& object : database.objects()) {
            if (!object->is_a(Object3D::type_id)) continue;
            if (reserved(object->name())) findings.push_back(scene_file + ": the node name " + object->name() + " is reserved");
            else names.insert(object->name());
        }
    } catch (const std::exception& e) {
        findings.push_back(scene_file + ": " + e.what());
        return findings;
    }

    std::string script_text;
    try {
        script_text = read_file(script_file);
    } catch (const std::exception& e) {
        findings.push_back(e.what());
        return findings;
    }
    check_crlf(script_file, script_text, findings);
    try {
        Script script;
        for (const std::string& name : names) {
            objects.push_back(std::make_unique<NamedObject>(name));
            script.add_scriptable(objects.back().get());
        }
        Archive archive = reading_archive(script_file, script_text);
        script.load(archive);
    } catch (const std::exception& e) {
        findings.push_back(script_file + ": " + e.what());
    }

    // Paths in string literals, and the fonts the script sets.
    static const std::regex path(R"re("(Data\\[^"]+)")re", std::regex::icase);
    for (auto it = std::sregex_iterator(script_text.begin(), script_text.end(), path); it != std::sregex_iterator(); ++it) {
        const std::string named = (*it)[1].str();
        if (!exists_any_case(root, named)) findings.push_back(script_file + ": names " + named + ", which does not exist");
        if (lower(named).ends_with("texts.txt") && exists_any_case(root, named)) {
            std::string relative = named;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const std::string text_file = (root / lower(relative)).string();
            for (const std::string& finding : check_tagged_text(text_file, read_file(text_file))) findings.push_back(finding);
        }
    }
    // Menus the script changes to: each needs its folder (its scene and script
    // are the folder's own findings).
    // Each missing menu is one finding, however often the script names it.
    static const std::regex change(R"re(change_menu\s*\(\s*"([^"]*)")re");
    std::set<std::string> changed_to;
    for (auto it = std::sregex_iterator(script_text.begin(), script_text.end(), change); it != std::sregex_iterator(); ++it)
        changed_to.insert((*it)[1].str());
    for (const std::string& name : changed_to)
        if (!exists_any_case_folder(root / "data" / "menu", name))
            findings.push_back(script_file + ": changes to the menu " + name + ", which does not exist");
    static const std::regex font(R"re(text_box_font\s*\(\s*"[^"]*"\s*,\s*"([^"]+)")re");
    for (auto it = std::sregex_iterator(script_text.begin(), script_text.end(), font); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        if (!exists_any_case(root, "data/graphics/fonts/latin/" + name + ".tga") &&
            !exists_any_case(root, "data/graphics/fonts/verbose/" + name + ".tga"))
            findings.push_back(script_file + ": names the font " + name + ", which does not exist");
    }
    return findings;
}

}  // namespace qrn::tools
