#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "Source/Physics/vector3d.h"

// A rigid body in double precision: a mass with a diagonal body-frame inertia
// (`TOI_body`, the principal moments about the body's x, y and z axes), moved
// by accumulated forces, torques and impulses under gravity and exponential
// velocity damping. Vectors are world-frame unless a name says "body".
//
// Derived matrices (the rotation R, the world inertia and its inverse) are
// lazy: every setter of pose, velocity or mass properties only marks them
// stale, and the next refresh, step or set_mass_properties recomputes them.
//
// The body never throws. Faulty input is refused through report_error and a
// false result or an unchanged body:
//  - set_mass_properties refuses non-finite values, a mass that is not
//    positive, negative or zero moments and moments against the triangle rule;
//  - every setter and force/impulse operation refuses a non-finite value, and
//    a force, torque or impulse whose sum with the accumulator would overflow
//    (the in-place references of velocity() and angular_velocity() are the one
//    way around this check);
//  - step and step_rk4 refuse a body without mass properties and a dt that is
//    negative or not finite;
//  - a step (or apply_impulses) whose result would not be finite leaves the
//    pose and velocities as they were, drops the accumulated forces, torques
//    and impulses it would have consumed and reports it.
// So no operation integrates a NaN or an infinity into the body's state.
class CRigidBody {
public:
    // The state record: orientation (w, x, y, z), position, angular velocity,
    // linear velocity.
    static constexpr std::size_t kStateSize = 13;

    CRigidBody();
    virtual ~CRigidBody() = default;
    CRigidBody(const CRigidBody&) = delete;
    CRigidBody& operator=(const CRigidBody&) = delete;

    // One semi-implicit Euler step of dt seconds. Applies the pending impulses
    // first unless keep_impulses; with dt exactly 0 nothing else happens (the
    // force and torque accumulators stay). Consumes the force and torque
    // accumulators, then refreshes.
    virtual void step(double dt, bool keep_impulses);

    // Sinks for the body's error and warning texts; these do nothing.
    virtual void report_error(std::string_view text);
    virtual void report_warning(std::string_view text);

    // Copies the state record out; record must hold at least kStateSize values
    // (a derived class may need more: CFastCar::kStateSize).
    virtual void get_state(std::span<double> record) const;
    // Takes the state record (orientation normalised as set_orientation does).
    // Refuses, with false, a record that is too short or holds a non-finite value.
    virtual bool set_state(std::span<const double> record);

    // The pose: rows 0 to 2 are R as it stands (refresh first after setting
    // the pose), row 3 get_position().
    virtual Matrix4d get_matrix() const;
    // The reported position; for a plain body the centre of mass.
    virtual Vector3d get_position() const;

    // Fourth-order Runge-Kutta step with the force and torque accumulators held
    // through all four stages; otherwise as step, except that a zero dt only
    // refreshes after the impulses.
    void step_rk4(double dt, bool keep_impulses);

    // Installs gravity (an acceleration), the principal moments and the mass,
    // then refreshes. False (with the reason passed to report_error) and nothing
    // stored when a value is not finite, a moment is negative or zero, the
    // moments break the triangle rule (equality passes) or the mass is not positive.
    bool set_mass_properties(const Vector3d& gravity, const Vector3d& toi_body, double mass);

    double mass() const { return mass_; }
    const Vector3d& TOI_body() const { return TOI_body_; }
    const Vector3d& gravity() const { return gravity_; }
    // Gravity alone; refused (false) when not finite.
    bool set_gravity(const Vector3d& gravity);
    // The inverse world inertia as of the last refresh.
    const Matrix3d& get_inverse_inertia() const { return inverse_inertia_; }
    const Matrix3d& inertia() const { return inertia_; }
    // The rotation (rows = body axes) as of the last refresh.
    const Matrix3d& rotation() const { return rotation_; }
    bool is_dirty() const { return dirty_; }

    // Velocity damping time constants in seconds; 0 or below switches that
    // damping off. Refused (false) when not finite.
    double tau_lin() const { return tau_lin_; }
    double tau_ang() const { return tau_ang_; }
    bool set_damping(double tau_lin, double tau_ang);

    // Pose and velocities. Every setter marks the derived matrices stale.
    void set_position(const Vector3d& position);
    void set_position_xyz(double x, double y, double z) { set_position({x, y, z}); }
    // The centre of mass itself, whatever get_position reports.
    const Vector3d& position() const { return position_; }
    // Stores q normalised; all four exactly 0 give the identity (1, 0, 0, 0).
    void set_orientation(const Quaterniond& q);
    void set_orientation(double w, double x, double y, double z) { set_orientation(Quaterniond{w, x, y, z}); }
    void set_orientation_matrix(const Matrix3d& m);
    const Quaterniond& get_orientation() const { return orientation_; }
    void set_velocity(const Vector3d& v);
    void set_velocity_xyz(double x, double y, double z) { set_velocity({x, y, z}); }
    const Vector3d& get_velocity() const { return velocity_; }
    // The stored velocity, for reading and writing in place.
    Vector3d& velocity() { return velocity_; }
    void set_angular_velocity(const Vector3d& w);
    void set_angular_velocity_xyz(double x, double y, double z) { set_angular_velocity({x, y, z}); }
    const Vector3d& get_angular_velocity() const { return angular_velocity_; }
    Vector3d& angular_velocity() { return angular_velocity_; }

    // Forces and torques act during the coming step; impulses ("extra" force
    // and torque) change the velocities whole at the next step.
    void add_force(const Vector3d& f);
    void add_force_at(const Vector3d& f, const Vector3d& point);
    // A body-frame force at a body-frame point.
    void add_body_force_at(const Vector3d& body_force, const Vector3d& body_point);
    void add_torque(const Vector3d& t);
    void add_extra_force_at(const Vector3d& impulse, const Vector3d& point);
    void add_extra_torque(const Vector3d& angular_impulse);
    const Vector3d& force() const { return force_; }
    const Vector3d& torque() const { return torque_; }
    const Vector3d& extra_force() const { return extra_force_; }
    const Vector3d& extra_torque() const { return extra_torque_; }

    // The accumulators restart from the constant world force (torque), plus the
    // constant body-frame one while that is enabled.
    void reset_force();
    void reset_torque();
    void clear_world_force() { constant_world_force_ = {}; }
    void clear_world_torque() { constant_world_torque_ = {}; }
    void clear_body_force();
    void clear_body_torque();
    void clear_extra_force() { extra_force_ = {}; }
    void clear_extra_torque() { extra_torque_ = {}; }

    // Applies and clears the impulse accumulators.
    void apply_impulses();
    // Recomputes R, the world inertia and its inverse, and clears the stale mark.
    void refresh();

protected:
    // The motion a step changes: pose, velocities and accelerations.
    struct Motion {
        Vector3d position;
        Quaterniond orientation;
        Vector3d velocity;
        Vector3d angular_velocity;
        Vector3d acceleration;
        Vector3d angular_acceleration;
    };
    Motion motion() const;
    // Puts a saved motion back and refreshes the derived matrices.
    void restore(const Motion& saved);
    // True when pose and velocities are all finite.
    bool motion_is_finite() const;
    // After an integration: true when the motion is finite; otherwise puts
    // `saved` back, drops the accumulators and reports `refusal`.
    bool keep_finite(const Motion& saved, std::string_view refusal);
    // Adds `v` to `sum` unless v or the result is not finite (reports `refusal`).
    bool accumulate(Vector3d& sum, const Vector3d& v, std::string_view refusal);

    // apply_impulses, step and step_rk4 without their final check, for
    // derived steps that check their whole result themselves (the body must
    // have mass and the derived matrices be fresh).
    void apply_impulses_unchecked();
    void integrate(double dt, bool keep_impulses);
    void integrate_rk4(double dt, bool keep_impulses);

    // R, inertia and inverse inertia from the orientation and the moments.
    void update_matrices();
    // I^-1 (T - w x (I w)): the angular acceleration of the torque accumulator.
    Vector3d angular_acceleration() const;
    // Linear and angular accelerations from the accumulators and the state into
    // acceleration_ and angular_acceleration_; the damping terms are exact over
    // a step of dt (dt > 0).
    void accelerations(double dt);
    // False, with a report, when dt is not usable or the mass is unset.
    bool can_step(double dt);
    // Reports the text and answers false when v is not finite.
    bool accept(const Vector3d& v, std::string_view refusal);

    Vector3d gravity_;
    double tau_lin_ = 100.0;
    double tau_ang_ = 100.0;
    Vector3d position_;
    Quaterniond orientation_;
    Vector3d velocity_;
    Vector3d angular_velocity_;
    Vector3d acceleration_;
    Vector3d angular_acceleration_;
    double mass_ = 0.0;
    Vector3d TOI_body_;
    Matrix3d inertia_{};
    Matrix3d inverse_inertia_{};
    Matrix3d rotation_ = Matrix3d::identity();
    Vector3d force_;
    Vector3d torque_;
    Vector3d constant_world_force_;
    Vector3d constant_world_torque_;
    Vector3d constant_body_force_;
    Vector3d constant_body_torque_;
    Vector3d extra_force_;
    Vector3d extra_torque_;
    bool body_force_enabled_ = false;
    bool body_torque_enabled_ = false;
    bool dirty_ = true;
};
