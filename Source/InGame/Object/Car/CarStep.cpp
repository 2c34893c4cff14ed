// The car's fixed simulation step, its per-step wheel contacts, and the
// operations that place, move, right and steer it. Nothing here allocates.

#include <algorithm>
#include <array>
#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/disc_plane_contact.h"
#include "engine/scene/object3d.h"

namespace {

qrn::Vector3 to_float(const Vector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
Vector3d to_double(const qrn::Vector3& v) { return {v.x, v.y, v.z}; }
float dot3(const qrn::Vector3& a, const qrn::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
qrn::Vector3 minus(const qrn::Vector3& a, const qrn::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void set_rows(qrn::Matrix& m, const Vector3d& r0, const Vector3d& r1, const Vector3d& r2)
{
    m.set_row(0, to_float(r0));
    m.set_row(1, to_float(r1));
    m.set_row(2, to_float(r2));
}

// Places a model object: the matrix's rotation and the given position.
void place(qrn::Object3D* object, const qrn::Matrix& placement)
{
    if (!object) return;
    qrn::Matrix rotation = placement;
    rotation.set_translation({});
    object->set_local_orientation(rotation);
    object->set_position(placement.translation());
}

}  // namespace

qrn::Matrix Car::wheel_placement(int wheel) const
{
    // Models are authored with z up: the wheel frame turned by -90 degrees
    // about x; wheels 2 and 3 are the same model turned half round.
    const Matrix4d f = mirrored_wheel_frame(wheel);
    const Vector3d f0 = f.row3(0), f1 = f.row3(1), f2 = f.row3(2);
    qrn::Matrix m;
    if (wheel == 0 || wheel == 1)
        set_rows(m, f0, -1.0 * f2, f1);
    else
        set_rows(m, f0, f2, -1.0 * f1);
    m.set_translation(to_float(wheel_position(wheel)));
    return m;
}

const qrn::Matrix& Car::transform() const
{
    // The chassis placement: body rotation R turned by -90 degrees about x
    // (rows R0, -R2, R1), the body position as row 3.
    const Matrix4d body = get_matrix();
    qrn::Matrix& m = state_->transform;
    set_rows(m, body.row3(0), -1.0 * body.row3(2), body.row3(1));
    m.set_translation(to_float(body.row3(3)));
    return m;
}

void Car::step(float dt, float remaining)
{
    State& s = *state_;
    if (!s.dynamics_ready || !(dt > 0.0f)) return;
    const Vector3d p0 = get_position();

    // Nitro: a forward push growing with the square of the time since firing, for half a second.
    const float t = (s.game_world ? s.game_world->game_time() : 0.0f) - s.nitro_start;
    s.nitro_level = 0.0f;
    if (t < 0.5f) {
        s.nitro_level = s.nitro_power * (2.0f * t) * (2.0f * t);
        add_body_force_at({s.nitro_level, 0.0, 0.0}, {1000.0, 0.0, 0.0});
    }

    // The engine's torque is its power over the driven wheels' speed: taken
    // once a frame it would hold a near-standstill's huge value through all
    // of a slow frame's steps, spin the wheels up and throw the car. It
    // follows the wheels in every step; post_update sets the throttle.
    apply_throttle(true);

    // The wheel cylinders remember where the wheels stood before the step.
    for (int i = 0; i < kWheelCount; ++i) s.wheel_groups[static_cast<std::size_t>(i)].set_shape_matrices(wheel_placement(i));
    get_state(s.whole_state);
    simulate(dt);
    recover_broken_step();
    for (int i = 0; i < kWheelCount; ++i) {
        const qrn::Matrix placement = wheel_placement(i);
        place(s.wheel_objects[static_cast<std::size_t>(i)], placement);
        s.wheel_groups[static_cast<std::size_t>(i)].set_orientation(placement);
        s.wheel_groups[static_cast<std::size_t>(i)].set_position(placement.translation());
    }
    for (WeaponRack* rack : s.weapon_racks) rack->update();

    const Vector3d p1 = get_position();
    world_velocity = to_float((1.0 / dt) * (p1 - p0));
    place_models();
    car_effects::after_step(*this, s, remaining);
}

void Car::recover_broken_step()
{
    // A value that is not a number spreads through every later step: the car
    // would leave the world for good, and the camera with it. The car goes
    // back to where it stood before the step, at rest, and is set upright.
    std::array<double, 22> now{};
    get_state(now);
    if (std::all_of(now.begin(), now.end(), [](double v) { return std::isfinite(v); })) return;
    State& s = *state_;
    if (!std::all_of(s.whole_state.begin(), s.whole_state.end(), [](double v) { return std::isfinite(v); })) {
        // Broken before the step too: the identity rotation at the world's origin.
        s.whole_state.fill(0.0);
        s.whole_state[0] = 1.0;
    }
    // The record: rotation (4), position (3), angular velocity (3), velocity
    // (3), wheel angles (4), wheel spins (4), steering. Motion and spins go.
    for (std::size_t i = 7; i < 13; ++i) s.whole_state[i] = 0.0;
    for (std::size_t i = 17; i < 21; ++i) s.whole_state[i] = 0.0;
    set_state(s.whole_state);
    place_upright();
}

void Car::substep_hook()
{
    State& s = *state_;
    ObjectManager* objects = s.game_world ? s.game_world->playfield().object_manager() : nullptr;
    const qrn::Vector3 v = world_velocity;
    const float speed = std::sqrt(dot3(v, v));
    const qrn::Vector3 direction = speed < 0.0001f ? qrn::Vector3{} : qrn::Vector3{v.x / speed, v.y / speed, v.z / speed};
    const qrn::Vector3 forward = s.transform.row(0);
    bool on_ground = false;

    for (int i = 0; i < kWheelCount; ++i) {
        const auto w = static_cast<std::size_t>(i);
        clear_wheel_contacts(i);
        s.wheel_contact_kind[w] = 0;
        double best = 1000000.0;
        const Disc disc{wheel_axis(i), wheel_position(i), wheel_radius(i)};
        const Vector3d& c = disc.centre;

        // The terrain's plane through three heights around the wheel.
        auto height = [&](double x, double z) {
            return s.landscape ? static_cast<double>(s.landscape->height_at(static_cast<float>(x), static_cast<float>(z)))
                               : 0.0;
        };
        const Vector3d a{c.x + 5.0, height(c.x + 5.0, c.z - 5.0), c.z - 5.0};
        const Vector3d b{c.x - 5.0, height(c.x - 5.0, c.z - 5.0), c.z - 5.0};
        const Vector3d top{c.x, height(c.x, c.z + 5.0), c.z + 5.0};
        Vector3d n = cross(b - a, top - a);
        if (const double l = length(n); l > 0.0) n = (1.0 / l) * n;
        const Plane plane{n, dot(n, top)};

        const float surface =
            s.landscape ? s.landscape->surface_at(static_cast<float>(c.x), static_cast<float>(c.z)) : 1.0f;
        float mu = surface * ((1.0f - s.sideway_ratio) * std::fabs(dot3(direction, forward)) + s.sideway_ratio) *
                   s.car_friction;
        if (i == 1 || i == 2) {
            mu *= s.back_wheel_friction;
            if (handbrake && speed > 833.0f) mu *= s.handbreak_ratio;
        }
        set_friction(i, mu);

        if (const auto contact = disc_plane_contact(disc, plane); contact && contact->depth > 0.0) {
            add_wheel_contact(i, n, contact->point, contact->depth);
            s.wheel_contact_kind[w] = 1;
            s.wheel_contact_point[w] = to_float(contact->point);
            best = contact->depth;
            on_ground = true;
        }

        const qrn::Matrix placement = wheel_placement(i);
        place(s.wheel_objects[w], placement);
        CollisionGroup& group = s.wheel_groups[w];
        group.set_orientation(placement);
        group.set_position(placement.translation());

        if (!objects) continue;
        ContactList list(s.contact_storage);
        for (int pass = 0; pass < 2; ++pass) {
            list.count = 0;
            if (pass == 0)
                objects->collide_group(group, list, s.chassis_group);
            else
                objects->collide_group_with_moving(group, list, s.chassis_group);
            for (const ContactRecord& record : list.contacts()) {
                add_wheel_contact(i, to_double(record.normal), to_double(record.point), record.depth);
                if (record.depth < best) {
                    s.wheel_contact_kind[w] = 2;
                    s.wheel_contact_point[w] = record.point;
                    best = record.depth;
                }
            }
        }
    }

    // Gravity: the ground value on the terrain; in the air it relaxes toward the air value.
    if (on_ground) {
        set_gravity({0.0, s.ground_gravity, 0.0});
    } else {
        const Vector3d g = gravity();
        set_gravity({g.x / 2.0, s.air_gravity + (g.y - s.air_gravity) / 2.0, g.z / 2.0});
    }
}

void Car::place_models()
{
    State& s = *state_;
    for (int i = 0; i < kWheelCount; ++i) place(s.wheel_objects[static_cast<std::size_t>(i)], wheel_placement(i));
    const qrn::Matrix& m = transform();
    place(s.chassis_object, m);

    // The box nodes sit at the wheel centres, in the chassis frame; the middle
    // ones on the centre line.
    const qrn::Vector3 c = m.translation();
    auto box = [&](qrn::Object3D* node, int wheel, bool middle) {
        if (!node) return;
        qrn::Vector3 d = minus(to_float(wheel_position(wheel)), c);
        if (middle) d.x = 0.0f;
        node->set_position({dot3(d, m.row(0)), dot3(d, m.row(1)), dot3(d, m.row(2))});
    };
    box(s.fwbox_l, 3, false);
    box(s.fwbox_r, 0, false);
    box(s.rwbox_l, 2, false);
    box(s.rwbox_r, 1, false);
    box(s.fwbox_m, 0, true);
    box(s.rwbox_m, 1, true);
}

void Car::set_position(const qrn::Vector3& p)
{
    if (state_->chassis_object) state_->chassis_object->set_position(p);
    set_position_xyz(p.x, p.y, p.z);
    place_upright();
}

void Car::move_to(const qrn::Vector3& p, bool keep_vertical_only, bool drop_vertical)
{
    if (state_->chassis_object) state_->chassis_object->set_position(p);
    CRigidBody::set_position(to_double(p));
    Vector3d v = get_velocity();
    if (keep_vertical_only) v.x = v.z = 0.0;
    if (drop_vertical) v.y = 0.0;
    set_velocity(v);
    if (state_->dynamics_ready) simulate(0.0);
    place_models();
}

void Car::set_orientation(const qrn::Matrix& orientation)
{
    const Vector3d r0 = to_double(orientation.row(0)), r1 = to_double(orientation.row(1)),
                   r2 = to_double(orientation.row(2));
    set_orientation_matrix(Matrix3d{{r0, r2, -1.0 * r1}});
    refresh();
    if (state_->chassis_object) {
        qrn::Matrix rotation = orientation;
        rotation.set_translation({});
        state_->chassis_object->set_local_orientation(rotation);
    }
}

void Car::place_upright()
{
    State& s = *state_;
    // The heading on the horizontal plane; straight up or down gives +x.
    Vector3d h = to_double(transform().row(0));
    h.y = 0.0;
    const double l = length(h);
    h = l < 0.0001 ? Vector3d{1.0, 0.0, 0.0} : (1.0 / l) * h;
    set_orientation_matrix(Matrix3d{{h, {0.0, 1.0, 0.0}, {-h.z, 0.0, h.x}}});

    const Vector3d p = get_position();
    const double ground =
        s.landscape ? s.landscape->height_at(static_cast<float>(p.x), static_cast<float>(p.z)) : 0.0;
    CRigidBody::set_position({p.x, ground + 700.0 + 2.0 * s.front_wheel_radius + s.front_wheel_position.y, p.z});

    // Back to rest: no forces, torques, impulses or motion.
    clear_world_force();
    clear_world_torque();
    clear_body_force();
    clear_body_torque();
    clear_extra_force();
    clear_extra_torque();
    reset_force();
    reset_torque();
    set_velocity({});
    set_angular_velocity({});
    if (auto* rigid = dynamic_cast<RigidObject3D*>(s.chassis_object)) rigid->reset_body();
    if (s.dynamics_ready) simulate(0.0);
    place_models();
}

void Car::flip_upright()
{
    const qrn::Matrix& m = transform();
    const qrn::Vector3 x = m.row(0);
    const float up = m.row(2).y;
    const float side = m.row(1).y;
    float f = (up - 0.125f) * -0.8888889f;
    f = f <= 0.0f ? 0.0f : (1.0f - state_->flip_side_ratio) * f + state_->flip_side_ratio;
    double w = static_cast<double>(f) * state_->flip_velocity;
    if (side > 0.0f) w = -w;
    set_angular_velocity_xyz(x.x * w, x.y * w, x.z * w);
    if (state_->dynamics_ready) simulate(0.0);
}

void Car::steer(float angle)
{
    if (!std::isfinite(angle)) return;
    const State& s = *state_;
    double a = std::fmax(-s.max_steering_angle, std::fmin(s.max_steering_angle, static_cast<double>(angle)));
    const double frame = s.game_world ? s.game_world->frame_time() : 0.0f;
    const double most = frame * 1.57 + 0.1;
    const double now = steering();
    if (std::fabs(a - now) > most) a = a > now ? now + most : now - most;
    set_steering(a);
}

void Car::steer_towards(const qrn::Vector3& point, float offset)
{
    steer(static_cast<float>(steering_angle_to(to_double(point))) + offset);
}

bool Car::front_wheels_airborne() const { return wheel_contact_state(3) == -1 && wheel_contact_state(0) == -1; }

void Car::post_update()
{
    State& s = *state_;
    if (!s.dynamics_ready) return;
    // A rotation has entries of absolute sum 3 or more; a broken one is reset.
    const Matrix4d body = get_matrix();
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += std::fabs(body(r, c));
    if (std::isnan(sum) || sum <= 1.0) {
        CRigidBody::set_orientation(1.0, 0.0, 0.0, 0.0);
        set_angular_velocity({});
        reset_torque();
        clear_world_torque();
        clear_body_torque();
        clear_extra_torque();
    }

    car_effects::after_steps(*this, s);

    // The controls take effect in the next frame's steps.
    set_lock_request(0, brake > 0.1f);
    set_lock_request(3, brake > 0.1f);
    set_lock_request(1, handbrake);
    set_lock_request(2, handbrake);
    apply_throttle(false);
}

void Car::apply_throttle(bool in_step)
{
    // In a step, a car with no wheel on anything (dropped at its spawn, or
    // jumping) does not race its wheels: landing on wheels spun up to the
    // engine's limit would throw it onto its tail.
    bool airborne = in_step;
    for (int i = 0; i < kWheelCount; ++i) airborne = airborne && wheel_contact_state(i) == -1;
    const double pedal = airborne ? 0.0 : static_cast<double>(std::fabs(throttle));
    if (throttle >= 0.0f)
        drive_forward(pedal);
    else
        drive_backward(pedal);
}
