#include "tools/lib/map_lint.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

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

void check_level_model(const fs::path& root, const std::string& model_file, std::vector<std::string>& findings)
{
    ObjectDatabase database;
    try {
        Archive archive = reading_archive(model_file, read_file(model_file));
        database.load_content(archive);
    } catch (const std::exception& e) {
        findings.push_back(model_file + ": " + e.what());
        return;
    }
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
        // Pickup, named, area and avoid nodes, forts and emitters name no environment object.
        if (begins_with_kind(text) || name.starts_with("fort") || name.starts_with("projectile")) continue;
        const std::string object_name = first_word(text);
        if (!fs::is_directory(root / "data" / "graphics" / "environment" / object_name))
            findings.push_back(where + ": the environment object " + object_name + " does not exist");
    }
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
