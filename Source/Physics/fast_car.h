#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "Source/Physics/rigid_body.h"

// One contact of a car wheel. The owner's per-step hook gives normal, point and
// depth; the car step and the wheel force solver fill in the rest.
struct WheelContact {
    Vector3d normal;     // unit, world, from the ground toward the wheel
    Vector3d point;      // world
    double depth = 0.0;  // > 0 inside
    Vector3d force;      // the solver force: load * normal + roll_force * roll + side_force * side
    double load = 0.0;   // normal force; nothing is applied when it is 0 or below
    double roll_force = 0.0;
    double side_force = 0.0;
    Vector3d velocity;  // of the contact point
    Vector3d roll_direction;
    Vector3d side_direction;
    double normal_speed = 0.0;  // components of the contact-point velocity
    double roll_speed = 0.0;
    double side_speed = 0.0;
    double friction = 0.0;  // the coefficient in use
    bool sliding = false;
};

// A whole car as one rigid body: a chassis on four sprung wheels, each with its
// own mass, spin inertia, radius, spin and suspension travel.
//
// Body frame: x forward (front and rear wheels on opposite sides of the centre
// of mass), y up, z lateral. Wheels: 0 front at r0, 1 rear at r1, 2 rear at r1
// mirrored in z, 3 front at r0 mirrored; 0 and 3 steer. Forward rolling is
// negative spin.
//
// Like CRigidBody it never throws: set_parameters reports its texts through
// report_error and report_warning (which pass them to the callbacks when set)
// and answers false on an error; other refusals of faulty input go through
// report_error too. Wheel indices outside 0..3 are programming errors and
// raise qrn::AssertionException.
class CFastCar : public CRigidBody {
public:
    static constexpr int kWheelCount = 4;
    static constexpr int kMaxWheelContacts = 10;
    // The rigid body's record, then the four spin angles, the four spin rates
    // and the steering angle.
    static constexpr std::size_t kStateSize = CRigidBody::kStateSize + 9;

    // What set_parameters installs. TOIs are principal moments (x, y, z); a
    // wheel's TOI z is its spin inertia and its x and y must be equal.
    struct Parameters {
        Vector3d gravity;
        Vector3d r0;  // attachment of wheel 0 (front), body frame
        Vector3d r1;  // attachment of wheel 1 (rear, same side)
        double front_radius = 0.0;
        double back_radius = 0.0;
        Vector3d chassis_TOI;
        Vector3d front_wheel_TOI;
        Vector3d back_wheel_TOI;
        double chassis_mass = 0.0;
        double front_wheel_mass = 0.0;
        double back_wheel_mass = 0.0;
    };

    using Hook = std::function<void(CFastCar&)>;
    using MessageSink = std::function<void(std::string_view)>;

    CFastCar();

    // Pass the text to the error or warning callback when one is set.
    void report_error(std::string_view text) override;
    void report_warning(std::string_view text) override;
    // The record of kStateSize values (see there).
    void get_state(std::span<double> record) const override;
    // Takes a record of kStateSize values and sets the steering from its last
    // value; refused (false) when too short or not finite.
    bool set_state(std::span<const double> record) override;
    // The centre of mass plus position_offset (so also the last row of get_matrix).
    Vector3d get_position() const override;

    // Installs the chassis, wheels and derived quantities after checking the
    // parameters; false with nothing stored on the first error. The texts:
    // errors for a zero gravity, non-positive masses, negative or zero moments,
    // moments against the triangle rule, zero attachment x or z, non-positive
    // radii or non-finite values; warnings (installation goes on) for unusual
    // proportions.
    bool set_parameters(const Parameters& p);

    // Per wheel: the spring that sinks by a third of the radius under the static
    // load, and the critical damping of the current spring rate at the wheel.
    std::array<double, kWheelCount> default_spring_rates() const;
    std::array<double, kWheelCount> critical_damping() const;

    // The steering angle in radians (wrapped into (-2 pi, 2 pi)); a positive
    // angle turns the car toward +z. The outer front wheel steers by it (wheel
    // 3 for angles >= 0, wheel 0 otherwise), the inner one by the Ackermann
    // angle that shares its turning centre. A non-finite angle is refused.
    void set_steering(double angle);
    double steering() const { return steering_; }
    double steer_angle(int i) const { return wheel(i).steer_angle; }
    // The steering angle that aims the car at a world point.
    double steering_angle_to(const Vector3d& point) const;

    double wheel_radius(int i) const { return wheel(i).radius; }
    double suspension_offset(int i) const { return wheel(i).suspension_offset; }
    // Wheel centre and axle (world). Inside the per-step hook, this step's
    // values; otherwise those of the frame stored at the end of the last step.
    Vector3d wheel_position(int i) const;
    Vector3d wheel_axis(int i) const;
    // The wheel's frame (rows: rolling, radial and axle directions turned by
    // steer and spin; row 3 the centre). Inside the hook it is computed now.
    Matrix4d wheel_frame(int i) const;
    // The same frame turned half round about the axle.
    Matrix4d mirrored_wheel_frame(int i) const;
    // The velocity of the wheel's first contact point into `velocity`; returns
    // wheel_slip_speed.
    double wheel_contact(Vector3d& velocity, int i) const;
    // The largest slip speed of the wheel's contacts in the last step; -1 without contacts.
    double wheel_slip_speed(int i) const { return wheel(i).slip_speed; }
    // -1 without contacts, 1 when one of them slides, else 0.
    int wheel_contact_state(int i) const;
    double wheel_spin(int i) const { return wheel(i).spin; }
    double wheel_spin_angle(int i) const { return wheel(i).spin_angle; }

    // One car step of dt seconds: pending impulses, the per-step hook (which
    // gives each wheel's contacts), contact forces, the chassis, suspension and
    // wheel spins. dt = 0 only applies pending impulses and refreshes the
    // derived state and wheel frames; a negative or non-finite dt is refused.
    // A step whose result would not be finite (a huge torque or impulse)
    // leaves the car's motion, spins and suspension as they were, drops the
    // pending impulses and torques and reports it. A brake never reverses a
    // wheel's spin: a step that would pass zero under a brake stops it at zero.
    virtual void simulate(double dt);
    // Called once in every simulate with dt != 0, after the pending impulses and
    // before the contacts are processed; calls the hook callback when one is
    // set. Owners replace it to give each wheel this step's contacts
    // (add_wheel_contact); every wheel starts the hook without contacts.
    virtual void substep_hook();
    // Runs substep_hook with wheel_position, wheel_axis and wheel_frame
    // answering for this step.
    void call_substep_hook();

    // Derived per-wheel values (axle, centre, their velocities) from the pose,
    // then the stale mark cleared. Hides CRigidBody::refresh, which it extends.
    void refresh();
    void update_wheels();
    // The wheel frame from the present derived state (see wheel_frame).
    Matrix4d compute_wheel_frame(int i) const;

    // ---- the per-step hook's contacts ----
    // Drops the wheel's contacts.
    void clear_wheel_contacts(int i) { wheel(i).contact_count = 0; }
    // Appends a contact (unit normal from the ground toward the wheel, world
    // point, depth > 0 inside). False when the wheel holds kMaxWheelContacts
    // already, or (with a report) when a value is not finite.
    bool add_wheel_contact(int i, const Vector3d& normal, const Vector3d& point, double depth);
    std::span<const WheelContact> wheel_contacts(int i) const;

    // ---- settings and controls ----
    double spring_rate(int i) const { return wheel(i).spring_rate; }
    double damping_rate(int i) const { return wheel(i).damping_rate; }
    // Spring and damping rates are not negative.
    void set_spring_rate(int i, double k) { set_non_negative(wheel(i).spring_rate, k, "set_spring_rate"); }
    void set_damping_rate(int i, double c) { set_non_negative(wheel(i).damping_rate, c, "set_damping_rate"); }
    // Suspension travel limits along the chassis up axis; 0 disables that end stop.
    void set_suspension_limits(int i, double lower, double upper);
    double suspension_lower_limit(int i) const { return wheel(i).lower_limit; }
    double suspension_upper_limit(int i) const { return wheel(i).upper_limit; }
    // Axle types: 0 independent wheels, 1 rigid axle; other values are refused.
    void set_axle_types(int front, int rear);
    void set_suspension_mode(int mode) { suspension_mode_ = mode; }
    int suspension_mode() const { return suspension_mode_; }
    // Torques about the wheel's axle.
    void set_drive_torque(int i, double t) { set_finite(wheel(i).drive_torque, t, "set_drive_torque"); }
    double drive_torque(int i) const { return wheel(i).drive_torque; }
    void set_brake_torque(int i, double t) { set_finite(wheel(i).brake_torque, t, "set_brake_torque"); }
    double brake_torque(int i) const { return wheel(i).brake_torque; }
    void set_lock_request(int i, bool locked) { wheel(i).lock_request = locked; }
    // The wheel's friction coefficient with the ground it touches (not negative).
    void set_friction(int i, double mu) { set_non_negative(wheel(i).friction, mu, "set_friction"); }
    double friction(int i) const { return wheel(i).friction; }
    // A sliding contact's friction is the wheel's coefficient over this ratio (positive).
    void set_sliding_ratio(double ratio);
    double sliding_ratio() const { return sliding_ratio_; }
    // Contacts slipping faster than this slide (not negative).
    void set_slip_threshold(double speed) { set_non_negative(slip_threshold_, speed, "set_slip_threshold"); }
    double slip_threshold() const { return slip_threshold_; }
    // An angular impulse about the wheel's axle, applied whole at the next step;
    // refused when it or the wheel's pending sum is not finite.
    void add_wheel_impulse(int i, double impulse);

    // ---- state of the last step ----
    double suspension_target(int i) const { return wheel(i).suspension_target; }
    double net_wheel_torque(int i) const { return wheel(i).net_torque; }
    bool wheel_locked(int i) const { return wheel(i).locked; }
    // Roll angle of the front (0) or rear (1) rigid axle.
    double axle_roll(int axle) const { return axle_roll_[axle == 0 ? 0 : 1]; }

    // ---- derived by set_parameters ----
    double static_load(int i) const { return wheel(i).static_load; }
    double vertical_mass(int i) const { return wheel(i).vertical_mass; }
    double lateral_mass(int i) const { return wheel(i).lateral_mass; }
    double longitudinal_mass(int i) const { return wheel(i).longitudinal_mass; }
    double rolling_mass(int i) const { return wheel(i).rolling_mass; }
    // The wheel's spin inertia about its axle.
    double spin_inertia(int i) const { return 1.0 / wheel(i).inverse_inertia.z; }
    double wheel_mass(int i) const { return wheel(i).mass; }
    const Vector3d& attachment(int i) const { return wheel(i).attachment; }
    const Vector3d& position_offset() const { return position_offset_; }

    void set_error_callback(MessageSink sink) { error_callback_ = std::move(sink); }
    void set_warning_callback(MessageSink sink) { warning_callback_ = std::move(sink); }
    void set_substep_callback(Hook hook) { substep_callback_ = std::move(hook); }

protected:
    struct Wheel {
        std::array<WheelContact, kMaxWheelContacts> contacts{};
        int contact_count = 0;

        double spring_rate = 0.0;
        double damping_rate = 0.0;
        double lower_limit = 0.0;
        double upper_limit = 0.0;
        double drive_torque = 0.0;
        double brake_torque = 0.0;
        bool lock_request = false;
        double friction = 2.5;

        double spin_acceleration = 0.0;
        double spin_angle = 0.0;
        double spin = 0.0;  // radians per second about the axle

        Vector3d inverse_inertia;  // 1 / principal moments; z is about the axle
        double mass = 0.0;
        double radius = 0.0;
        Vector3d attachment;  // body frame
        double steer_angle = 0.0;
        Matrix4d frame;  // stored at the end of each step

        // Derived by update_wheels (world).
        Vector3d axle;
        Vector3d centre;
        Vector3d centre_velocity;
        Vector3d angular_velocity;

        double torque = 0.0;  // accumulator about the axle
        double constant_torque = 0.0;
        double impulse = 0.0;

        double suspension_offset = 0.0;  // along the chassis up axis
        double axle_mean_offset = 0.0;   // rigid axles
        double suspension_target = 0.0;
        double suspension_state = 0.0;

        Vector3d centre_force;
        bool torque_at_centre = false;
        double net_torque = 0.0;
        double static_load = 0.0;
        double vertical_mass = 0.0;
        double lateral_mass = 0.0;
        double rolling_mass = 0.0;
        double longitudinal_mass = 0.0;
        double slip_speed = -1.0;
        bool locked = false;
    };

    Wheel& wheel(int i);
    const Wheel& wheel(int i) const;
    static bool is_front(int i) { return i == 0 || i == 3; }
    int axle_type_of(int i) const { return is_front(i) ? front_axle_type_ : rear_axle_type_; }
    double axle_roll_of(int i) const { return is_front(i) ? axle_roll_[0] : axle_roll_[1]; }
    // Axle, centre and their velocities of one wheel from the pose.
    void update_wheel(Wheel& w);
    // Assign value to field unless it is not finite (or negative); a refusal
    // is reported with the operation's name.
    void set_finite(double& field, double value, std::string_view operation);
    void set_non_negative(double& field, double value, std::string_view operation);
    // A finite angle brought into (-2 pi, 2 pi) by whole turns, keeping its
    // sign; exact and in constant time for any magnitude.
    static double wrap_angle(double a);

    // ---- the step (fast_car_step.cpp) ----
    // Torque about wheel i's axle.
    void add_wheel_torque(double t, int i) { wheel(i).torque += t; }
    // A world torque at wheel i: its part about the axle turns the wheel, the rest the chassis.
    void add_wheel_axis_torque(const Vector3d& torque, int i);
    // A force on the chassis at wheel i's centre.
    void add_wheel_centre_force(const Vector3d& force, int i);
    void reset_wheel_torque(int i) { wheel(i).torque = wheel(i).constant_torque; }
    void clear_wheel_base_torque(int i) { wheel(i).constant_torque = 0.0; }
    void clear_wheel_impulse(int i) { wheel(i).impulse = 0.0; }
    // Merges each wheel's contacts into one on the rim, then gives every
    // contact its frame, velocity, friction and sliding flag.
    void prepare_wheel_contacts();
    // Brakes and locks, the wheel force solver, suspension and the forces on
    // chassis and wheels, for a step in which some wheel touches something.
    void resolve_wheel_contacts();
    void integrate_spin_angles(double dt);

    // ---- the wheel force solver (wheel_force_solver.cpp) ----
    // Turns the prepared contacts into solver forces, suspension targets,
    // centre forces, the push-out offset and end-stop corrections.
    void solve_wheel_forces();

    std::array<Wheel, kWheelCount> wheels_{};
    Hook substep_callback_;
    MessageSink error_callback_;
    MessageSink warning_callback_;
    double slip_threshold_ = 1.0;
    int front_axle_type_ = 0;
    int rear_axle_type_ = 0;
    int suspension_mode_ = 1;
    double sliding_ratio_ = 1.5;
    Vector3d chassis_TOI_;
    double chassis_mass_ = 0.0;
    double steering_ = 0.0;
    bool in_hook_ = false;
    // A displacement the wheel force solver gathers during a step (pushing the
    // car out of side contacts); the reported pose and the wheel frames
    // include it, the dynamics do not.
    Vector3d position_offset_;
    double axle_roll_[2] = {};  // front, rear
    double step_length_ = 0.0;

private:
    // What a step changes, kept to undo a step whose result is not finite.
    struct StepRecord {
        Motion body;
        std::array<Wheel, kWheelCount> wheels;
        Vector3d position_offset;
        double axle_roll[2];
    };
    bool step_is_finite() const;
    void undo_step(const StepRecord& saved);

    // Steps of simulate.
    void simulate_unchecked(double dt);
    void begin_step(double dt);
    void hand_locked_spin_to_chassis();
    void advance(double dt);
    void end_step(bool moving);
    void airborne_step(double dt);
    void brake_torques();
    void update_suspension();
    void apply_wheel_forces();
    void update_rigid_axles();
    void integrate_spins(double dt);
    void merge_contacts(Wheel& w);

    // Wheel force solver stages.
    struct SolverGains;
    bool upside_down() const;
    void compute_loads();
    bool rolling_case() const;
    void apply_rolling_solution(const SolverGains& gains);
    void add_friction(const SolverGains& gains);
    void torques_at_centres();
    void limit_sliding(const SolverGains& gains);
    void finish_contact_forces();
    void suspension_targets_and_push_out();
    void resolve_end_stops();

    bool check_parameters(const Parameters& p);
    void warn_about_proportions(const Parameters& p);
    void install_parameters(const Parameters& p);
    void derive_effective_masses();
};
