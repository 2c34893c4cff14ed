#include "Source/InGame/Object/Car/Car.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/Car/CarSounds.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/scene/model.h"
#include "engine/scene/object3d.h"

namespace {

ObjectManager* objects_of(GameWorld* world) { return world ? world->playfield().object_manager() : nullptr; }

}  // namespace

Car::Car(GameWorld* world) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.game_world = world;
    // The game's own damping and sliding; the profile may replace the damping.
    set_damping(1.0, 10.0);
    set_sliding_ratio(2.5);
    for (int i = 0; i < kWheelCount; ++i) set_friction(i, 2.5);
    set_slip_threshold(100.0);

    s.sounds = SoundManager::instance();
    static constexpr const char* kSlideOut[3] = {"data\\sound\\sandslide_out1.wav", "data\\sound\\sandslide_out2.wav",
                                                 "data\\sound\\sandslide_out3.wav"};
    for (int i = 0; i < 3; ++i) s.slide_out_sounds[static_cast<std::size_t>(i)] = car_sound::load(s.sounds, kSlideOut[i], false);
    s.skid_sound = car_sound::load(s.sounds, "data\\sound\\wheelscream.wav", false);
    if (s.skid_sound) s.skid_sound->set_loop(2);
}

Car::~Car()
{
    State& s = *state_;
    ObjectManager* objects = objects_of(s.game_world);
    ProjectileManager* projectiles = s.game_world ? s.game_world->playfield().projectile_manager() : nullptr;

    if (s.model_root_active && objects) objects->remove_object(&s.model_root);
    for (SpawnPoint& spawn : s.gib_spawns)
        if (projectiles && spawn.producer) projectiles->release_producer(spawn.producer);
    // The blend hangs under the chassis object, which the manager deletes:
    // unlink it first, and the copies from it before they go.
    s.model_root.remove_from_parent();
    for (qrn::Model* copy : s.blend_models) copy->remove_from_parent();
    for (ModelLocation* level : s.model_root.levels()) {
        level->renderables.clear();
        level->animatables.clear();
    }
    if (objects) {
        if (s.broken_chassis_object) objects->unregister_object(s.broken_chassis_object);
        if (s.chassis_object) objects->unregister_object(s.chassis_object);
    }
    for (qrn::Model* copy : s.blend_models) delete copy;
    s.blend_models.clear();
    for (qrn::FFMBoxGP* lattice : s.deformers) delete lattice;
    s.deformers.clear();
    if (objects) {
        for (qrn::Object3D* wheel : s.wheel_objects)
            if (wheel) objects->unregister_object(wheel);
    }
    for (auto& slot : s.secondary_slots) slot.clear();
    for (auto rack = s.weapon_racks.rbegin(); rack != s.weapon_racks.rend(); ++rack) delete *rack;
    s.weapon_racks.clear();
    AmmoBox::destroy(s.ammo_box);

    SoundInstance* singles[] = {s.engine_base_sound,   s.outside_engine_sound, s.outside_engine_sound_waiting,
                                s.engine_pitch1_sound, s.engine_pitch2_sound,  s.skid_sound,
                                s.slide_out_sounds[0], s.slide_out_sounds[1],  s.slide_out_sounds[2]};
    for (SoundInstance* sound : singles)
        if (sound) sound->stop();
    for (SoundInstance* sound : singles) car_sound::release(s.sounds, sound);
    for (auto* list : {&s.crash_sounds, &s.suspension_sounds, &s.landing_sounds})
        for (SoundInstance* sound : *list) {
            if (sound) sound->stop();
            car_sound::release(s.sounds, sound);
        }
}

void Car::report_error(std::string_view) {}
void Car::report_warning(std::string_view) {}

float Car::rpm() const
{
    const float r = state_->smoothed_rpm;
    if (r > 8000.0f) return 8000.0f;
    if (r < 400.0f) return 400.0f;
    return r;
}

const qrn::Vector3& Car::position() const
{
    const Vector3d p = get_position();
    state_->cached_position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    return state_->cached_position;
}


float Car::speed() const
{
    const qrn::Vector3& v = world_velocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}


void Car::get_state(std::array<double, 22>& out) const { CGearBox::get_state(std::span<double>(out)); }
void Car::set_state(const std::array<double, 22>& values) { CGearBox::set_state(std::span<const double>(values)); }

void Car::apply_impulse(const qrn::Vector3& point, const qrn::Vector3& impulse)
{
    add_extra_force_at({impulse.x, impulse.y, impulse.z}, {point.x, point.y, point.z});
}

AmmoBox* Car::ammo_box() const { return state_->ammo_box; }
const std::vector<WeaponRack*>& Car::weapon_racks() const { return state_->weapon_racks; }
const std::array<std::vector<WeaponRack*>, 5>& Car::secondary_slots() const { return state_->secondary_slots; }

const qrn::Vector3& Car::aim_offset() const { return state_->aim_offset; }
const qrn::Vector3& Car::vis_offset() const { return state_->vis_offset; }

float Car::max_steering_angle() const { return state_->max_steering_angle; }
qrn::Texture* Car::map_icon() const { return state_->map_icon_texture; }
void Car::set_sound_enabled(bool on) { state_->sound_enabled = on; }
bool Car::sound_enabled() const { return state_->sound_enabled; }

float Car::radius() const
{
    // The chassis node's own scene bounds are empty (its meshes hang in its
    // levels); the collision object's box is the car's real size.
    const qrn::Object3D* chassis = state_->chassis_object;
    if (const CollisionObject3D* collision = state_->chassis_collision; collision && collision->built())
        return collision->bounding_radius();
    const qrn::Bounds* bounds = chassis ? chassis->bounds() : nullptr;
    return bounds ? bounds->radius : 0.0f;
}

void Car::render()
{
    State& s = *state_;
    if (!s.model_root_active) return;
    const Context* context = Context::instance();
    if (context && context->render_device) s.model_root.render(*context->render_device);
}
