// Loading a map's objects: the scene model, the light file, the cameras and
// the special nodes (spawn points, sound emitters, pickup places, area boxes,
// avoid volumes, waypoints, fort and projectile places, static and animated
// environment objects).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/MapTextReader.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Sound/sound_manager.h"
#include "Source/ai/AvoidDummy.h"
#include "Source/ai/WaypointPaths.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/controller.h"
#include "engine/scene/model.h"
#include "platform/ui/message_box.h"
#include "platform/win32/crt.h"

namespace {

constexpr const char* kEnvironmentFolder = "graphics\\environment";
constexpr std::size_t kMaxWord = 255;
constexpr float kNearPlane = 10.0f;
constexpr float kFarPlane = 32000.0f;
// The sun's angle when the light file gives none.
constexpr float kDefaultSunDirection = 45.0f;

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

// The rotation that turns the models' z-up axis into the game's y-up axis.
qrn::Matrix z_up_to_y_up()
{
    qrn::Matrix m;
    m.set_rotation(-std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f);
    return m;
}

// Brings every node's world matrices up to date, parents first.
class WorldUpdate final : public qrn::HierarchyVisitor {
public:
    void visit(qrn::Object3D& node) override { node.update_world_transform(); }
};

qrn::Matrix without_translation(qrn::Matrix m)
{
    m.set_translation({0.0f, 0.0f, 0.0f});
    return m;
}

std::array<float, 4> colour_of(std::uint32_t rgb, float factor)
{
    return {static_cast<float>((rgb >> 16) & 0xFF) * factor / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) * factor / 255.0f, static_cast<float>(rgb & 0xFF) * factor / 255.0f,
            0.0f};
}

// "%x" of a word: the hexadecimal number it begins with (an optional 0x
// prefix allowed); none when it begins with no hexadecimal digit.
std::optional<std::uint32_t> scan_hex(std::string_view word)
{
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(word[2])))
        word.remove_prefix(2);
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (const char c : word) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        value = value * 16 + static_cast<std::uint32_t>(digit);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

struct LightSettings {
    float sun_direction = kDefaultSunDirection;
    std::uint32_t shadow_color = 0xFF0000;
    float shadow_multiplier = 1.0f;
};

void read_light_file(ObjectManager::State& s, const std::string& text, const std::string& source, LightSettings& out)
{
    BoundedWords words(text, kMaxWord, source);
    const auto hex = [&](std::uint32_t& field) {
        if (auto word = words.next())
            if (auto value = scan_hex(*word)) field = *value;
    };
    const auto number = [&](float& field) {
        if (auto word = words.next()) field = win32::scan_float(*word);
    };
    while (auto word = words.next()) {
        if (*word == "sun_color:") hex(s.sun_color);
        else if (*word == "sun_direction:") number(out.sun_direction);
        else if (*word == "sun_multiplier:") number(s.sun_multiplier);
        else if (*word == "sun_falloff_start:") number(s.sun_falloff_start);
        else if (*word == "sun_falloff_end:") number(s.sun_falloff_end);
        else if (*word == "shadow_color:") hex(out.shadow_color);
        else if (*word == "shadow_multiplier:") number(out.shadow_multiplier);
        else if (*word == "shadow_falloff:") number(s.shadow_falloff);
        else if (*word == "ambient_color:") hex(s.ambient_color);
    }
}

void set_light(qrn::Light& light, const qrn::Matrix& orientation, const std::array<float, 4>& colour)
{
    light.set_local_orientation(orientation);
    light.update_transforms();
    // The update put the default colour there: the map's colour goes after it.
    light.colour = colour;
    light.start = 1.0f;
    light.range = FLT_MAX;
    light.set_cache_flags(qrn::Light::kChanged);
}

void set_up_lights(ObjectManager::State& s, const LightSettings& settings)
{
    qrn::Matrix sun;
    sun.set_rotation(-(180.0f - settings.sun_direction) * std::numbers::pi_v<float> / 180.0f, 0.0f, 0.0f);
    s.sun_light.set_position(sun.transform_point({1.0f, 0.0f, 0.0f}));
    set_light(s.sun_light, sun, colour_of(s.sun_color, 1.0f));

    // Straight down along the third axis.
    const qrn::Matrix shadow(1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    set_light(s.shadow_light, shadow, colour_of(settings.shadow_color, settings.shadow_multiplier));
}

// The team of a spawn node: 0 to 5 for "SPAWN_TEAM0" to "SPAWN_TEAM5", else -1.
std::int32_t spawn_team(const std::string& name)
{
    for (std::int32_t team = 0; team <= 5; ++team)
        if (starts_with(name, "SPAWN_TEAM" + std::to_string(team))) return team;
    return -1;
}

NamedNode named_node(qrn::Object3D& node)
{
    NamedNode record;
    record.name = node.name();
    record.position = node.object_to_world().translation();
    record.orientation = without_translation(node.object_to_world());
    record.orientation.orthonormalize();
    return record;
}

bool has_channels(const qrn::Object3D& node)
{
    return std::ranges::any_of(node.channels(), [](const qrn::AnimationChannel& c) { return c.controller != nullptr; });
}

float animation_length(const qrn::Object3D& node)
{
    float length = 0.0f;
    for (const qrn::AnimationChannel& channel : node.channels())
        if (channel.controller != nullptr) length = std::max(length, channel.controller->end_time());
    return length;
}

// An animated record of node, its ramp standing at time 0; the node runs on that ramp.
AnimatedObject& add_animated(ObjectManager::State& s, qrn::Object3D& node, qrn::Object3D* object)
{
    AnimatedObject& record = s.animated_objects.emplace_back();
    record.object = object;
    record.node = &node;
    record.active = true;
    record.ramp = *node.time_ramp();
    record.ramp.set_rate(0.0f);
    record.ramp.set_value(0.0f);
    record.length = animation_length(node);
    node.set_time_ramp(&record.ramp);
    return record;
}

FortPlace fort_place(qrn::Object3D& node, const std::string& text)
{
    FortPlace place;
    const std::size_t line_end = text.find('\n');
    place.file = text.substr(0, line_end);
    if (!place.file.empty() && place.file.back() == '\r') place.file.pop_back();
    if (line_end != std::string::npos) place.clan = text.substr(line_end + 1);
    std::ranges::transform(place.clan, place.clan.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const qrn::Matrix& world = node.world_matrix();
    const qrn::Vector3 x = world.row(0);
    const qrn::Vector3 d = qrn::normalized_or_zero({x.x, 0.0f, x.z});
    place.placement = qrn::Matrix(d.x, 0, d.z, 0, 0, 1, 0, 0, -d.z, 0, d.x, 0, world.m[3][0], world.m[3][1],
                                  world.m[3][2], 1);
    return place;
}

// A file name of a map node must stay inside its folder.
const std::string& checked_name(const std::string& name, const qrn::Object3D& node)
{
    if (!qrn::stays_inside_folder(name))
        throw std::runtime_error("ObjectManager::load_map - node " + node.name() +
                                 " names a file outside its folder: " + name);
    return name;
}

void release_emitter(SoundInstance* sound)
{
    if (SoundManager* manager = SoundManager::instance()) manager->release(sound);
}

void delete_paths(WaypointPaths* paths) { delete paths; }

void add_sound_emitter(ObjectManager::State& s, qrn::Object3D& node, const std::string& text)
{
    std::string file;
    float volume = 1.0f;
    float far_range = 1000.0f;
    float near_range = 0.0f;
    for (const auto& [key, value] : sound_text_pairs(text, "sound node " + node.name())) {
        if (key == "sound:") file = value;
        else if (key == "volume:") volume = win32::scan_float(value);
        else if (key == "far_range:") far_range = win32::scan_float(value);
        else if (key == "near_range:") near_range = win32::scan_float(value);
    }
    // Without a file there is nothing to play.
    if (file.empty()) return;
    checked_name(file, node);
    const Context* context = Context::instance();
    SoundManager* sounds = context != nullptr ? context->sound_manager() : nullptr;
    if (sounds == nullptr) return;
    std::unique_ptr<SoundInstance, void (*)(SoundInstance*)> sound(sounds->load_sample("data\\sound\\" + file, true),
                                                                   release_emitter);
    sound->set_volume(volume);
    sound->set_distances(near_range, far_range);
    sound->set_loop(FSOUND_LOOP_NORMAL);
    sound->set_position(node.object_to_world().translation());
    sound->play();
    s.sound_emitters.push_back(std::move(sound));
}

AreaBox area_box(qrn::Object3D& node, bool flag)
{
    AreaBox box;
    box.name = node.name();
    const qrn::Bounds* bounds = node.bounds();
    box.min = {bounds->min[0], bounds->min[1], bounds->min[2]};
    box.max = {bounds->max[0], bounds->max[1], bounds->max[2]};
    box.inverse = node.object_to_world();
    box.inverse.invert();
    box.position = node.object_to_world().translation();
    box.flag = flag;
    return box;
}

// Whether an environment object stands on the terrain: its folder's
// "properties.txt" may say "position: refscene" (keep the node's height).
bool stands_on_ground(const std::string& folder, const std::string& name)
{
    const std::optional<std::string> text = read_text_file(folder, "properties.txt");
    if (!text) return true;
    bool ground = true;
    BoundedWords words(*text, kMaxWord, std::string(kEnvironmentFolder) + "\\" + name + "\\properties.txt");
    while (auto word = words.next()) {
        if (*word != "position:") continue;
        const std::optional<std::string> value = words.next();
        if (value == "refscene") ground = false;
        else if (value == "ground") ground = true;
    }
    return ground;
}

void add_static_object(ObjectManager& manager, ObjectManager::State& s, qrn::Object3D& node, const std::string& name)
{
    CollisionInstance* instance = manager.add_collision_object(kEnvironmentFolder, name);
    if (instance == nullptr) return;
    auto& prototype = static_cast<CollisionObject3D&>(*instance->model->prototype);
    prototype.update_transforms();
    std::string folder;
    if (!DataFileIndex::find_file(kEnvironmentFolder, name, folder))
        throw std::runtime_error("Object doesn\xb4t exists (graphics\\environment\\" + name + ")");
    const qrn::Matrix& world = node.world_matrix();
    instance->position = world.translation();
    if (stands_on_ground(folder, name) && s.landscape != nullptr)
        instance->position.y = s.landscape->height_at(instance->position.x, instance->position.z);
    instance->orientation = without_translation(world);
    instance->bounding_radius = prototype.bounding_radius();
    manager.extend_bounds(instance);
}

void add_animated_object(ObjectManager& manager, ObjectManager::State& s, qrn::Object3D& node, const std::string& name)
{
    ObjectSlot* slot = manager.create_scene_object(kEnvironmentFolder, name, class_id::CollisionObject3D, true);
    qrn::Object3D* object = slot != nullptr ? slot->object : nullptr;
    if (object != nullptr) {
        object->set_position({0.0f, 0.0f, 0.0f});
        object->set_local_orientation(qrn::Matrix::identity());
        object->set_parent(&node);
    }
    add_animated(s, node, object);
}

void load_special_node(ObjectManager& manager, ObjectManager::State& s, qrn::Object3D& node)
{
    const std::string name = node.name();
    if (!node.is_a(qrn::Model::type_id)) {
        s.named_nodes.push_back(named_node(node));
        if (starts_with(name, "SPAWN"))
            if (Server* server = Server::instance())
                server->addSpawnPoint(s.named_nodes.back().position, spawn_team(name));
        return;
    }
    if (starts_with(name, "wp_")) {
        s.waypoint_paths->add_waypoint(&node, &manager, s.landscape);
        return;
    }
    const std::string& text = static_cast<qrn::Model&>(node).text();
    if (text.empty()) return;
    if (starts_with(text, "sound")) {
        add_sound_emitter(s, node, text);
    } else if (starts_with(text, "<pickup>")) {
        s.pickup_places.push_back(PickupPlace{node.object_to_world().translation(), name, text});
    } else if (starts_with(text, "special")) {
        s.named_nodes.push_back(named_node(node));
    } else if (starts_with(text, "areabox")) {
        s.area_boxes.push_back(area_box(node, false));
    } else if (starts_with(text, "gibbox")) {
        s.area_boxes.push_back(area_box(node, true));
    } else if (starts_with(text, "avoid")) {
        if (AvoidDummy* avoid = AvoidDummy::create(&node, true)) s.avoid_objects.push_back(avoid);
    } else if (starts_with(name, "fort")) {
        s.fort_places.push_back(fort_place(node, text));
        if (has_channels(node)) add_animated(s, node, nullptr);
    } else if (starts_with(name, "projectile")) {
        ProjectilePlace place;
        place.name = name;
        place.projectile = BoundedWords(text, kMaxWord, "projectile node " + name).next().value_or("");
        place.position = node.world_matrix().translation();
        place.direction = node.world_matrix().row(2);
        s.projectile_places.push_back(std::move(place));
    } else if (!has_channels(node)) {
        add_static_object(manager, s, node, checked_name(text, node));
    } else {
        add_animated_object(manager, s, node, checked_name(text, node));
    }
}

}  // namespace

const WaypointPaths* ObjectManager::waypoint_paths() const { return state_->waypoint_paths.get(); }

bool ObjectManager::load_map(const std::string& map_name)
{
    State& s = *state_;
    if (!s.waypoint_paths) s.waypoint_paths = {new WaypointPaths, delete_paths};

    // 1. The scene, turned upright.
    s.map_scene = std::make_unique<LODObject3D>();
    s.map_scene->load_model("maps", map_name, nullptr);
    s.map_scene->set_local_orientation(z_up_to_y_up());
    s.map_scene->update_transforms();
    WorldUpdate world_update;
    s.map_scene->accept(world_update);

    // 2. The light file.
    std::string map_folder;
    DataFileIndex::find_file("maps", map_name, map_folder);
    if (const std::optional<std::string> light = read_text_file(map_folder, map_name + "_light.txt")) {
        LightSettings settings;
        read_light_file(s, *light, map_folder + map_name + "_light.txt", settings);
        set_up_lights(s, settings);
    }

    const ModelLocation* level = s.map_scene->levels().empty() ? nullptr : s.map_scene->levels().front();
    if (level != nullptr) {
        // 3. Cameras. Look-at targets are nodes of the scene, so the upright turn carries them along.
        for (qrn::Camera* camera : level->cameras) {
            s.cameras.push_back(camera);
            camera->near_distance = kNearPlane;
            camera->far_distance = kFarPlane;
        }
        // 4. Special nodes.
        for (qrn::Object3D* node : level->special_nodes) load_special_node(*this, s, *node);
    }

    // 5. Waypoints.
    if (!s.waypoint_paths->check_complete())
        ui::MessageBoxA(nullptr, "Waipoints not ok", "Waypoints not ok", ui::MB_OK);
    return true;
}
