#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/Physics/gear_box.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class Texture;
}
class AmmoBox;
class CarController;
class ScriptDatabase;
class GameWorld;
class Landscape;
class ObjectManager;
class WeaponRack;

// One car of a match: the car dynamics (through its gearbox base), the model
// and its objects in the object manager, the weapon racks, nitro and the car's
// sounds. A driver creates, loads and deletes its car. The fields other
// folders read and write are public; the rest is private state.
class Car : public CGearBox {
public:
    // Driver inputs, read by the step.
    float throttle = 0.0f;  // 0 or more drives forward, below 0 backward
    float brake = 0.0f;     // above 0.1 the front wheels lock
    bool handbrake = false;
    // The velocity the step measured (float copy of the dynamics' own).
    qrn::Vector3 world_velocity;
    // Follow-camera values of the profile.
    float camera_height = 0.0f;
    float camera_distance = 0.0f;
    float camera_min_angle = 0.0f;
    float camera_max_angle = 0.0f;
    // Nitro charges held and the most the car can hold.
    std::int32_t nitro_count = 0;
    std::int32_t nr_nitro = 0;
    // The selected secondary weapon slot, 0 to 4.
    std::int8_t current_slot = 0;

    explicit Car(GameWorld* world);
    ~Car() override;
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    // Loads the shared models of the car car_name once before a map starts.
    static void pre_load(GameWorld* world, const std::string& car_name);
    // Loads the profile car_name for driver on landscape and builds the car's
    // model objects. False when the dynamics refuse the profile's values (the
    // car then stays inert); throws std::runtime_error naming the car for a
    // missing or broken profile, model or sound.
    bool Load(CarController* driver, Landscape* landscape, const std::string& car_name);

    // One fixed simulation step of dt seconds, remaining seconds behind the frame.
    void step(float dt, float remaining);
    // After the frame's steps: models, sounds, effects.
    void post_update();
    void render();

    const qrn::Vector3& position() const;
    const qrn::Matrix& transform() const;
    float speed() const;
    float rpm() const;
    // Moves the car to p (keeping only the vertical orientation, or dropping the height).
    void move_to(const qrn::Vector3& p, bool keep_vertical_only, bool drop_vertical);
    void set_position(const qrn::Vector3& p);
    void set_orientation(const qrn::Matrix& orientation);
    // Turns the car upright where it stands.
    void place_upright();
    void flip_upright();
    // Steering angle in radians (clamped to the profile's maximum) and steering towards a point.
    void steer(float angle);
    void steer_towards(const qrn::Vector3& point, float offset = 0.0f);
    // True when both front wheels found no contact in the last step.
    bool front_wheels_airborne() const;
    // The racks' guns aim at target.
    void set_target(ObjectHandle target);
    // The sum of the racks' threat vectors against a body at position with velocity and radius.
    qrn::Vector3 threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float radius) const;
    // Switches the engine sound set: 0 none, 1 the own car's three sounds,
    // 2 and 3 the outside sounds (each when the profile has it).
    void set_engine_sound(int mode);
    // Sound work (engine, skid, crash, suspension, landing) runs only while enabled.
    void set_sound_enabled(bool on);
    bool sound_enabled() const;
    // The 22 state values (rigid body, dynamics, steering angle) and back.
    void get_state(std::array<double, 22>& out) const;
    void set_state(const std::array<double, 22>& state);
    // Fire the racks' current guns (after handing them the target); a car
    // without racks or without a "primary" rack fires nothing.
    void fire_primary();
    // -1 the current slot, 0 to 4 that slot, 5 and above the front group; below -1 nothing.
    void fire_secondary(int slot);
    // Every front rack other than the primary one.
    void fire_front_group();
    // Cycle current_slot to the next or previous slot that can fire (shots
    // left, or unlimited); unchanged when none can.
    void next_weapon_slot();
    void previous_weapon_slot();
    // Selects slot 0 to 4 when its gun has shots left (unlimited does not count).
    void select_weapon_slot(int slot);
    // Once when the driver dies: gibs, the "car_gib" effect and the profile's pickups.
    void explode();
    // Uses one nitro charge when can_use_nitro holds, with the nitro effects.
    void use_nitro();
    void apply_impulse(const qrn::Vector3& point, const qrn::Vector3& impulse);
    // Adds nitro charges (at most nr_nitro); whether a charge can be used now.
    void add_nitro(int count);
    bool can_use_nitro() const;
    AmmoBox* ammo_box() const;
    const std::vector<WeaponRack*>& weapon_racks() const;
    // The five secondary slots' racks.
    const std::array<std::vector<WeaponRack*>, 5>& secondary_slots() const;
    // For the HUD: the weapon name of slot 1 to 4, else of the current slot;
    // the rack count of slot 0 to 4, else of the current slot.
    std::string weapon_name(int slot) const;
    int weapon_count(int slot) const;
    // The six profile weapon names into their sockets: primary, front_a, front_b, side_a, side_b, back_a.
    void set_weapons(const std::array<std::string, 6>& weapons);
    // The profile's aim and visual offsets in car coordinates.
    const qrn::Vector3& aim_offset() const;
    const qrn::Vector3& vis_offset() const;
    // The chassis object's bounding radius: half the diagonal of its collision
    // object's bounding box (the scene bounds of any other chassis node).
    float radius() const;
    // The profile's steering limit in radians.
    float max_steering_angle() const;
    // The radar icon of the profile (owned by the texture manager), or null.
    qrn::Texture* map_icon() const;

    // The dynamics' messages are not shown in the game.
    void report_error(std::string_view text) override;
    void report_warning(std::string_view text) override;
    // Gives every wheel its terrain and object contacts and friction for this
    // step, and sets the gravity for ground or air.
    void substep_hook() override;
    // Places the wheel objects, the chassis object and the box nodes from the
    // dynamics' present state.
    void place_models();

    struct State;

private:
    friend struct TestAccess;
    void read_properties(const ScriptDatabase& profile, const std::string& car_name, std::string meshes[4]);
    void load_sounds(const ScriptDatabase& profile, const std::string& car_name);
    void assemble_models(const ScriptDatabase& profile, const std::string& car_name, const std::string& folder,
                         const std::string meshes[4]);
    void add_sockets_and_spawns(const ScriptDatabase& profile);
    // The dent copies of the chassis mesh under model_root, when the car has a broken chassis.
    void build_damage_blend(ObjectManager& objects);
    bool setup_dynamics();
    void setup_gearbox();
    // The gear for the throttle and the drive torque for the wheels' present
    // speed; in a step, none while no wheel touches anything.
    void apply_throttle(bool in_step);
    // After a step that left a value that is not a number: back to the state
    // before it, at rest and upright.
    void recover_broken_step();
    // The wheel's placement: model-convention rotation of its frame, its centre as row 3.
    qrn::Matrix wheel_placement(int wheel) const;
    std::unique_ptr<State> state_;
};
