#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Physics/Collision/collision_group.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class FFMBoxGP;
class Model;
class Object3D;
class Texture;
}
class ProjectileProducer;
class SoundInstance;
class SoundManager;

// A point of the car model where a gib or an effect starts.
struct SpawnPoint {
    qrn::Vector3 direction;  // the node's local z axis in the world
    qrn::Vector3 position;
    ProjectileProducer* producer = nullptr;  // gib spawn points (released to the projectile manager)
    int effect = -1;                         // nitro and exhaust spawn points
};

// The car's private state: profile values, model objects, sounds, racks and
// the per-step contact data. Defined here so that the car's own source files
// and its tests share one definition.
struct Car::State {
    static constexpr int kWheels = 4;
    static constexpr int kSlots = 5;

    GameWorld* game_world = nullptr;
    Landscape* landscape = nullptr;
    SoundManager* sounds = nullptr;  // the manager the sounds came from
    bool loaded = false;             // the profile was read
    bool dynamics_ready = false;     // the dynamics accepted the profile's parameters

    std::vector<std::int32_t> pickup_types;
    qrn::Vector3 aim_offset;
    qrn::Vector3 vis_offset;
    std::string name;
    bool sound_enabled = false;

    float max_steering_angle = 0.0f;
    qrn::Vector3 gravity;
    qrn::Vector3 front_wheel_position;
    qrn::Vector3 back_wheel_position;
    float chassis_mass = 0.0f;
    float front_wheel_mass = 0.0f;
    float front_wheel_radius = 0.0f;
    float front_wheel_span = 0.0f;
    float back_wheel_mass = 0.0f;
    float back_wheel_radius = 0.0f;
    float back_wheel_span = 0.0f;
    float neutral_rpm = 0.0f;
    float forward_speed = 0.0f;
    float backward_speed = 0.0f;
    std::int32_t forward_gears = 0;
    std::int32_t backward_gears = 0;
    float engine_power = 0.0f;
    std::array<std::int32_t, 4> drive_wheels{0, 0, 1, 1};  // front, front, back, back
    std::array<std::int32_t, 2> suspension_typ{1, 1};
    float suspension_stiffness = 0.0f;
    float suspension_damping = 0.0f;
    float back_suspension_limit_max = 0.0f;
    float front_suspension_limit_max = 0.0f;
    float back_suspension_limit_min = 0.0f;
    float front_suspension_limit_min = 0.0f;
    std::array<float, kWheels> wheel_width{};
    float air_gravity = 0.0f;
    float ground_gravity = 0.0f;
    float break_power = 0.0f;
    float nitro_power = 0.0f;
    float nitro_level = 0.0f;  // the push of the last step
    float nitro_duration = 6.0f;
    float nitro_start = -100.0f;
    float back_wheel_friction = 0.0f;
    std::array<CollisionGroup, kWheels> wheel_groups;
    float damage_min = 0.0f;
    float damage_max = 0.0f;
    float damage_effect = 0.0f;

    // Model objects; owned by the object manager.
    std::array<qrn::Object3D*, kWheels> wheel_objects{};
    qrn::Object3D* chassis_object = nullptr;
    // The chassis as a collision object, when it is one: the car's size asks it
    // on every sight line.
    const CollisionObject3D* chassis_collision = nullptr;
    qrn::Object3D* broken_chassis_object = nullptr;
    // The chassis collision group that wheel contacts skip (none until the
    // world objects expose theirs).
    const CollisionGroup* chassis_group = nullptr;

    qrn::Texture* map_icon_texture = nullptr;  // owned by the texture manager
    std::uint32_t map_icon_color = 0xFFFFFF;
    std::array<std::vector<WeaponRack*>, kSlots> secondary_slots;  // racks of weapon_racks, not owned here
    std::vector<WeaponRack*> weapon_racks;                          // owned
    std::int32_t primary_rack = 0;
    ObjectHandle target = -1;
    std::array<double, 12> power_curve{};
    std::array<double, 12> power_curve_rpm{};
    int power_curve_points = 0;  // 0: the gearbox's own curve
    ObjectHandle owner_handle = -1;

    SoundInstance* engine_base_sound = nullptr;
    SoundInstance* engine_pitch1_sound = nullptr;
    SoundInstance* engine_pitch2_sound = nullptr;
    std::vector<SoundInstance*> crash_sounds;
    std::vector<SoundInstance*> suspension_sounds;
    std::vector<SoundInstance*> landing_sounds;
    SoundInstance* skid_sound = nullptr;
    std::array<SoundInstance*, 3> slide_out_sounds{};
    SoundInstance* outside_engine_sound = nullptr;
    SoundInstance* outside_engine_sound_waiting = nullptr;

    // The chassis model's suspension box nodes, each may be null.
    qrn::Object3D* fwbox_l = nullptr;
    qrn::Object3D* fwbox_r = nullptr;
    qrn::Object3D* rwbox_l = nullptr;
    qrn::Object3D* rwbox_r = nullptr;
    qrn::Object3D* rwbox_m = nullptr;
    qrn::Object3D* fwbox_m = nullptr;

    std::int32_t engine_sound_mode = 0;
    float smoothed_rpm = 0.0f;
    std::vector<SpawnPoint> gib_spawns;
    std::array<std::int32_t, kWheels> wheel_contact_kind{};
    std::array<qrn::Vector3, kWheels> wheel_contact_point{};
    float min_skid_slip_velocity = 0.0f;
    float max_skid_car_velocity = 0.0f;
    std::int32_t landscape_skid_effect = -1;
    std::int32_t object_skid_effect = -1;
    std::vector<SpawnPoint> nitro_spawns;
    std::vector<SpawnPoint> exhaust_spawns;
    float max_exhaust_car_velocity = 0.0f;
    // The ground decal of the profile: texture name (empty: none) and half sizes.
    std::string decal_texture;
    float decal_half_x = 0.0f;
    float decal_half_z = 0.0f;
    float car_friction = 3.0f;
    float sideway_ratio = 1.0f;
    float handbreak_ratio = 1.0f;
    float flip_velocity = 7.0f;
    float flip_side_ratio = 0.5f;
    AmmoBox* ammo_box = nullptr;  // destroyed through AmmoBox::destroy

    // Outside engine sound settings as loaded.
    float outside_engine_volume = 0.8f;
    float outside_engine_min_range = 1000.0f;
    float outside_engine_waiting_volume = 0.8f;
    float outside_engine_waiting_min_range = 1000.0f;

    // The chassis placement (model convention: rows are the car's axes with
    // z up, row 3 the body position) and the cached body position.
    qrn::Matrix transform;
    qrn::Vector3 cached_position;
    // The dynamics' state before the present step, to go back to when a step
    // leaves a value that is not a number.
    std::array<double, 22> whole_state{};

    // The query list of the object contacts, reused by every wheel and step.
    std::array<ContactRecord, 10> contact_storage{};

    // The skid sound: fading in while skidding, then the slide-out ending.
    bool skid_playing = false;
    float skid_start = 0.0f;
    bool skid_full = false;
    std::int32_t skid_count = 0;  // consecutive skidding wheel checks
    std::int32_t grip_count = 0;  // consecutive gripping wheel checks at full skid
    bool slide_out_pending = false;
    float slide_out_start = 0.0f;
    std::int32_t slide_out_choice = 0;
    bool slide_out_played = false;
    // Crash, suspension and landing sounds.
    float next_crash_time = 0.0f;
    bool crash_latch = false;
    float next_squeak_time = 0.0f;
    float suspension_peak = 0.0f;
    bool airborne = false;
    float airborne_since = 0.0f;
    // The chassis group's contact log, filled by the object manager's collision pass (null: none).
    const ContactList* chassis_log = nullptr;
    // The damage blend: per chassis level a copy of the "chassi" mesh drawn
    // through a dent lattice (3x3x3, 0 intact to 1 broken); copies and
    // lattices are the car's. model_root hangs under the chassis object and
    // holds the copies; the car draws it (model_root_active).
    LODObject3D model_root;
    bool model_root_active = false;
    std::vector<qrn::Model*> blend_models;
    std::vector<qrn::FFMBoxGP*> deformers;
};

// The car's sounds and effects: after the frame's steps (engine, skid,
// crash and suspension sounds, engine speed, dents) and after each step's
// physics (skid and exhaust effects, skid and landing sounds).
namespace car_effects {
// A direction of a spawn point turned into the world by m's rotation rows.
inline qrn::Vector3 turned(const qrn::Vector3& d, const qrn::Matrix& m)
{
    const qrn::Vector3 x = m.row(0), y = m.row(1), z = m.row(2);
    return {d.x * x.x + d.y * y.x + d.z * z.x, d.x * x.y + d.y * y.y + d.z * z.y, d.x * x.z + d.y * y.z + d.z * z.z};
}
void after_steps(Car& car, Car::State& s);
void after_step(Car& car, Car::State& s, float remaining);
}  // namespace car_effects
