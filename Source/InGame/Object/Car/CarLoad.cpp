// Reading a car's profile: the properties, sounds, effects and pickups, the
// dynamics and gearbox set-up, and loading a car type's models ahead.

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarProfileText.h"
#include "Source/InGame/Object/Car/CarSounds.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/script_database.h"
#include "Source/Sound/sound_manager.h"
#include "engine/scene/object3d.h"
#include "platform/win32/debug_output.h"

using car_profile::checked_file_name;
using car_profile::first_word;
using car_profile::words;

namespace car_sound {

SoundInstance* load(SoundManager* manager, const std::string& path, bool is_3d)
{
    if (!manager) return nullptr;
    SoundInstance* sound = manager->load_sample(path, is_3d);
    if (sound && !sound->sample() && !sound->stream() && manager->initialised()) {
        manager->release(sound);
        return nullptr;
    }
    return sound;
}

void release(SoundManager* manager, SoundInstance* sound)
{
    if (manager && sound) manager->release(sound);
}

}  // namespace car_sound

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;
constexpr const char* kProperties = "properties";

// Each mesh name of the profile, in the order the car keeps them.
enum Mesh { kChassis = 0, kBrokenChassis = 1, kFrontWheel = 2, kBackWheel = 3 };
constexpr const char* kMeshKeys[4] = {"chassis_mesh", "broken_chassis_mesh", "front_wheel_mesh", "back_wheel_mesh"};

std::string car_folder(const std::string& car_name)
{
    std::string folder;
    if (!DataFileIndex::find_file("graphics\\vehicles", car_name, folder) || folder.empty()) return {};
    return folder;
}

// The gear count of the key: the float truncated toward zero, 1 to the gearbox's most.
std::int32_t gear_count(const ScriptDatabase& profile, const std::string& car_name, const char* key)
{
    const float value = profile.get_float(kProperties, key);
    if (!(value >= 1.0f && value < static_cast<float>(CGearBox::kMaxGears + 1)))
        throw std::runtime_error("Car::Load - car " + car_name + ": \"" + key + "\" must give 1 to " +
                                 std::to_string(CGearBox::kMaxGears) + " gears");
    return static_cast<std::int32_t>(value);
}

void scan_floats(const std::string& text, const char* format, float& a, float& b, float& c)
{
    if (!text.empty()) std::sscanf(text.c_str(), format, &a, &b, &c);
}

}  // namespace

bool Car::Load(CarController* driver, Landscape* landscape, const std::string& car_name)
{
    State& s = *state_;
    s.sound_enabled = true;
    s.owner_handle = driver ? static_cast<Target*>(driver)->handle() : ObjectHandle(-1);

    const std::string folder = car_folder(car_name);
    if (folder.empty()) throw std::runtime_error("Car::Load - Cant find car " + car_name);

    ScriptDatabase profile;
    profile.set_profile(car_name);
    if (!profile.load(true)) throw std::runtime_error("Car::Load - Profile not found for car " + car_name);
    s.loaded = true;

    PlayFieldDescription* playfield = s.game_world ? &s.game_world->playfield() : nullptr;
    if (!s.ammo_box && playfield && playfield->projectile_manager())
        s.ammo_box = playfield->projectile_manager()->create_ammo_box();
    if (s.ammo_box)
        for (int i = 0; i < s.ammo_box->type_count(); ++i) {
            const std::string type = s.ammo_box->type_name(i);
            s.ammo_box->set_max(i, static_cast<std::uint32_t>(std::max(0, profile.get_integer("ammo_box_max", type))));
            s.ammo_box->set_ammo(i, static_cast<std::uint32_t>(std::max(0, profile.get_integer("ammo_box", type))));
        }

    std::string meshes[4];
    read_properties(profile, car_name, meshes);
    load_sounds(profile, car_name);

    // Offsets: x, then z, then y.
    for (auto [key, offset] : {std::pair{"aim_offset", &s.aim_offset}, std::pair{"vis_offset", &s.vis_offset}})
        if (profile.has_value(kProperties, key)) {
            float x = offset->x, z = offset->z, y = offset->y;
            scan_floats(profile.get_string(kProperties, key), "%f,%f,%f", x, z, y);
            *offset = {x, y, z};
        }

    EffectManager* effects = playfield ? playfield->effect_manager() : nullptr;
    for (auto [key, field] : {std::pair{"landscape_skid_effect", &s.landscape_skid_effect},
                              std::pair{"object_skid_effect", &s.object_skid_effect}}) {
        const std::string effect = profile.get_string("effects", key);
        if (!effect.empty()) *field = effects ? effects->find_effect(effect) : -1;
    }
    if (const float v = profile.get_float("effects", "max_skid_car_velocity"); v != 0.0f) s.max_skid_car_velocity = v * v;
    if (const float v = profile.get_float("effects", "max_exhaust_car_velocity"); v != 0.0f)
        s.max_exhaust_car_velocity = v * v;
    if (const float v = profile.get_float("effects", "min_skid_slip_velocity"); v != 0.0f) s.min_skid_slip_velocity = v;
    for (auto [block, key, field] : {std::tuple{"friction", "sideway_ratio", &s.sideway_ratio},
                                     std::tuple{"friction", "handbreak_ratio", &s.handbreak_ratio},
                                     std::tuple{"friction", "car_friction", &s.car_friction},
                                     std::tuple{kProperties, "flip_velocity", &s.flip_velocity},
                                     std::tuple{kProperties, "flip_side_ratio", &s.flip_side_ratio}})
        if (const float v = profile.get_float(block, key); v != 0.0f) *field = v;

    // Pickups: every piece before a comma as it stands, and a non-empty tail.
    PickUpManager* pickups = playfield ? playfield->pickup_manager() : nullptr;
    const std::string list = profile.get_string(kProperties, "pickups");
    std::size_t start = 0;
    while (pickups) {
        const std::size_t comma = list.find(',', start);
        if (comma == std::string::npos && start >= list.size()) break;
        const std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const int type = pickups->find_type(piece);
        if (type >= 0) {
            s.pickup_types.push_back(type);
            win32::OutputDebugStringA(piece + "\n");
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }

    // The profile gives each axle's middle and the distance between its wheels.
    s.front_wheel_position.z += s.front_wheel_span / 2.0f;
    s.back_wheel_position.z += s.back_wheel_span / 2.0f;
    s.gravity = {0.0f, -9.8f, 0.0f};

    ObjectManager* objects = playfield ? playfield->object_manager() : nullptr;
    const std::string icon = first_word(profile.get_string(kProperties, "map_icon"), car_name, "map_icon");
    if (!icon.empty() && objects && objects->texture_manager())
        s.map_icon_texture = objects->texture_manager()->load_texture(
            "", "data\\graphics\\special\\marker\\" + checked_file_name(icon, car_name, "map_icon"), true, true, true);

    assemble_models(profile, car_name, folder, meshes);
    s.landscape = landscape;
    for (int i = 0; i < kWheelCount; ++i) {
        const float w = s.wheel_width[static_cast<std::size_t>(i)];
        const float r = (i == 0 || i == 3) ? s.front_wheel_radius : s.back_wheel_radius;
        s.wheel_groups[static_cast<std::size_t>(i)].add_cylinder({-w / 2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, w, r, 0.75f);
    }

    if (!setup_dynamics()) return false;
    add_sockets_and_spawns(profile);
    return true;
}

void Car::read_properties(const ScriptDatabase& profile, const std::string& car_name, std::string meshes[4])
{
    State& s = *state_;
    auto f = [&](const char* key) { return profile.get_float(kProperties, key); };
    auto text = [&](const char* key) { return profile.get_string(kProperties, key); };

    if (profile.has_value(kProperties, "name")) s.name = text("name");
    s.chassis_mass = f("chassis_mass");
    s.back_wheel_friction = f("back_wheel_friction");
    camera_height = f("camera_height");
    camera_distance = f("camera_distance");
    camera_min_angle = static_cast<float>(f("camera_min_angle") * kDegrees);
    camera_max_angle = static_cast<float>(f("camera_max_angle") * kDegrees);
    s.wheel_width[0] = s.wheel_width[3] = f("front_wheel_width");
    s.front_wheel_mass = f("front_wheel_mass");
    s.front_wheel_radius = f("front_wheel_radius");
    s.front_wheel_span = f("front_wheel_span");
    scan_floats(text("front_wheel_position"), "%f %f %f", s.front_wheel_position.x, s.front_wheel_position.y,
                s.front_wheel_position.z);
    s.wheel_width[1] = s.wheel_width[2] = f("back_wheel_width");
    s.back_wheel_mass = f("back_wheel_mass");
    s.back_wheel_radius = f("back_wheel_radius");
    s.back_wheel_span = f("back_wheel_span");
    scan_floats(text("back_wheel_position"), "%f %f %f", s.back_wheel_position.x, s.back_wheel_position.y,
                s.back_wheel_position.z);
    s.damage_min = f("damage_min");
    s.damage_max = f("damage_max");
    s.damage_effect = f("damage_effect");
    for (int i = 0; i < 4; ++i) {
        meshes[i] = first_word(text(kMeshKeys[i]), car_name, kMeshKeys[i]);
        if (!meshes[i].empty()) checked_file_name(meshes[i], car_name, kMeshKeys[i]);
    }
    s.front_suspension_limit_max = f("front_suspension_limit_max");
    s.front_suspension_limit_min = f("front_suspension_limit_min");
    s.back_suspension_limit_max = f("back_suspension_limit_max");
    s.back_suspension_limit_min = f("back_suspension_limit_min");
    s.forward_speed = f("forward_speed");
    s.backward_speed = f("backward_speed");
    s.forward_gears = gear_count(profile, car_name, "forward_gears");
    s.backward_gears = gear_count(profile, car_name, "backward_gears");
    s.engine_power = f("engine_power");
    s.max_steering_angle = static_cast<float>(f("max_steering_angle") * kDegrees);
    s.suspension_stiffness = f("suspension_stiffness");
    s.suspension_damping = f("suspension_damping");
    if (const std::string v = text("drive_wheels"); !v.empty())
        std::sscanf(v.c_str(), "%d %d %d %d", &s.drive_wheels[0], &s.drive_wheels[1], &s.drive_wheels[2],
                    &s.drive_wheels[3]);
    if (const std::string v = text("suspension_typ"); !v.empty())
        std::sscanf(v.c_str(), "%d %d", &s.suspension_typ[0], &s.suspension_typ[1]);
    s.decal_texture = first_word(text("decal_texture"), car_name, "decal_texture");
    if (!s.decal_texture.empty()) checked_file_name(s.decal_texture, car_name, "decal_texture");
    s.decal_half_x = f("decal_xsize");
    s.decal_half_z = f("decal_ysize");
    s.ground_gravity = f("ground_gravity");
    s.air_gravity = f("air_gravity");
    s.break_power = f("break_power");
    s.nitro_power = f("nitro_power");
    nr_nitro = nitro_count = static_cast<std::int32_t>(f("nr_nitro"));
    s.neutral_rpm = f("neutral_rpm");
    if (const std::string v = text("map_icon_color"); !v.empty()) {
        unsigned colour = s.map_icon_color;
        if (std::sscanf(v.c_str(), "%x", &colour) == 1) s.map_icon_color = colour;
    }
    if (profile.value_type(kProperties, "linear_damping") == ScriptDatabase::kFloat)
        set_damping(f("linear_damping"), tau_ang());
    if (profile.value_type(kProperties, "angular_damping") == ScriptDatabase::kFloat)
        set_damping(tau_lin(), f("angular_damping"));
    if (const std::string v = text("power_curve"); !v.empty()) {
        const std::vector<std::string> points = words(v);
        int count = 0;
        for (const std::string& point : points) {
            if (count == 12) break;
            char* end = nullptr;
            const double y = std::strtod(point.c_str(), &end);
            if (end == point.c_str() || *end != '\0') break;
            s.power_curve[static_cast<std::size_t>(count)] = y;
            s.power_curve_rpm[static_cast<std::size_t>(count)] = 750.0 * count;
            ++count;
        }
        if (count < 2)
            throw std::runtime_error("Car::Load - car " + car_name + ": \"power_curve\" needs at least two points");
        s.power_curve_points = count;
    }
}

void Car::load_sounds(const ScriptDatabase& profile, const std::string& car_name)
{
    State& s = *state_;
    struct Engine {
        const char* key;
        const char* fallback;
        const char* failure;
        SoundInstance** field;
    };
    const Engine engines[] = {
        {"engine_base", "engine_base.wav", "Engine sound not found :", &s.engine_base_sound},
        {"engine_pitch1", "Motor_high01.wav", "Engine pitch sound 1 not found :", &s.engine_pitch1_sound},
        {"engine_pitch2", "Motor_high01.wav", "Engine pitch sound 2 not found :", &s.engine_pitch2_sound},
    };
    for (const Engine& engine : engines) {
        std::string file = profile.get_string("sound", engine.key);
        if (file.empty()) file = engine.fallback;
        checked_file_name(file, car_name, engine.key);
        SoundInstance* sound = car_sound::load(s.sounds, "data\\sound\\" + file, false);
        if (!sound) throw std::runtime_error(engine.failure + file);
        *engine.field = sound;
        sound->set_loop(2);
    }
    s.engine_base_sound->set_priority(132);
    s.engine_base_sound->set_volume(0.16f);
    if (profile.value_type("sound", "engine_pitch1_volume") == ScriptDatabase::kFloat)
        s.engine_pitch1_sound->set_volume(0.4f);
    s.engine_pitch1_sound->set_priority(132);
    s.engine_pitch2_sound->set_volume(0.4f);
    s.engine_pitch2_sound->set_priority(132);

    struct List {
        const char* key;
        const char* fallback;
        float volume;
        std::vector<SoundInstance*>* sounds;
    };
    const List lists[] = {
        {"landing", "landning1.wav", 1.0f, &s.landing_sounds},
        {"suspension",
         "gnissel10.wav gnissel01.wav gnissel02.wav gnissel03.wav gnissel04.wav gnissel05.wav gnissel06.wav "
         "gnissel07.wav gnissel08.wav gnissel09.wav",
         0.25f, &s.suspension_sounds},
        {"crash", "kaross1.wav kaross2.wav kaross3.wav kaross4.wav kaross5.wav kaross6.wav kaross7.wav kaross8.wav kaross9.wav",
         1.0f, &s.crash_sounds},
    };
    for (const List& list : lists) {
        std::string value = profile.get_string("sound", list.key);
        if (value.empty()) value = list.fallback;
        std::vector<std::string> files = words(value);
        if (files.empty()) files.emplace_back();  // blanks only: one empty name
        for (const std::string& file : files) {
            if (!file.empty()) checked_file_name(file, car_name, list.key);
            SoundInstance* sound = file.empty() ? nullptr : car_sound::load(s.sounds, "data\\sound\\" + file, false);
            if (!sound) throw std::runtime_error("Suspension sound not found :" + file);
            sound->set_volume(list.volume);
            list.sounds->push_back(sound);
        }
    }

    // Heard by the other players: a path of its own, under the data root.
    const float volume = profile.get_float(kProperties, "outside_engine_volume");
    const float range = profile.get_float(kProperties, "outside_engine_min_range");
    if (volume != 0.0f) s.outside_engine_volume = volume;
    if (range != 0.0f) s.outside_engine_min_range = range;
    s.outside_engine_waiting_volume = s.outside_engine_volume;
    s.outside_engine_waiting_min_range = s.outside_engine_min_range;
    if (profile.value_type(kProperties, "outside_engine_waiting_volume") == ScriptDatabase::kFloat)
        s.outside_engine_waiting_volume = profile.get_float(kProperties, "outside_engine_waiting_volume");
    if (profile.value_type(kProperties, "outside_engine_waiting_min_range") == ScriptDatabase::kFloat)
        s.outside_engine_waiting_min_range = profile.get_float(kProperties, "outside_engine_waiting_min_range");

    std::string outside = profile.get_string(kProperties, "outside_engine_sound");
    if (outside.empty()) outside = "data\\sound\\enemy_engine.wav";
    checked_file_name(outside, car_name, "outside_engine_sound");
    s.outside_engine_sound = car_sound::load(s.sounds, outside, true);
    if (s.outside_engine_sound) {
        s.outside_engine_sound->set_loop(2);
        s.outside_engine_sound->set_priority(175);
        s.outside_engine_sound->set_volume(s.outside_engine_volume);
        s.outside_engine_sound->set_distances(s.outside_engine_min_range, 1.0e9f);
    }
    const std::string waiting = profile.get_string(kProperties, "outside_engine_sound_waiting");
    if (!waiting.empty()) {
        checked_file_name(waiting, car_name, "outside_engine_sound_waiting");
        s.outside_engine_sound_waiting = car_sound::load(s.sounds, waiting, true);
        if (s.outside_engine_sound_waiting) {
            s.outside_engine_sound_waiting->set_loop(2);
            s.outside_engine_sound_waiting->set_priority(175);
            s.outside_engine_sound_waiting->set_volume(s.outside_engine_waiting_volume);
            s.outside_engine_sound_waiting->set_distances(s.outside_engine_waiting_min_range, 1.0e9f);
        }
    }
}

bool Car::setup_dynamics()
{
    State& s = *state_;
    s.dynamics_ready = false;
    // The chassis inertia from its model's box (each extent doubled in m (a^2 + b^2) / 12).
    double dx = 0.0, dy = 0.0, dz = 0.0;
    const CollisionObject3D* collision = s.chassis_collision;
    if (collision && collision->built()) {
        qrn::Vector3 lo = collision->local_corners()[0], hi = lo;
        for (const qrn::Vector3& c : collision->local_corners()) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        dx = hi.x - lo.x;
        dy = hi.y - lo.y;
        dz = hi.z - lo.z;
    } else if (const qrn::Bounds* bounds = s.chassis_object ? s.chassis_object->bounds() : nullptr) {
        dx = bounds->max[0] - bounds->min[0];
        dy = bounds->max[1] - bounds->min[1];
        dz = bounds->max[2] - bounds->min[2];
    }
    const double m = s.chassis_mass;
    auto wheel_toi = [](double w, double r, double mass) {
        const double across = mass * (w * w / 12.0 + r * r / 2.0);
        return Vector3d{across, across, mass * r * r / 2.0};
    };
    Parameters p;
    p.gravity = {s.gravity.x, s.gravity.y, s.gravity.z};
    p.r0 = {s.front_wheel_position.x, s.front_wheel_position.y, s.front_wheel_position.z};
    p.r1 = {s.back_wheel_position.x, s.back_wheel_position.y, s.back_wheel_position.z};
    p.front_radius = s.front_wheel_radius;
    p.back_radius = s.back_wheel_radius;
    p.chassis_TOI = {m * (dy * dy + dz * dz) / 3.0, m * (dx * dx + dy * dy) / 3.0, m * (dx * dx + dz * dz) / 3.0};
    p.front_wheel_TOI = wheel_toi(s.wheel_width[0], s.front_wheel_radius, s.front_wheel_mass);
    p.back_wheel_TOI = wheel_toi(s.wheel_width[1], s.back_wheel_radius, s.back_wheel_mass);
    p.chassis_mass = m;
    p.front_wheel_mass = s.front_wheel_mass;
    p.back_wheel_mass = s.back_wheel_mass;
    if (!set_parameters(p)) return false;

    set_axle_types(s.suspension_typ[0], s.suspension_typ[1]);
    const auto springs = default_spring_rates();
    for (int i = 0; i < kWheelCount; ++i) set_spring_rate(i, springs[static_cast<std::size_t>(i)] * s.suspension_stiffness);
    const auto damping = critical_damping();
    for (int i = 0; i < kWheelCount; ++i)
        set_damping_rate(i, damping[static_cast<std::size_t>(i)] * s.suspension_damping);
    set_slip_threshold(13.13905);
    for (int i = 0; i < kWheelCount; ++i) {
        const bool front = i == 0 || i == 3;
        set_suspension_limits(i, front ? s.front_suspension_limit_min : s.back_suspension_limit_min,
                              front ? s.front_suspension_limit_max : s.back_suspension_limit_max);
    }
    setup_gearbox();
    s.dynamics_ready = true;
    place_upright();
    simulate(0.0);
    set_suspension_mode(1);
    return true;
}

void Car::setup_gearbox()
{
    State& s = *state_;
    const auto points = static_cast<std::size_t>(s.power_curve_points);
    Setup g;
    // Without a curve of its own the car keeps the gearbox's default curve.
    g.curve_x = std::span<const double>(s.power_curve_rpm.data(), points);
    g.curve_y = std::span<const double>(s.power_curve.data(), points);
    g.forward_top_speed = s.forward_speed;
    g.backward_top_speed = s.backward_speed;
    g.forward_gears = s.forward_gears;
    g.backward_gears = s.backward_gears;
    g.wheel_radius = wheel_radius(1);
    g.engine_power = s.engine_power;
    g.neutral_value = s.neutral_rpm;
    g.drive_flags = {s.drive_wheels[0], s.drive_wheels[2], s.drive_wheels[3], s.drive_wheels[1]};
    g.band_level = 0.7;
    setup(g);
}

void Car::pre_load(GameWorld* world, const std::string& car_name)
{
    const std::string folder = car_folder(car_name);
    if (folder.empty()) throw std::runtime_error(car_name + " is missing :( (Car::pre_load)");
    ScriptDatabase profile;
    profile.set_profile(car_name);
    profile.load(true);  // a profile that cannot be read leaves every name empty
    ObjectManager* objects = world ? world->playfield().object_manager() : nullptr;
    if (!objects) return;
    std::string meshes[4];
    for (int i = 0; i < 4; ++i) {
        meshes[i] = first_word(profile.get_string(kProperties, kMeshKeys[i]), car_name, kMeshKeys[i]);
        if (!meshes[i].empty()) checked_file_name(meshes[i], car_name, kMeshKeys[i]);
    }
    // The same models, as many times, as Load will create.
    for (const int mesh : {kFrontWheel, kFrontWheel, kBackWheel, kBackWheel, kChassis, kBrokenChassis})
        if (!meshes[mesh].empty()) objects->create_lod_object("", folder + meshes[mesh]);
}
