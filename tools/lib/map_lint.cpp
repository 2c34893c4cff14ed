#include "tools/lib/map_lint.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "engine/image/general_image_parser.h"
#include "engine/persist/object_database.h"
#include "engine/scene/model.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

namespace fs = std::filesystem;

// Words that make the level loader read a model text as another node kind.
constexpr const char* kNodeKinds[] = {"sound", "special", "areabox", "gibbox", "avoid", "<pickup>"};

bool begins_with_kind(const std::string& text)
{
    return std::any_of(std::begin(kNodeKinds), std::end(kNodeKinds),
                       [&](const char* kind) { return text.starts_with(kind); });
}

std::string first_word(const std::string& text)
{
    std::istringstream words(text);
    std::string word;
    words >> word;
    return word;
}

// The file named by "sound:" in a sound node's text ("key: value" lines).
std::string sound_file(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("sound:")) return first_word(line.substr(6));
    }
    return {};
}

// The clan words a fort place may name.
constexpr const char* kClans[] = {"freaks", "hitech", "bikers", "military", "black_raiders"};

// A fort node's text: "<file>" LF "<clan>", the file a fort file of
// "data/graphics/outposts", the clan one of the five words, no CR and no
// line break after the clan.
void check_fort_text(const fs::path& root, const std::string& where, const std::string& text,
                     std::vector<std::string>& findings)
{
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return findings.push_back(where + ": a fort text needs its file, LF and clan");
    if (text.find('\r') != std::string::npos) findings.push_back(where + ": a CR in a fort text");
    std::string file = text.substr(0, line_end);
    if (file.ends_with('\r')) file.pop_back();  // found above; the loader drops it too
    const std::string clan = text.substr(line_end + 1);
    if (clan.find('\n') != std::string::npos)
        findings.push_back(where + ": a line break after the fort's clan");
    else if (std::none_of(std::begin(kClans), std::end(kClans), [&](const char* word) { return clan == word; }))
        findings.push_back(where + ": the fort clan '" + clan + "' is not a clan word");
    if (!file.ends_with(".quorin") || !fs::is_regular_file(root / "data" / "graphics" / "outposts" / file))
        findings.push_back(where + ": the fort file '" + file + "' does not exist in graphics/outposts");
}

// The model files of an environment object: "<name>.quorin", or its levels of
// detail "<name>-a.quorin", "<name>-b.quorin" and so on.
std::vector<fs::path> environment_models(const fs::path& root, const std::string& name)
{
    const fs::path folder = root / "data" / "graphics" / "environment" / name;
    if (fs::is_regular_file(folder / (name + ".quorin"))) return {folder / (name + ".quorin")};
    std::vector<fs::path> levels;
    for (char level = 'a'; fs::is_regular_file(folder / (name + "-" + level + ".quorin")); ++level)
        levels.push_back(folder / (name + "-" + level + ".quorin"));
    return levels;
}

bool load_model(const std::string& model_file, ObjectDatabase& database, std::vector<std::string>& findings)
{
    try {
        Archive archive = reading_archive(model_file, read_file(model_file));
        database.load_content(archive);
        return true;
    } catch (const std::exception& e) {
        findings.push_back(model_file + ": " + e.what());
        return false;
    }
}

// Every image a model names must be found where the map's texture manager looks:
// the map's "textures" folder, the model's own folder, then "data/textures".
void check_model_textures(const fs::path& root, const fs::path& map_folder, const fs::path& model_file,
                          std::vector<std::string>& findings)
{
    ObjectDatabase database;
    if (!load_model(model_file.string(), database, findings)) return;
    for (const auto& object : database.objects()) {
        const auto* parser = dynamic_cast<const GeneralImageParser*>(object.get());
        if (parser == nullptr) continue;
        std::string image = parser->file_name();
        if (const std::size_t dot = image.find_last_of('.'); dot != std::string::npos) image.erase(dot);
        bool found = false;
        for (const fs::path& folder : {map_folder / "textures", model_file.parent_path(), root / "data" / "textures"})
            for (const char* extension : {".tga", ".dds"}) found = found || fs::is_regular_file(folder / (image + extension));
        if (!found) findings.push_back(model_file.string() + ": the texture " + image + " does not exist");
    }
}

// The object names of a gravel file: "object: <model> <4 numbers> <broken model>"
// and "boulderobject: <model> <3 numbers> (none)".
std::vector<std::string> gravel_objects(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word != "object:" && word != "boulderobject:") continue;
        std::string name, a, b, c, broken;
        if (!(words >> name >> a >> b >> c >> broken)) break;
        names.push_back(name);
        if (broken != "(none)") names.push_back(broken);
    }
    return names;
}

void check_level_model(const fs::path& root, const std::string& model_file, std::vector<std::string>& findings)
{
    ObjectDatabase database;
    if (!load_model(model_file, database, findings)) return;
    const fs::path map_folder = fs::path(model_file).parent_path();
    std::set<std::string> placed;
    std::map<std::string, std::set<int>> paths;
    for (const auto& object : database.objects()) {
        if (object->class_id() != Model::type_id) continue;
        const auto& model = static_cast<const Model&>(*object);
        const std::string& name = model.name();
        const std::string& text = model.text();
        const std::string where = model_file + ": node " + name;
        if (name.starts_with("wp_")) {
            const std::string rest = name.substr(3);
            const bool numbered = rest.size() >= 3 && std::isdigit(static_cast<unsigned char>(rest[rest.size() - 1])) &&
                                  std::isdigit(static_cast<unsigned char>(rest[rest.size() - 2]));
            if (!numbered) {
                findings.push_back(where + ": a path node needs a path name and a two-digit number");
                continue;
            }
            paths[rest.substr(0, rest.size() - 2)].insert(std::stoi(rest.substr(rest.size() - 2)));
            continue;
        }
        if (text.empty() || name.starts_with("SPAWN")) continue;
        if (text.starts_with("sound")) {
            const std::string file = sound_file(text);
            if (file.empty()) findings.push_back(where + ": a sound node without \"sound:\"");
            else if (!fs::is_regular_file(root / "data" / "sound" / file))
                findings.push_back(where + ": the sound " + file + " does not exist");
            continue;
        }
        // Pickup, named, area and avoid nodes and emitters name no environment object.
        if (begins_with_kind(text) || name.starts_with("projectile")) continue;
        if (name.starts_with("fort")) {
            check_fort_text(root, where, text, findings);
            continue;
        }
        const std::string object_name = first_word(text);
        if (!fs::is_directory(root / "data" / "graphics" / "environment" / object_name))
            findings.push_back(where + ": the environment object " + object_name + " does not exist");
        else if (environment_models(root, object_name).empty())
            findings.push_back(where + ": the environment object " + object_name + " has no model file");
        else
            placed.insert(object_name);
    }
    const std::string map = map_folder.filename().string();
    const fs::path gravel = map_folder / (map + "_gravel.txt");
    if (fs::is_regular_file(gravel)) {
        for (const std::string& object : gravel_objects(read_file(gravel.string()))) {
            if (environment_models(root, object).empty())
                findings.push_back(gravel.string() + ": the gravel object " + object + " has no model file");
            else
                placed.insert(object);
        }
    }
    // The textures of every model the map shows.
    check_model_textures(root, map_folder, model_file, findings);
    if (fs::is_regular_file(map_folder / "sky" / "sky.quorin"))
        check_model_textures(root, map_folder, map_folder / "sky" / "sky.quorin", findings);
    for (const std::string& object : placed)
        for (const fs::path& level : environment_models(root, object))
            check_model_textures(root, map_folder, level, findings);
    for (const auto& [path, numbers] : paths)
        for (int expected = 0; expected <= *numbers.rbegin(); ++expected)
            if (!numbers.contains(expected)) {
                char number[8];
                std::snprintf(number, sizeof number, "%02d", expected);
                findings.push_back(model_file + ": path " + path + " lacks wp_" + path + number);
            }
}

}  // namespace

std::vector<std::string> check_maps(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path root(data_root);
    const fs::path maps = root / "data" / "maps";
    if (!fs::is_directory(maps)) return findings;
    for (const auto& entry : fs::directory_iterator(maps)) {
        if (!entry.is_directory()) continue;
        const std::string map = entry.path().filename().string();
        std::vector<std::string> needed;
        for (const std::string& block : {map, std::string("outofbound"), std::string("boom0"), std::string("gopher")})
            for (const char* image : {"_map.tga", "_light.tga", "_displacement.tga"}) needed.push_back(block + image);
        for (const char* file : {"_toplight.tga", "_obst.tga", ".wp", "_fog.txt", "_light.txt", "_gravel.txt", ".quorin"})
            needed.push_back(map + file);
        for (const char* file : {"texture1.tga", "texture2.tga", "sky/sky.quorin"}) needed.emplace_back(file);
        for (const std::string& file : needed)
            if (!fs::is_regular_file(entry.path() / file))
                findings.push_back((entry.path() / file).string() + ": missing from the map " + map);
        const fs::path level = entry.path() / (map + ".quorin");
        if (fs::is_regular_file(level)) check_level_model(root, level.string(), findings);
    }
    return findings;
}

std::vector<std::string> check_case_collisions(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path data = fs::path(data_root) / "data";
    if (!fs::is_directory(data)) return findings;
    std::vector<fs::path> folders{data};
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        std::map<std::string, std::vector<std::string>> by_lower;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            std::string key = name;
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            by_lower[key].push_back(name);
        }
        for (auto& [key, names] : by_lower) {
            if (names.size() < 2) continue;
            std::sort(names.begin(), names.end());
            std::string list;
            for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
            findings.push_back(folder.string() + ": names differing only in case: " + list);
        }
    }
    return findings;
}

std::vector<std::string> check_environment_names(const std::string& data_root)
{
    std::vector<std::string> findings;
    const fs::path folder = fs::path(data_root) / "data" / "graphics" / "environment";
    if (!fs::is_directory(folder)) return findings;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && begins_with_kind(name))
            findings.push_back(entry.path().string() + ": an environment object named like a node kind");
    }
    return findings;
}

std::vector<std::string> check_formation_text(const std::string& file, const std::string& bytes)
{
    std::vector<std::string> findings;
    if (bytes.find("//") != std::string::npos || bytes.find("/*") != std::string::npos)
        findings.push_back(file + ": a comment");
    if (bytes.find(',') != std::string::npos) findings.push_back(file + ": a comma");
    if (bytes.find('#') != std::string::npos) findings.push_back(file + ": a '#'");
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
        findings.push_back(file + ": a byte above 127");
    return findings;
}

std::vector<std::string> check_formations(const std::string& data_root)
{
    std::vector<std::string> findings;
    for (const char* side : {"north", "west", "south", "east"}) {
        const fs::path file = fs::path(data_root) / "data" / "ai" / (std::string(side) + "_formations.txt");
        if (!fs::is_regular_file(file)) {
            findings.push_back(file.string() + ": missing");
            continue;
        }
        for (const std::string& finding : check_formation_text(file.string(), read_file(file.string())))
            findings.push_back(finding);
    }
    return findings;
}

}  // namespace qrn::tools
