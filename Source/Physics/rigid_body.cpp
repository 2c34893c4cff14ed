#include "Source/Physics/rigid_body.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Source/Physics/inertia_check.h"
#include "engine/core/exceptions.h"

namespace {

// The mean rate of an exponential decay with time constant tau over a step of
// dt: (1 - e^(-dt/tau)) / dt, with expm1 keeping it exact for dt << tau.
double decay_rate(double dt, double tau) { return -std::expm1(-dt / tau) / dt; }

Quaterniond normalized_orientation(const Quaterniond& q)
{
    const double n2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (n2 == 0.0) return {};
    const double s = 1.0 / std::sqrt(n2);
    return {q.w * s, q.x * s, q.y * s, q.z * s};
}

// Inverse of a symmetric 3x3 matrix through its adjugate.
Matrix3d symmetric_inverse(const Matrix3d& m)
{
    const double a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 1), e = m(1, 2), f = m(2, 2);
    const double a00 = d * f - e * e;
    const double a01 = c * e - b * f;
    const double a02 = b * e - c * d;
    const double a11 = a * f - c * c;
    const double a12 = b * c - a * e;
    const double a22 = a * d - b * b;
    const double inv_det = 1.0 / (a * a00 + b * a01 + c * a02);
    return {{{a00 * inv_det, a01 * inv_det, a02 * inv_det},
             {a01 * inv_det, a11 * inv_det, a12 * inv_det},
             {a02 * inv_det, a12 * inv_det, a22 * inv_det}}};
}

}  // namespace

CRigidBody::CRigidBody() { set_state(std::span<const double>(std::array<double, kStateSize>{})); }

void CRigidBody::report_error(std::string_view) {}
void CRigidBody::report_warning(std::string_view) {}

bool CRigidBody::accept(const Vector3d& v, std::string_view refusal)
{
    if (is_finite(v)) return true;
    report_error(refusal);
    return false;
}

bool CRigidBody::accumulate(Vector3d& sum, const Vector3d& v, std::string_view refusal)
{
    if (!accept(v, refusal)) return false;
    const Vector3d result = sum + v;
    if (!accept(result, refusal)) return false;
    sum = result;
    return true;
}

CRigidBody::Motion CRigidBody::motion() const
{
    return {position_, orientation_, velocity_, angular_velocity_, acceleration_, angular_acceleration_};
}

void CRigidBody::restore(const Motion& saved)
{
    position_ = saved.position;
    orientation_ = saved.orientation;
    velocity_ = saved.velocity;
    angular_velocity_ = saved.angular_velocity;
    acceleration_ = saved.acceleration;
    angular_acceleration_ = saved.angular_acceleration;
    refresh();
}

bool CRigidBody::motion_is_finite() const
{
    return is_finite(position_) && is_finite(orientation_) && is_finite(velocity_) && is_finite(angular_velocity_) &&
           is_finite(acceleration_) && is_finite(angular_acceleration_);
}

bool CRigidBody::keep_finite(const Motion& saved, std::string_view refusal)
{
    if (motion_is_finite()) return true;
    // The inputs that overflowed are dropped with the step: kept, they would
    // refuse every later step as well.
    restore(saved);
    reset_force();
    reset_torque();
    clear_extra_force();
    clear_extra_torque();
    report_error(refusal);
    return false;
}

// ---- mass properties ----

bool CRigidBody::set_mass_properties(const Vector3d& gravity, const Vector3d& toi_body, double mass)
{
    if (!is_finite(toi_body)) {
        report_error("TOI_body must be finite.");
        return false;
    }
    if (toi_body.x < 0.0 || toi_body.y < 0.0 || toi_body.z < 0.0) {
        report_error("TOI_body cannot be negative.");
        return false;
    }
    if (violates_triangle_rule(toi_body)) {
        report_error(
            "TOI_body does not follow the triangle rule: TOI_body[0]+TOI_body[1]>TOI_body[2] (and cyclically)");
        return false;
    }
    // A zero moment would give an infinite angular acceleration.
    if (toi_body.x == 0.0 || toi_body.y == 0.0 || toi_body.z == 0.0) {
        report_error("TOI_body cannot be zero.");
        return false;
    }
    if (!(mass > 0.0) || !std::isfinite(mass)) {
        report_error("mass must be positive and finite.");
        return false;
    }
    if (!accept(gravity, "gravity must be finite.")) return false;

    gravity_ = gravity;
    TOI_body_ = toi_body;
    mass_ = mass;
    refresh();
    return true;
}

bool CRigidBody::set_gravity(const Vector3d& gravity)
{
    if (!accept(gravity, "gravity must be finite.")) return false;
    gravity_ = gravity;
    return true;
}

bool CRigidBody::set_damping(double tau_lin, double tau_ang)
{
    if (!std::isfinite(tau_lin) || !std::isfinite(tau_ang)) {
        report_error("CRigidBody::set_damping - damping time constants must be finite.");
        return false;
    }
    tau_lin_ = tau_lin;
    tau_ang_ = tau_ang;
    return true;
}

// ---- derived matrices ----

void CRigidBody::update_matrices()
{
    const Matrix3d& r = rotation_ = rotation_matrix(orientation_);
    const double t0 = TOI_body_.x, t1 = TOI_body_.y, t2 = TOI_body_.z;
    Matrix3d& in = inertia_;
    for (int j = 0; j < 3; ++j) in(j, j) = r(0, j) * t0 * r(0, j) + r(1, j) * t1 * r(1, j) + r(2, j) * t2 * r(2, j);
    // Off the diagonal the orthogonality of the columns removes the third row.
    const auto off_diagonal = [&](int j, int k) {
        return -((t2 - t0) * r(0, j) * r(0, k) + (t2 - t1) * r(1, j) * r(1, k));
    };
    in(0, 1) = in(1, 0) = off_diagonal(0, 1);
    in(0, 2) = in(2, 0) = off_diagonal(0, 2);
    in(1, 2) = in(2, 1) = off_diagonal(1, 2);
    inverse_inertia_ = symmetric_inverse(in);
}

void CRigidBody::refresh()
{
    update_matrices();
    dirty_ = false;
}

// ---- pose and velocities ----

void CRigidBody::set_position(const Vector3d& position)
{
    if (!accept(position, "CRigidBody::set_position - non-finite value refused")) return;
    position_ = position;
    dirty_ = true;
}

void CRigidBody::set_orientation(const Quaterniond& q)
{
    if (!is_finite(q)) {
        report_error("CRigidBody::set_orientation - non-finite value refused");
        return;
    }
    orientation_ = normalized_orientation(q);
    dirty_ = true;
}

void CRigidBody::set_orientation_matrix(const Matrix3d& m)
{
    if (!is_finite(m)) {
        report_error("CRigidBody::set_orientation_matrix - non-finite value refused");
        return;
    }
    set_orientation(matrix_to_quaternion(m));
}

void CRigidBody::set_velocity(const Vector3d& v)
{
    if (!accept(v, "CRigidBody::set_velocity - non-finite value refused")) return;
    velocity_ = v;
    dirty_ = true;
}

void CRigidBody::set_angular_velocity(const Vector3d& w)
{
    if (!accept(w, "CRigidBody::set_angular_velocity - non-finite value refused")) return;
    angular_velocity_ = w;
    dirty_ = true;
}

void CRigidBody::get_state(std::span<double> record) const
{
    QRN_ASSERT(record.size() >= kStateSize);
    const double values[kStateSize] = {orientation_.w,      orientation_.x,      orientation_.y, orientation_.z,
                                       position_.x,         position_.y,         position_.z,    angular_velocity_.x,
                                       angular_velocity_.y, angular_velocity_.z, velocity_.x,    velocity_.y,
                                       velocity_.z};
    std::copy(std::begin(values), std::end(values), record.begin());
}

bool CRigidBody::set_state(std::span<const double> record)
{
    if (record.size() < kStateSize) {
        report_error("CRigidBody::set_state - state record too short");
        return false;
    }
    for (std::size_t i = 0; i < kStateSize; ++i) {
        if (!std::isfinite(record[i])) {
            report_error("CRigidBody::set_state - non-finite value refused");
            return false;
        }
    }
    const double* r = record.data();
    orientation_ = normalized_orientation({r[0], r[1], r[2], r[3]});
    position_ = {r[4], r[5], r[6]};
    angular_velocity_ = {r[7], r[8], r[9]};
    velocity_ = {r[10], r[11], r[12]};
    dirty_ = true;
    return true;
}

Matrix4d CRigidBody::get_matrix() const
{
    Matrix4d m;
    for (int i = 0; i < 3; ++i) m.set_row(i, rotation_.row[i], 0.0);
    m.set_row(3, get_position(), 1.0);
    return m;
}

Vector3d CRigidBody::get_position() const { return position_; }

// ---- forces, torques and impulses ----

namespace {

// Adds a force and its torque to two accumulators, both or neither: false when
// an input or a sum is not finite.
bool add_pair(Vector3d& force, Vector3d& torque, const Vector3d& f, const Vector3d& lever)
{
    const Vector3d new_force = force + f;
    const Vector3d new_torque = torque + cross(lever, f);
    if (!is_finite(f) || !is_finite(lever) || !is_finite(new_force) || !is_finite(new_torque)) return false;
    force = new_force;
    torque = new_torque;
    return true;
}

}  // namespace

void CRigidBody::add_force(const Vector3d& f) { accumulate(force_, f, "CRigidBody::add_force - non-finite value refused"); }

void CRigidBody::add_force_at(const Vector3d& f, const Vector3d& point)
{
    if (!is_finite(point) || !add_pair(force_, torque_, f, point - position_))
        report_error("CRigidBody::add_force_at - non-finite value refused");
}

void CRigidBody::add_body_force_at(const Vector3d& body_force, const Vector3d& body_point)
{
    const Vector3d torque = cross(body_point, body_force) * rotation_;
    const Vector3d new_force = force_ + body_force * rotation_;
    const Vector3d new_torque = torque_ + torque;
    if (!is_finite(body_force) || !is_finite(body_point) || !is_finite(new_force) || !is_finite(new_torque)) {
        report_error("CRigidBody::add_body_force_at - non-finite value refused");
        return;
    }
    force_ = new_force;
    torque_ = new_torque;
}

void CRigidBody::add_torque(const Vector3d& t)
{
    accumulate(torque_, t, "CRigidBody::add_torque - non-finite value refused");
}

void CRigidBody::add_extra_force_at(const Vector3d& impulse, const Vector3d& point)
{
    if (!is_finite(point) || !add_pair(extra_force_, extra_torque_, impulse, point - position_))
        report_error("CRigidBody::add_extra_force_at - non-finite value refused");
}

void CRigidBody::add_extra_torque(const Vector3d& angular_impulse)
{
    accumulate(extra_torque_, angular_impulse, "CRigidBody::add_extra_torque - non-finite value refused");
}

void CRigidBody::reset_force()
{
    force_ = constant_world_force_;
    if (body_force_enabled_) force_ += constant_body_force_ * rotation_;
}

void CRigidBody::reset_torque()
{
    torque_ = constant_world_torque_;
    if (body_torque_enabled_) torque_ += constant_body_torque_ * rotation_;
}

void CRigidBody::clear_body_force()
{
    constant_body_force_ = {};
    body_force_enabled_ = false;
}

void CRigidBody::clear_body_torque()
{
    constant_body_torque_ = {};
    body_torque_enabled_ = false;
}

void CRigidBody::apply_impulses()
{
    const Motion saved = motion();
    apply_impulses_unchecked();
    keep_finite(saved, "CRigidBody::apply_impulses - the result is not finite; the body is unchanged");
}

void CRigidBody::apply_impulses_unchecked()
{
    // The angular impulse goes through the body frame, where the inertia is diagonal.
    const Vector3d body = rotation_ * extra_torque_;
    const Vector3d scaled{body.x / TOI_body_.x, body.y / TOI_body_.y, body.z / TOI_body_.z};
    angular_velocity_ += scaled * rotation_;
    velocity_ += extra_force_ / mass_;
    extra_force_ = {};
    extra_torque_ = {};
}

// ---- integration ----

namespace {
constexpr std::string_view kStepRefusal = "CRigidBody::step - the result is not finite; the body is unchanged";
}  // namespace

Vector3d CRigidBody::angular_acceleration() const
{
    return get_inverse_inertia() * (torque_ - cross(angular_velocity_, inertia_ * angular_velocity_));
}

void CRigidBody::accelerations(double dt)
{
    angular_acceleration_ = angular_acceleration();
    if (tau_ang_ > 0.0) angular_acceleration_ -= decay_rate(dt, tau_ang_) * angular_velocity_;

    // With damping the velocity relaxes exactly toward the terminal velocity
    // tau_lin * (F/m + g) of a linear drag: v + dt a = v_inf + (v - v_inf) e^(-dt/tau).
    const Vector3d undamped = force_ / mass_ + gravity_;
    if (tau_lin_ > 0.0)
        acceleration_ = -decay_rate(dt, tau_lin_) * (velocity_ - tau_lin_ * undamped);
    else
        acceleration_ = undamped;
}

bool CRigidBody::can_step(double dt)
{
    if (!(dt >= 0.0) || !std::isfinite(dt)) {
        report_error("CRigidBody::step - dt must be finite and not negative");
        return false;
    }
    if (!(mass_ > 0.0)) {
        report_error("CRigidBody::step - the body has no mass properties");
        return false;
    }
    return true;
}

void CRigidBody::step(double dt, bool keep_impulses)
{
    if (!can_step(dt)) return;
    if (dirty_) refresh();
    const Motion saved = motion();
    integrate(dt, keep_impulses);
    keep_finite(saved, kStepRefusal);
}

void CRigidBody::step_rk4(double dt, bool keep_impulses)
{
    if (!can_step(dt)) return;
    if (dirty_) refresh();
    const Motion saved = motion();
    integrate_rk4(dt, keep_impulses);
    keep_finite(saved, kStepRefusal);
}

void CRigidBody::integrate(double dt, bool keep_impulses)
{
    if (!keep_impulses) apply_impulses_unchecked();
    if (dt != 0.0) {
        accelerations(dt);
        angular_velocity_ += dt * angular_acceleration_;
        velocity_ += dt * acceleration_;
        position_ += dt * velocity_;
        // Not renormalised: the turn is a unit quaternion.
        orientation_ = quaternion_multiply(rotation_quaternion(angular_velocity_, dt), orientation_);
        reset_force();
        reset_torque();
    }
    refresh();
}

void CRigidBody::integrate_rk4(double dt, bool keep_impulses)
{
    if (!keep_impulses) apply_impulses_unchecked();
    if (dt == 0.0) {
        refresh();
        return;
    }

    const Vector3d x0 = position_, v0 = velocity_, w0 = angular_velocity_;
    const Quaterniond q0 = orientation_;
    Vector3d kv[4], kw[4];

    // Evaluates the accelerations at the current state into stage k.
    const auto evaluate = [&](int k) {
        accelerations(dt);
        kv[k] = dt * acceleration_;
        kw[k] = dt * angular_acceleration_;
    };
    // Moves to a trial state: position x0 + vp * h, orientation turned by wp over h.
    const auto set_stage = [&](const Vector3d& vp, const Vector3d& wp, double h, const Vector3d& v, const Vector3d& w) {
        position_ = x0 + vp * h;
        orientation_ = quaternion_multiply(rotation_quaternion(wp, h), q0);
        velocity_ = v;
        angular_velocity_ = w;
        refresh();
    };

    evaluate(0);
    set_stage(v0, w0, 0.5 * dt, v0 + 0.5 * kv[0], w0 + 0.5 * kw[0]);
    evaluate(1);
    set_stage(v0 + 0.5 * kv[0], w0 + 0.5 * kw[0], 0.5 * dt, v0 + 0.5 * kv[1], w0 + 0.5 * kw[1]);
    evaluate(2);
    set_stage(v0 + 0.5 * kv[1], w0 + 0.5 * kw[1], dt, v0 + kv[2], w0 + kw[2]);
    evaluate(3);

    position_ = x0 + dt * (v0 + (kv[0] + kv[1] + kv[2]) / 6.0);
    orientation_ = quaternion_multiply(rotation_quaternion(w0 + (kw[0] + kw[1] + kw[2]) / 6.0, dt), q0);
    velocity_ = v0 + (kv[0] + 2.0 * kv[1] + 2.0 * kv[2] + kv[3]) / 6.0;
    angular_velocity_ = w0 + (kw[0] + 2.0 * kw[1] + 2.0 * kw[2] + kw[3]) / 6.0;
    refresh();
    reset_force();
    reset_torque();
}
