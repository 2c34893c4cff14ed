#include "tools/lib/gameplay_lint.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "engine/io/zml_node.h"
#include "engine/persist/object_database.h"
#include "engine/scene/model.h"
#include "tools/lib/check_names.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/output_file.h"

namespace qrn::tools {
namespace {

namespace fs = std::filesystem;

// The effects the game finds by these names, in this order, whatever the file.
constexpr const char* kFixedEffects[] = {"landscape_ricochet", "object_ricochet", "car_ricochet",
                                         "landscape_rocket",   "object_rocket",   "car_gib"};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string first_word(const std::string& text)
{
    const std::vector<std::string> all = words(text);
    return all.empty() ? std::string() : all.front();
}

// A game path ("data\sound\x.wav", any letter case) below the data root.
fs::path game_path(const fs::path& root, const std::string& path)
{
    std::string relative = lower(path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return root / relative;
}

// Every element below node (node itself included), depth first.
void visit(const ZMLNode& node, const std::function<void(const ZMLNode&)>& each)
{
    each(node);
    for (auto child = node.children_begin(); child != node.children_end(); ++child) visit(**child, each);
}

// The models of a model file: name and text, in file order.
std::vector<std::pair<std::string, std::string>> model_texts(const fs::path& file)
{
    ObjectDatabase database;
    Archive archive = reading_archive(file.string(), read_file(file.string()));
    database.load_content(archive);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& object : database.objects())
        if (object->is_a(Model::type_id)) out.emplace_back(object->name(), static_cast<const Model&>(*object).text());
    return out;
}

// A profile's values: block -> name -> value (every type as text).
using Profile = std::map<std::string, std::map<std::string, std::string>>;

Profile read_profile(const fs::path& file)
{
    ZMLNode root;
    root.load_from_string(read_file(file.string()));
    Profile out;
    for (auto block = root.children_begin(); block != root.children_end(); ++block) {
        if ((*block)->name() != "block") continue;
        auto& values = out[(*block)->attribute("name")];
        for (auto value = (*block)->children_begin(); value != (*block)->children_end(); ++value)
            values[(*value)->attribute("name")] = (*value)->attribute("value");
    }
    return out;
}

std::string value_of(const Profile& profile, const std::string& block, const std::string& name)
{
    const auto b = profile.find(block);
    if (b == profile.end()) return {};
    const auto v = b->second.find(name);
    return v == b->second.end() ? std::string() : v->second;
}

class Names {
public:
    explicit Names(const std::string& data_root) : root_(data_root), data_(fs::path(data_root) / "data") {}

    std::vector<std::string> run()
    {
        guarded("data/weapons/game_projectiles.xml", [&] { projectiles(); });
        guarded("data/effects/game_effects.xml", [&] { effects(); });
        guarded("data/pickups/pickups.xml", [&] { pickups(); });
        for_each_folder(data_ / "graphics" / "weapons", [&](const fs::path& folder) {
            if (fs::is_regular_file(folder / "properties.txt")) guarded(where(folder), [&] { weapon(folder); });
        });
        const fs::path outposts = data_ / "graphics" / "outposts";
        if (fs::is_directory(outposts))
            for (const auto& entry : fs::directory_iterator(outposts))
                if (entry.is_regular_file() && entry.path().extension() == ".quorin")
                    guarded(where(entry.path()), [&] { fort(entry.path()); });
        const fs::path vehicles = data_ / "graphics" / "vehicles";
        if (fs::is_directory(vehicles))
            for (const auto& entry : fs::directory_iterator(vehicles))
                if (entry.is_directory()) guarded(where(entry.path()), [&] { car(entry.path()); });
        for (const char* profile : {"InGame.xml", "Settings.xml"})
            guarded(std::string("data/profiles/") + profile, [&] { car_types(data_ / "profiles" / profile); });
        return std::move(findings_);
    }

private:
    std::string where(const fs::path& path) const { return fs::relative(path, root_).generic_string(); }
    void finding(const std::string& where, const std::string& what) { findings_.push_back(where + ": " + what); }

    void guarded(const std::string& where, const std::function<void()>& check)
    {
        try {
            check();
        } catch (const std::exception& e) {
            finding(where, e.what());
        }
    }

    static void for_each_folder(const fs::path& top, const std::function<void(const fs::path&)>& each)
    {
        if (!fs::is_directory(top)) return;
        std::vector<fs::path> folders;
        for (const auto& entry : fs::recursive_directory_iterator(top))
            if (entry.is_directory()) folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        for (const fs::path& folder : folders) each(folder);
    }

    // The folder `name` anywhere below data/<region>, as the data index finds it.
    fs::path region_folder(const std::string& region, const std::string& name) const
    {
        fs::path found;
        for_each_folder(game_path(data_, region), [&](const fs::path& folder) {
            if (found.empty() && folder.filename() == lower(name)) found = folder;
        });
        return found;
    }
    // A model "<name>.quorin", or its first level "<name>-a.quorin", in folder.
    static bool has_model(const fs::path& folder, const std::string& name)
    {
        return fs::is_regular_file(folder / (name + ".quorin")) || fs::is_regular_file(folder / (name + "-a.quorin"));
    }
    // A model in a folder of its own name below the region.
    bool region_model(const std::string& region, const std::string& name) const
    {
        const fs::path folder = region_folder(region, name);
        return !folder.empty() && has_model(folder, name);
    }

    void projectiles()
    {
        const fs::path folder = data_ / "weapons";
        ZMLNode root;
        root.load_from_string(read_file((folder / "game_projectiles.xml").string()));
        std::vector<std::pair<std::string, ZMLNode>> files{{"data/weapons/game_projectiles.xml", root}};
        for (auto child = root.children_begin(); child != root.children_end(); ++child) {
            const ZMLNode& element = **child;
            if (element.name() == "ammo_type") ammo_types_.insert(element.attribute("name"));
            if (element.name() == "projectile") projectile_names_.insert(element.attribute("name"));
            if (element.name() != "link_projectile") continue;
            const std::string file = element.attribute("file");
            const fs::path linked = game_path(folder, file);
            if (!fs::is_regular_file(linked)) {
                finding("data/weapons/game_projectiles.xml", "the linked projectile file " + file + " does not exist");
                continue;
            }
            ZMLNode linked_root;
            linked_root.load_from_string(read_file(linked.string()));
            projectile_names_.insert(element.has_attribute("name") ? element.attribute("name")
                                                                   : linked_root.attribute("name"));
            files.emplace_back(where(linked), linked_root);
        }
        projectiles_read_ = true;
        // Effects are checked once the effect file is read.
        for (const auto& entry : files) {
            const std::string& file = entry.first;
            visit(entry.second, [&](const ZMLNode& element) {
                if (element.name() == "ammo" && element.has_attribute("type") &&
                    !ammo_types_.contains(element.attribute("type")))
                    finding(file, "the ammunition type " + element.attribute("type") + " is not defined");
                if (element.name() == "effect" && element.has_attribute("name"))
                    effects_used_.emplace_back(file, element.attribute("name"));
            });
        }
    }

    void effect_files(const std::string& file, const ZMLNode& tree, std::set<std::string>& linking)
    {
        visit(tree, [&](const ZMLNode& element) {
            if (element.name() == "halo" && element.has_attribute("image") &&
                !fs::is_regular_file(game_path(data_ / "effects" / "textures", element.attribute("image") + ".tga")))
                finding(file,
                        "the halo image " + element.attribute("image") + " does not exist in data/effects/textures");
            if (element.name() == "sound3d" && element.has_attribute("file") &&
                !fs::is_regular_file(game_path(data_ / "effects", element.attribute("file"))))
                finding(file, "the sound " + element.attribute("file") + " does not exist in data/effects");
            if (element.name() != "link" || !element.has_attribute("file")) return;
            const std::string name = element.attribute("file");
            const fs::path linked = game_path(data_ / "effects", name);
            if (!fs::is_regular_file(linked))
                return finding(file, "the linked effect file " + name + " does not exist");
            if (!linking.insert(name).second) return;  // read once; the game refuses loops itself
            ZMLNode linked_root;
            linked_root.load_from_string(read_file(linked.string()));
            effect_files(where(linked), linked_root, linking);
        });
    }

    void effects()
    {
        const std::string file = "data/effects/game_effects.xml";
        ZMLNode root;
        root.load_from_string(read_file((data_ / "effects" / "game_effects.xml").string()));
        for (auto child = root.children_begin(); child != root.children_end(); ++child)
            if ((*child)->name() == "effect") effect_names_.insert((*child)->attribute("name"));
        for (const char* name : kFixedEffects)
            if (!effect_names_.contains(name)) finding(file, std::string("the fixed effect ") + name + " is missing");
        std::set<std::string> linking;
        effect_files(file, root, linking);
        effects_read_ = true;
        for (const auto& [where, name] : effects_used_) need_effect(where, name);
    }

    void need_effect(const std::string& where, const std::string& name)
    {
        if (!effects_read_)
            effects_used_.emplace_back(where, name);
        else if (!effect_names_.contains(name))
            finding(where, "the effect " + name + " is not defined in data/effects/game_effects.xml");
    }
    void need_projectile(const std::string& where, const std::string& name)
    {
        if (projectiles_read_ && !projectile_names_.contains(name))
            finding(where, "the projectile " + name + " is not defined in data/weapons/game_projectiles.xml");
    }

    void pickups()
    {
        const std::string file = "data/pickups/pickups.xml";
        ZMLNode root;
        root.load_from_string(read_file((data_ / "pickups" / "pickups.xml").string()));
        for (auto child = root.children_begin(); child != root.children_end(); ++child) {
            const ZMLNode& pickup = **child;
            if (pickup.name() != "pickup") continue;
            pickup_names_.insert(pickup.attribute("name"));
            const std::string object = pickup.attribute("object");
            const std::size_t slash = object.rfind('\\');
            const std::string region = slash == std::string::npos ? std::string() : object.substr(0, slash);
            const std::string model = object.substr(slash == std::string::npos ? 0 : slash + 1);
            if (region.empty() || !region_model(region, model))
                finding(file, "the pickup model " + object + " does not exist");
            visit(pickup, [&](const ZMLNode& element) {
                if (element.name() == "play_effect") need_effect(file, element.attribute("effect"));
                if (element.name() == "ammo" && projectiles_read_ &&
                    !ammo_types_.contains(element.attribute("ammo_type")))
                    finding(file, "the ammunition type " + element.attribute("ammo_type") + " is not defined");
                if (element.name() == "fire") need_projectile(file, element.attribute("projectile"));
            });
        }
        pickups_read_ = true;
    }

    void weapon(const fs::path& folder)
    {
        const std::string file = where(folder / "properties.txt");
        const std::string bytes = read_file((folder / "properties.txt").string());
        for (const std::string& text_finding : check_weapon_properties_text(file, bytes))
            findings_.push_back(text_finding);
        std::map<std::string, std::string> values;
        std::istringstream lines(bytes);
        for (std::string line; std::getline(lines, line);) {
            if (line.ends_with('\r')) line.pop_back();  // reported once by the text rule
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos) values[line.substr(0, colon)] = line.substr(colon + 2);
        }
        weapons_.insert(folder.filename().string());
        if (values.contains("projectile_type")) need_projectile(file, values["projectile_type"]);
        for (const char* key : {"jacket_type", "alt_jacket_type"})
            if (values.contains(key) && !region_model("graphics\\weapons\\ammo", values[key]))
                finding(file, "the cartridge case " + values[key] + " does not exist in graphics/weapons/ammo");
        const std::string type = values["gun_type"];
        std::vector<std::string> models;
        if (type == "fixed_cannon")
            models = {"gun"};
        else if (type == "tower")
            models = {"gunbase", "gun"};
        else
            finding(file, "the gun type '" + type + "' is neither fixed_cannon nor tower");
        for (const std::string& model : models) {
            if (!has_model(folder, model)) {
                finding(file, "the weapon model " + model + ".quorin does not exist");
                continue;
            }
            for (const auto& [name, text] : model_texts(folder / (model + ".quorin")))
                if (name.starts_with("flash_") && !has_model(folder, text))
                    finding(where(folder / (model + ".quorin")),
                            "the flash model " + text + " of node " + name + " does not exist");
        }
    }

    bool weapon_exists(const std::string& name) const
    {
        const fs::path folder = region_folder("graphics\\weapons", name);
        return !folder.empty() && fs::is_regular_file(folder / "properties.txt");
    }

    void fort(const fs::path& file_path)
    {
        const std::string file = where(file_path);
        const auto need_part = [&](const std::string& node, const std::string& part) {
            if (!region_model("graphics\\outposts", part))
                finding(file, "node " + node + ": the part " + part + " does not exist in graphics/outposts");
        };
        for (const auto& [name, text] : model_texts(file_path)) {
            if (name.starts_with("cannon")) {
                const std::vector<std::string> settings = words(text);
                if (settings.empty() || !weapon_exists(settings[0]))
                    finding(file, "node " + name + ": the turret weapon '" + first_word(text) + "' does not exist");
                if (settings.size() > 4) need_projectile(file + ": node " + name, settings[4]);
            } else if (name.starts_with("hitbox")) {
                if (first_word(text).empty()) continue;
                if (text.find_first_not_of(" \t\r\n") != text.find('<')) {
                    const std::vector<std::string> settings = words(text);
                    need_part(name, settings[0]);
                    if (settings.size() > 3) need_projectile(file + ": node " + name, settings[3]);
                    continue;
                }
                ZMLNode box;
                box.load_from_string(text);
                for (auto child = box.children_begin(); child != box.children_end(); ++child) {
                    const std::string value = first_word((*child)->text());
                    if ((*child)->name() == "file" || (*child)->name() == "dead_file") need_part(name, value);
                    if ((*child)->name() == "projectile") need_projectile(file + ": node " + name, value);
                }
            } else if (!first_word(text).empty()) {
                need_part(name, first_word(text));
            }
        }
    }

    void car(const fs::path& folder)
    {
        const std::string car_name = folder.filename().string();
        const fs::path profile_path = data_ / "profiles" / (car_name + ".xml");
        if (!fs::is_regular_file(profile_path))
            return finding(where(folder), "the car has no profile data/profiles/" + car_name + ".xml");
        const std::string file = where(profile_path);
        const Profile profile = read_profile(profile_path);
        const auto property = [&](const char* key) { return value_of(profile, "properties", key); };
        for (const char* key : {"chassis_mesh", "broken_chassis_mesh", "front_wheel_mesh", "back_wheel_mesh"}) {
            const std::string mesh = first_word(property(key));
            if (mesh.empty() && std::string(key) == "broken_chassis_mesh") continue;
            if (!has_model(folder, mesh))
                finding(file, std::string(key) + ": the model '" + mesh + "' does not exist in " + where(folder));
        }
        if (const std::string decal = first_word(property("decal_texture"));
            !decal.empty() && !fs::is_regular_file(folder / (decal + ".tga")))
            finding(file, "decal_texture: " + decal + ".tga does not exist in " + where(folder));
        if (const std::string icon = first_word(property("map_icon"));
            !icon.empty() && !fs::is_regular_file(data_ / "graphics" / "special" / "marker" / (icon + ".tga")))
            finding(file, "map_icon: " + icon + ".tga does not exist in data/graphics/special/marker");
        for (const char* key : {"outside_engine_sound", "outside_engine_sound_waiting"})
            if (const std::string sound = property(key);
                !sound.empty() && !fs::is_regular_file(game_path(root_, sound)))
                finding(file, std::string(key) + ": " + sound + " does not exist");
        // Every sound of the block (a missing one makes the car take a default name).
        for (const char* key : {"engine_base", "engine_pitch1", "engine_pitch2", "landing", "suspension", "crash"}) {
            const std::vector<std::string> files = words(value_of(profile, "sound", key));
            if (files.empty()) finding(file, std::string("sound: ") + key + " names no sound");
            for (const std::string& sound : files)
                if (!fs::is_regular_file(data_ / "sound" / lower(sound)))
                    finding(file, std::string("sound: ") + key + ": " + sound + " does not exist in data/sound");
        }
        for (const char* key : {"landscape_skid_effect", "object_skid_effect"})
            if (const std::string effect = value_of(profile, "effects", key); !effect.empty())
                need_effect(file, effect);
        std::istringstream pickups(property("pickups"));
        for (std::string piece; std::getline(pickups, piece, ',');)
            if (pickups_read_ && !pickup_names_.contains(piece))
                finding(file, "pickups: the pickup " + piece + " is not defined in data/pickups/pickups.xml");
        for (const auto& [block, values] : profile)
            if (values.contains("add_weapon") && !values.at("add_weapon").empty() &&
                !weapon_exists(values.at("add_weapon")))
                finding(file, block + ": the weapon " + values.at("add_weapon") + " does not exist");
        // The chassis's spawn points.
        const std::string chassis = first_word(property("chassis_mesh"));
        const fs::path body = fs::is_regular_file(folder / (chassis + ".quorin")) ? folder / (chassis + ".quorin")
                                                                                  : folder / (chassis + "-a.quorin");
        if (chassis.empty() || !fs::is_regular_file(body)) return;
        for (const auto& [name, text] : model_texts(body)) {
            if (text.empty()) continue;
            const std::vector<std::string> parts = words(name);
            if (parts.size() < 2) continue;
            if (parts[0] == "gib_spawn:") need_projectile(where(body) + ": node " + name, parts[1]);
            if (parts[0] == "nitro_spawn:" || parts[0] == "exhaust_spawn:")
                need_effect(where(body) + ": node " + name, parts[1]);
        }
    }

    // The car types a squad profile names, and the cars it preloads.
    void car_types(const fs::path& profile_path)
    {
        if (!fs::is_regular_file(profile_path)) return;
        const std::string file = where(profile_path);
        for (const auto& [block, values] : read_profile(profile_path))
            for (const auto& [name, value] : values) {
                if (name != "car_type" && !(block == "cars" && name == "preload")) continue;
                for (const std::string& car : words(value))
                    if (!fs::is_directory(data_ / "graphics" / "vehicles" / lower(car)))
                        finding(file, block + ": the car " + car + " does not exist in data/graphics/vehicles");
            }
    }

    fs::path root_;
    fs::path data_;
    std::vector<std::string> findings_;
    std::set<std::string> ammo_types_, projectile_names_, effect_names_, pickup_names_, weapons_;
    bool projectiles_read_ = false, effects_read_ = false, pickups_read_ = false;
    std::vector<std::pair<std::string, std::string>> effects_used_;  // where, name; until the effect file is read
};

}  // namespace

std::vector<std::string> check_weapon_properties_text(const std::string& file, const std::string& bytes)
{
    std::vector<std::string> findings;
    if (bytes.find('\r') != std::string::npos) findings.push_back(file + ": a CR in a weapon property file (LF only)");
    if (!bytes.empty() && bytes.back() != '\n') findings.push_back(file + ": the last line has no line end");
    std::istringstream lines(bytes);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string at = file + ": line " + std::to_string(number) + ": ";
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            findings.push_back(at + "not '<key>: <value>'");
            continue;
        }
        if (line.size() < colon + 3 || line[colon + 1] != ' ' || line[colon + 2] == ' ' || line[colon + 2] == '\t')
            findings.push_back(at + "exactly one blank must follow the colon");
        if (line.back() == ' ' || line.back() == '\t') findings.push_back(at + "a trailing blank");
    }
    return findings;
}

std::vector<std::string> check_gameplay_names(const std::string& data_root) { return Names(data_root).run(); }

}  // namespace qrn::tools
