// The wheel force solver: loads, tyre forces, suspension targets, side
// push-out and suspension end stops of one car step.
#include <algorithm>
#include <cmath>

#include "Source/Physics/contact_solver.h"
#include "Source/Physics/fast_car.h"
#include "Source/Physics/rolling_solution.h"

namespace {

// Steering angles up to this are straight enough for the simpler rolling solution.
constexpr double kStraightSteering = 0.001;
// |n . up| above kSuspensionBand goes wholly to the suspension, below
// kSideBand wholly to side penetration; blended between.
constexpr double kSideBand = 0.3;
constexpr double kSuspensionBand = 0.8;
constexpr int kMaxPushOutPasses = 100;
constexpr double kEndStopRestitution = 0.1;
constexpr double kEndStopAllowance = 0.05;

void scale_sliding(std::span<WheelContact> contacts, double f, double WheelContact::*force)
{
    for (WheelContact& c : contacts)
        if (c.sliding && c.load > 0.0) c.*force *= f;
}

}  // namespace

// Friction gains: the force that cancels a slip speed within 1.5 steps.
struct CFastCar::SolverGains {
    double roll[kWheelCount] = {};
    double side[kWheelCount] = {};
    double lock[kWheelCount] = {};
    int locked_wheels = 0;
};

void CFastCar::solve_wheel_forces()
{
    SolverGains gains;
    const double k = 1.5 * step_length_;
    gains.locked_wheels =
        static_cast<int>(std::count_if(wheels_.begin(), wheels_.end(), [](const Wheel& w) { return w.locked; }));
    for (int i = 0; i < kWheelCount; ++i) {
        const Wheel& w = wheel(i);
        gains.roll[i] = w.rolling_mass / k;
        gains.side[i] = 0.5 * w.lateral_mass / k;
        if (w.locked) gains.lock[i] = 2.0 * w.longitudinal_mass / (gains.locked_wheels * k);
    }

    compute_loads();
    const bool rolling = rolling_case();
    if (rolling) apply_rolling_solution(gains);
    add_friction(gains);
    if (!rolling) torques_at_centres();
    limit_sliding(gains);
    finish_contact_forces();
    suspension_targets_and_push_out();
    resolve_end_stops();
}

bool CFastCar::upside_down() const
{
    for (const Wheel& w : wheels_)
        if (w.contact_count > 0) return dot(w.contacts[0].normal, rotation_.row[1]) <= 0.0;
    return rotation_.row[1].y < 0.0;
}

void CFastCar::compute_loads()
{
    const double dt = step_length_;
    for (Wheel& w : wheels_) {
        for (int k = 0; k < w.contact_count; ++k) {
            WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            // The spring looks ahead by the step; the damper acts only while closing.
            double load = w.spring_rate * c.depth + w.spring_rate * dt * c.normal_speed;
            if (c.normal_speed < 0.0) load -= w.damping_rate * c.normal_speed;
            c.load = load;
            c.roll_force = c.side_force = 0.0;
        }
    }
}

bool CFastCar::rolling_case() const
{
    return std::all_of(wheels_.begin(), wheels_.end(),
                       [](const Wheel& w) { return w.contact_count == 1 && !w.contacts[0].sliding; });
}

void CFastCar::apply_rolling_solution(const SolverGains& gains)
{
    const Matrix3d& r = rotation_;

    // The ground's normal: the mean contact normal, tilted by the depth
    // differences across the wheelbase and track.
    Vector3d ground;
    Vector3d centre;
    for (const Wheel& w : wheels_) {
        ground += w.contacts[0].normal;
        centre += 0.25 * w.attachment;
    }
    ground = normalized_or_zero(ground);
    for (const Wheel& w : wheels_) {
        const Vector3d e = w.attachment - centre;
        const double reach = length(e);
        if (reach != 0.0) ground += (w.contacts[0].depth / (2.0 * reach * reach)) * e;
    }
    ground = normalized_or_zero(ground);
    const Vector3d slope_gravity = gravity_ - dot(gravity_, ground) * ground;

    // A locked wheel holds its share of the slope, as far as its friction allows.
    for (Wheel& w : wheels_) {
        if (!w.locked) continue;
        const WheelContact& c = w.contacts[0];
        double hold = dot(slope_gravity, c.roll_direction) * mass_ * w.radius / gains.locked_wheels;
        const double limit = std::abs(c.friction * c.load * w.radius);
        if (limit < std::abs(hold)) hold = std::copysign(limit, hold);
        w.net_torque = hold;
    }

    // The contacts lie a radius below (or, upside down, above) the centres.
    const double side = upside_down() ? 1.0 : -1.0;
    const Wheel& front = wheel(0);
    const Wheel& back = wheel(1);
    RollingSystem system;
    system.x0 = front.attachment.x;
    system.z0 = front.attachment.z;
    system.x1 = back.attachment.x;
    system.z1 = back.attachment.z;
    system.front_radius = side * front.radius;
    system.back_radius = side * back.radius;
    system.front_spin_inertia = 1.0 / front.inverse_inertia.z;
    system.back_spin_inertia = 1.0 / back.inverse_inertia.z;
    for (int i = 0; i < kWheelCount; ++i) system.torque[static_cast<std::size_t>(i)] = wheel(i).net_torque;
    system.mass = mass_;
    system.inertia_y = TOI_body_.y;
    system.gravity_x = dot(slope_gravity, r.row[0]);
    system.gravity_z = dot(slope_gravity, r.row[2]);
    system.steer = front.steer_angle;
    const TyreForces tyres =
        std::abs(steering_) <= kStraightSteering ? solve_rolling_straight(system) : solve_rolling_min_norm(system);

    for (int i = 0; i < kWheelCount; ++i) {
        WheelContact& c = wheel(i).contacts[0];
        const auto k = static_cast<std::size_t>(i);
        const Vector3d force = tyres.x[k] * r.row[0] + tyres.z[k] * r.row[2];
        c.load += dot(force, c.normal);
        c.roll_force = dot(force, c.roll_direction);
        c.side_force = dot(force, c.side_direction);
    }
}

void CFastCar::add_friction(const SolverGains& gains)
{
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        for (int k = 0; k < w.contact_count; ++k) {
            WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            if (!(c.load > 0.0)) continue;
            if (!c.sliding) {
                // Sticking: a gain pulls the slip toward zero.
                c.roll_force -= (w.locked ? gains.lock[i] : gains.roll[i]) * c.roll_speed;
                c.side_force -= gains.side[i] * c.side_speed;
                continue;
            }
            // Sliding: kinetic friction against the slip. A contact without
            // slip (frictionless ground slides whatever its speed) gets none.
            const double slip = std::hypot(c.roll_speed, c.side_speed);
            if (slip > 0.0) {
                c.roll_force = -(c.roll_speed / slip) * c.friction * c.load;
                c.side_force = -(c.side_speed / slip) * c.friction * c.load;
            } else {
                c.roll_force = c.side_force = 0.0;
            }
        }
    }
}

void CFastCar::torques_at_centres()
{
    const Vector3d& up = rotation_.row[1];
    for (Wheel& w : wheels_) {
        if (w.net_torque == 0.0 || w.contact_count == 0) continue;
        // The sticking contact most nearly under the wheel; the first one when it sticks.
        int chosen = -1;
        double best = -1.0;
        for (int k = 0; k < w.contact_count; ++k) {
            const WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            if (c.sliding) continue;
            const double alignment = std::abs(dot(c.normal, up));
            if (chosen < 0 || alignment > best) {
                chosen = k;
                best = alignment;
            }
        }
        if (chosen < 0) continue;
        if (!w.contacts[0].sliding) chosen = 0;
        const WheelContact& c = w.contacts[static_cast<std::size_t>(chosen)];
        // A wheel that grips passes its torque to the chassis as a push at its centre.
        const double push = w.net_torque / w.radius;
        if (c.load > 0.0 && std::abs(push) < c.load) {
            w.centre_force = -push * c.roll_direction;
            w.torque_at_centre = true;
        }
    }
}

void CFastCar::limit_sliding(const SolverGains& gains)
{
    const double dt = step_length_;
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        const auto contacts = std::span(w.contacts).first(static_cast<std::size_t>(w.contact_count));
        double sum_roll = 0.0, sum_side = 0.0;
        for (const WheelContact& c : contacts) {
            if (!c.sliding || !(c.load > 0.0)) continue;
            sum_roll += c.roll_force;
            sum_side += c.side_force;
        }
        // The sliding contacts that pull most along each sum.
        const WheelContact* best_roll = nullptr;
        const WheelContact* best_side = nullptr;
        double most_roll = -1.0, most_side = -1.0;
        for (const WheelContact& c : contacts) {
            if (!c.sliding || !(c.load > 0.0)) continue;
            if (sum_roll * c.roll_force > most_roll) {
                most_roll = sum_roll * c.roll_force;
                best_roll = &c;
            }
            if (sum_side * c.side_force > most_side) {
                most_side = sum_side * c.side_force;
                best_side = &c;
            }
        }
        if (best_roll == nullptr) continue;

        // Kinetic friction must not reverse the slip within the step.
        if (sum_roll != 0.0) {
            const double v = best_roll->roll_speed;
            if (!w.locked) {
                const double push = w.net_torque / w.radius;
                if ((push + sum_roll) * v < 0.0) {
                    const double q = -v * w.rolling_mass / dt - push;
                    const double f = q / sum_roll;
                    if (v * q < 0.0 && f < 1.0) scale_sliding(contacts, f, &WheelContact::roll_force);
                }
            } else {
                const double f = -v * gains.lock[i] / sum_roll;
                if (f < 1.0) scale_sliding(contacts, f, &WheelContact::roll_force);
            }
        }
        if (sum_side != 0.0 && best_side != nullptr) {
            const double f = -best_side->side_speed * gains.side[i] / sum_side;
            if (f < 1.0) scale_sliding(contacts, f, &WheelContact::side_force);
        }
    }
}

void CFastCar::finish_contact_forces()
{
    for (Wheel& w : wheels_) {
        double slip = -1.0;
        for (int k = 0; k < w.contact_count; ++k) {
            WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            if (c.load > 0.0) {
                // Within the friction cone.
                const double friction = std::hypot(c.roll_force, c.side_force);
                const double limit = c.friction * c.load;
                if (friction > limit) {
                    c.roll_force *= limit / friction;
                    c.side_force *= limit / friction;
                }
            }
            c.force = c.load * c.normal + c.roll_force * c.roll_direction + c.side_force * c.side_direction;
            slip = std::max(slip, std::hypot(c.roll_speed, c.side_speed));
        }
        w.slip_speed = slip;
    }
}

void CFastCar::suspension_targets_and_push_out()
{
    const Vector3d& up = rotation_.row[1];
    struct SideEntry {
        const WheelContact* contact;
        double depth;
    };
    SideEntry entries[kWheelCount * kMaxWheelContacts];
    int count = 0;

    for (Wheel& w : wheels_) {
        for (int k = 0; k < w.contact_count; ++k) {
            const WheelContact& c = w.contacts[static_cast<std::size_t>(k)];
            const double alignment = dot(c.normal, up);
            const double a = std::abs(alignment);
            // How much of the depth the suspension takes; the rest presses from the side.
            double share = 1.0;
            if (a < kSideBand)
                share = 0.0;
            else if (a <= kSuspensionBand)
                share = (a - kSideBand) / (kSuspensionBand - kSideBand);
            if (share > 0.0) {
                const double travel = share * c.depth / alignment;
                if (std::abs(w.suspension_target) < std::abs(travel)) w.suspension_target = travel;
            }
            if (share < 1.0) entries[count++] = {&c, (1.0 - share) * c.depth};
        }
    }

    // Push the car out of the deepest side penetration first; a push also
    // clears what it removes from the others.
    const double threshold = 0.001 * wheel(0).radius;
    for (int pass = 0; pass < kMaxPushOutPasses; ++pass) {
        SideEntry* deepest = nullptr;
        double most = threshold;
        for (int e = 0; e < count; ++e) {
            if (entries[e].depth > most) {
                deepest = &entries[e];
                most = entries[e].depth;
            }
        }
        if (deepest == nullptr) break;
        const Vector3d& n = deepest->contact->normal;
        position_offset_ += most * n;
        for (int e = 0; e < count; ++e)
            if (&entries[e] != deepest) entries[e].depth -= dot(entries[e].contact->normal, n) * most;
        deepest->depth = 0.0;
    }
}

void CFastCar::resolve_end_stops()
{
    // A suspension target beyond a limit is held at the limit, and the chassis
    // is pushed by the excess along its up axis (down for the lower limit).
    const Vector3d& up = rotation_.row[1];
    int stopped[kWheelCount];
    double excess[kWheelCount];
    int count = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        if (w.contact_count == 0) continue;
        const double target = w.suspension_target;
        if (w.upper_limit != 0.0 && target > w.upper_limit) {
            excess[count] = target - w.upper_limit;
            w.suspension_target = w.upper_limit;
        } else if (w.lower_limit != 0.0 && target < w.lower_limit) {
            excess[count] = target - w.lower_limit;
            w.suspension_target = w.lower_limit;
        } else {
            continue;
        }
        stopped[count++] = i;
    }
    if (count == 0) return;

    SolverContact stops[kWheelCount];
    for (int k = 0; k < count; ++k) {
        SolverContact& s = stops[k];
        s.body_a = this;
        s.body_b = nullptr;
        s.friction = 0.0;
        s.restitution = kEndStopRestitution;
        s.point = wheel(stopped[k]).contacts[0].point;
        s.depth = std::abs(excess[k]);
        s.normal = excess[k] > 0.0 ? up : -up;
    }
    const Wheel& w0 = wheel(0);
    const double allowance = std::max(kEndStopAllowance * w0.lower_limit, kEndStopAllowance * w0.upper_limit);
    solve_contacts(stops, count, ContactMode::projection, 0.0, 0.0, allowance / step_length_, allowance);
    // The solver moved the chassis through its setters; bring its matrices up
    // to date for the integration that follows.
    CRigidBody::refresh();
}
