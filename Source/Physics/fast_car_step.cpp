// The car's time step: hook, contact preparation, brakes and locks, the
// chassis integration, suspension and wheel spins.
#include <algorithm>
#include <cmath>

#include "Source/Physics/fast_car.h"

namespace {

// Up while the per-step hook runs, down again however the hook ends.
class HookScope {
public:
    explicit HookScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~HookScope() { flag_ = false; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

void CFastCar::substep_hook()
{
    if (substep_callback_) substep_callback_(*this);
}

void CFastCar::call_substep_hook()
{
    HookScope scope(in_hook_);
    substep_hook();
}

void CFastCar::add_wheel_axis_torque(const Vector3d& torque, int i)
{
    const Wheel& w = wheel(i);
    const double about_axle = dot(torque, w.axle);
    add_wheel_torque(about_axle, i);
    add_torque(torque - about_axle * w.axle);
}

void CFastCar::add_wheel_centre_force(const Vector3d& force, int i) { add_force_at(force, wheel(i).centre); }

void CFastCar::simulate(double dt)
{
    if (!(dt >= 0.0) || !std::isfinite(dt)) {
        report_error("CFastCar::simulate - dt must be finite and not negative");
        return;
    }
    if (!(mass_ > 0.0)) {
        report_error("CFastCar::simulate - the car has no parameters");
        return;
    }
    // Copied whole (no allocation): a failed step puts all of it back.
    const StepRecord saved{motion(), wheels_, position_offset_, {axle_roll_[0], axle_roll_[1]}};
    simulate_unchecked(dt);
    if (!step_is_finite()) undo_step(saved);
}

bool CFastCar::step_is_finite() const
{
    if (!motion_is_finite() || !is_finite(position_offset_) || !std::isfinite(axle_roll_[0]) ||
        !std::isfinite(axle_roll_[1]) || !is_finite(force_) || !is_finite(torque_))
        return false;
    return std::all_of(wheels_.begin(), wheels_.end(), [](const Wheel& w) {
        return std::isfinite(w.spin) && std::isfinite(w.spin_angle) && std::isfinite(w.spin_acceleration) &&
               std::isfinite(w.suspension_state) && std::isfinite(w.suspension_offset) &&
               std::isfinite(w.axle_mean_offset) && std::isfinite(w.torque) && std::isfinite(w.net_torque);
    });
}

void CFastCar::undo_step(const StepRecord& saved)
{
    wheels_ = saved.wheels;
    position_offset_ = saved.position_offset;
    axle_roll_[0] = saved.axle_roll[0];
    axle_roll_[1] = saved.axle_roll[1];
    // The step's inputs go with it, as after a step that succeeded.
    for (int i = 0; i < kWheelCount; ++i) {
        clear_wheel_impulse(i);
        reset_wheel_torque(i);
    }
    restore(saved.body);
    refresh();
    reset_force();
    reset_torque();
    clear_extra_force();
    clear_extra_torque();
    for (int i = 0; i < kWheelCount; ++i) wheel(i).frame = compute_wheel_frame(i);
    report_error("CFastCar::simulate - the result is not finite; the car is unchanged");
}

void CFastCar::simulate_unchecked(double dt)
{
    const bool moving = dt != 0.0;
    begin_step(dt);
    if (moving) hand_locked_spin_to_chassis();
    for (Wheel& w : wheels_) w.spin += w.impulse * w.inverse_inertia.z;
    apply_impulses_unchecked();
    if (moving) advance(dt);
    end_step(moving);
}

void CFastCar::begin_step(double dt)
{
    step_length_ = dt;
    for (Wheel& w : wheels_) {
        w.locked = w.lock_request;
        w.torque_at_centre = false;
    }
    if (dt != 0.0) {
        position_offset_ = {};
        for (Wheel& w : wheels_) w.suspension_offset = w.axle_mean_offset = 0.0;
        axle_roll_[0] = axle_roll_[1] = 0.0;
    }
    if (dirty_) refresh();
}

void CFastCar::hand_locked_spin_to_chassis()
{
    for (Wheel& w : wheels_) {
        if (!w.lock_request || w.spin == 0.0) continue;
        add_extra_torque((w.spin / w.inverse_inertia.z) * w.axle);
        w.spin = 0.0;
    }
}

void CFastCar::advance(double dt)
{
    // The hook gives this step's contacts from nothing.
    for (Wheel& w : wheels_) {
        w.suspension_target = 0.0;
        w.contact_count = 0;
    }
    call_substep_hook();
    prepare_wheel_contacts();
    // The spinning wheels resist being turned with the chassis.
    for (const Wheel& w : wheels_) add_torque(-(w.spin / w.inverse_inertia.z) * cross(angular_velocity_, w.axle));

    const bool airborne =
        std::all_of(wheels_.begin(), wheels_.end(), [](const Wheel& w) { return w.contact_count == 0; });
    if (airborne) {
        airborne_step(dt);
    } else {
        resolve_wheel_contacts();
        integrate(dt, false);
    }
    update_rigid_axles();
    integrate_spins(dt);
}

void CFastCar::end_step(bool moving)
{
    for (Wheel& w : wheels_) w.impulse = 0.0;
    if (moving)
        for (int i = 0; i < kWheelCount; ++i) reset_wheel_torque(i);
    for (Wheel& w : wheels_) w.locked = w.lock_request;
    refresh();
    for (int i = 0; i < kWheelCount; ++i) wheel(i).frame = compute_wheel_frame(i);
}

void CFastCar::airborne_step(double dt)
{
    integrate_rk4(dt, true);

    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        const double inertia = 1.0 / w.inverse_inertia.z;
        double net = w.torque - w.drive_torque;
        // A brake opposes the spin but never reverses it: at most the torque
        // that stops the wheel within this step.
        const double brake = w.spin > 0.0 ? -w.brake_torque : w.brake_torque;
        const double stop = -inertia * w.spin / dt;
        net += std::abs(brake) <= std::abs(stop) ? brake : stop;
        add_wheel_torque(net, i);
        // The reaction turns the chassis from the next step on: it has moved already.
        add_torque(-net * w.axle);
    }

    for (Wheel& w : wheels_) {
        if (suspension_mode_ == 1 || suspension_mode_ == 2) {
            // The suspension extends with the wheel's own spring frequency.
            w.suspension_state *= std::exp(-std::sqrt(w.spring_rate / w.mass) * dt);
            w.suspension_offset = w.suspension_state;
        } else {
            w.suspension_offset = 0.0;
        }
    }
}

void CFastCar::resolve_wheel_contacts()
{
    brake_torques();
    solve_wheel_forces();
    update_suspension();
    apply_wheel_forces();
}

void CFastCar::brake_torques()
{
    const double dt = step_length_;
    // Wheels whose first contact sticks share the holding torque. A wheel
    // without contacts keeps its last contact's flag.
    const auto sticking = static_cast<double>(
        std::count_if(wheels_.begin(), wheels_.end(), [](const Wheel& w) { return !w.contacts[0].sliding; }));
    const double g = length(gravity_);

    for (Wheel& w : wheels_) {
        const double free = w.torque - w.drive_torque;
        double net = free;
        const WheelContact& first = w.contacts[0];
        if (w.brake_torque > 0.0 && w.spin != 0.0) {
            const double brake = w.spin > 0.0 ? -w.brake_torque : w.brake_torque;
            const double inertia = 1.0 / w.inverse_inertia.z;
            if (!first.sliding) {
                // At most what stops the rim within the step against the slope.
                const double limit = -(w.spin * w.radius / dt - dot(gravity_, first.roll_direction)) * chassis_mass_ *
                                     w.radius / sticking;
                net = free + (std::abs(brake) <= std::abs(limit) ? brake : limit);
            } else {
                const double applied = brake + w.drive_torque;
                if (std::abs(applied) > g * mass_ * w.radius * w.friction && applied * w.spin < 0.0) {
                    // Brake and drive overcome the friction: the wheel locks for the rest of the step.
                    w.locked = true;
                } else {
                    double catch_up = slip_threshold_ * inertia / (dt * w.radius);
                    if (w.spin > 0.0) catch_up = -catch_up;
                    net = free +
                          (std::abs(catch_up) <= w.brake_torque ? catch_up : std::copysign(w.brake_torque, catch_up));
                }
            }
        }
        w.net_torque = net;
    }
}

void CFastCar::update_suspension()
{
    const double dt = step_length_;
    const Vector3d& up = rotation_.row[1];
    for (Wheel& w : wheels_) {
        const double target = w.suspension_target;
        double x = w.suspension_state;
        const double relaxed = target + (x - target) * std::exp(-std::sqrt(w.spring_rate / w.mass) * dt);
        if (suspension_mode_ == 2) {
            x = relaxed;
        } else if (suspension_mode_ == 1) {
            // Follows a compression at once, extends with the wheel's spring frequency.
            if (w.contact_count > 0) {
                const double c = dot(w.contacts[0].normal, up);
                const bool follow = c > 0.0 ? target >= x : target <= x;
                x = follow ? target : relaxed;
            } else {
                x = relaxed;
            }
        } else {
            x = target;
        }
        w.suspension_state = x;
        w.suspension_offset = x;
    }
}

void CFastCar::apply_wheel_forces()
{
    const Vector3d& forward = rotation_.row[0];
    const Vector3d& up = rotation_.row[1];
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        if (!w.torque_at_centre) {
            add_wheel_torque(w.net_torque, i);
            add_torque(-w.net_torque * w.axle);
        } else {
            add_wheel_centre_force(w.centre_force, i);
        }
        const bool rigid_axle = axle_type_of(i) == 1;
        for (int k = 0; k < w.contact_count; ++k) {
            const WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            if (!(c.load > 0.0)) continue;
            if (!w.locked) {
                add_force_at(c.force, w.centre + w.suspension_offset * up);
                add_wheel_axis_torque(cross(c.point - w.centre, c.force), i);
            } else {
                add_force_at(c.force, c.point + w.suspension_offset * up);
            }
            if (rigid_axle) {
                // A rigid axle passes the roll part of the force at axle height.
                const Vector3d lever = cross(w.radius * up, c.force);
                add_torque(dot(lever, forward) * forward);
            }
        }
    }
}

void CFastCar::update_rigid_axles()
{
    axle_roll_[0] = axle_roll_[1] = 0.0;
    const auto rigid = [this](int axle, int a, int b) {
        Wheel& wa = wheel(a);
        Wheel& wb = wheel(b);
        axle_roll_[axle] = std::atan2(0.5 * (wa.suspension_offset - wb.suspension_offset), wa.attachment.z);
        wa.axle_mean_offset = wb.axle_mean_offset = 0.5 * (wa.suspension_offset + wb.suspension_offset);
    };
    if (front_axle_type_ == 1) rigid(0, 0, 3);
    if (rear_axle_type_ == 1) rigid(1, 1, 2);
}

void CFastCar::integrate_spins(double dt)
{
    for (Wheel& w : wheels_) {
        w.spin_acceleration = w.torque * w.inverse_inertia.z;
        const double before = w.spin;
        if (w.lock_request)
            w.spin = 0.0;
        else
            w.spin += dt * w.spin_acceleration;
        // A brake stops a wheel; it never drives it the other way.
        if (w.brake_torque > 0.0 && before * w.spin < 0.0) w.spin = 0.0;
    }
    integrate_spin_angles(dt);
}

void CFastCar::integrate_spin_angles(double dt)
{
    for (Wheel& w : wheels_) w.spin_angle = wrap_angle(w.spin_angle + dt * w.spin);
}

// ---- contact preparation ----

void CFastCar::merge_contacts(Wheel& w)
{
    const auto contacts = std::span(w.contacts).first(static_cast<std::size_t>(w.contact_count));
    // Depth-weighted mean point and normal; equal weights when no depth is positive.
    double total = 0.0;
    for (const WheelContact& c : contacts) total += c.depth;
    const bool weighted = total > 0.0;
    if (!weighted) total = static_cast<double>(contacts.size());
    Vector3d offset, normal;
    for (const WheelContact& c : contacts) {
        const double weight = weighted ? c.depth : 1.0;
        offset += (weight / total) * (c.point - w.centre);
        normal += weight * c.normal;
    }
    normal = normalized_or_zero(normal);

    // The point moves onto the rim, in the wheel's plane.
    offset -= dot(offset, w.axle) * w.axle;
    const double reach = length(offset);
    if (reach != 0.0) {
        offset *= w.radius / reach;
    } else {
        // The contacts balance around the centre: take the rim point the normal points away from.
        offset = -w.radius * normalized_or_zero(normal - dot(normal, w.axle) * w.axle);
    }
    // The normal loses its part along the rolling direction at that point.
    const Vector3d rolling = normalized_or_zero(cross(w.axle, offset));
    const Vector3d merged = normalized_or_zero(normal - dot(normal, rolling) * rolling);
    double depth = 0.0;
    for (const WheelContact& c : contacts) depth = std::max(depth, c.depth * dot(merged, c.normal));

    WheelContact& first = w.contacts[0];
    first.point = w.centre + offset;
    first.normal = merged;
    first.depth = depth;
    w.contact_count = 1;
}

void CFastCar::prepare_wheel_contacts()
{
    for (Wheel& w : wheels_) {
        if (w.contact_count >= 2) merge_contacts(w);
        for (int k = 0; k < w.contact_count; ++k) {
            WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            c.roll_direction = normalized_or_zero(cross(c.normal, w.axle));
            c.side_direction = cross(c.roll_direction, c.normal);
            // A locked wheel does not turn: its rim moves with its centre.
            c.velocity = w.centre_velocity;
            if (!w.lock_request) c.velocity += cross(w.angular_velocity, c.point - w.centre);
            c.normal_speed = dot(c.velocity, c.normal);
            c.roll_speed = dot(c.velocity, c.roll_direction);
            c.side_speed = dot(c.velocity, c.side_direction);
            const double slip = std::hypot(c.roll_speed, c.side_speed);
            c.sliding = !(slip <= slip_threshold_ && w.friction != 0.0);
            c.friction = c.sliding ? w.friction / sliding_ratio_ : w.friction;
        }
    }
}
