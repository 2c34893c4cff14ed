#include "Source/Physics/fast_car.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "Source/Physics/inertia_check.h"
#include "engine/core/exceptions.h"

namespace {

bool has_negative(const Vector3d& t) { return t.x < 0.0 || t.y < 0.0 || t.z < 0.0; }
bool has_zero(const Vector3d& t) { return t.x == 0.0 || t.y == 0.0 || t.z == 0.0; }

}  // namespace

CFastCar::CFastCar() { dirty_ = true; }

double CFastCar::wrap_angle(double a)
{
    // fmod is exact: the remainder of a truncating division, whatever the
    // magnitude, where subtracting whole turns from a huge angle never ends.
    return std::fmod(a, 2.0 * std::numbers::pi);
}

CFastCar::Wheel& CFastCar::wheel(int i)
{
    QRN_ASSERT(i >= 0 && i < kWheelCount);
    return wheels_[static_cast<std::size_t>(i)];
}

const CFastCar::Wheel& CFastCar::wheel(int i) const
{
    QRN_ASSERT(i >= 0 && i < kWheelCount);
    return wheels_[static_cast<std::size_t>(i)];
}

void CFastCar::report_error(std::string_view text)
{
    if (error_callback_) error_callback_(text);
}

void CFastCar::report_warning(std::string_view text)
{
    if (warning_callback_) warning_callback_(text);
}

void CFastCar::set_finite(double& field, double value, std::string_view operation)
{
    if (std::isfinite(value)) {
        field = value;
        return;
    }
    report_error("CFastCar::" + std::string(operation) + " - non-finite value refused");
}

void CFastCar::set_non_negative(double& field, double value, std::string_view operation)
{
    if (value >= 0.0 && std::isfinite(value)) {
        field = value;
        return;
    }
    report_error("CFastCar::" + std::string(operation) + " - negative or non-finite value refused");
}

void CFastCar::set_sliding_ratio(double ratio)
{
    if (ratio > 0.0 && std::isfinite(ratio)) {
        sliding_ratio_ = ratio;
        return;
    }
    report_error("CFastCar::set_sliding_ratio - the ratio must be positive and finite");
}

// ---- parameters ----

bool CFastCar::check_parameters(const Parameters& p)
{
    const auto refuse = [this](std::string_view text) {
        report_error(text);
        return false;
    };

    // NaN passes every comparison below, so finiteness comes first.
    const std::pair<const char*, Vector3d> vectors[] = {{"gravity", p.gravity},
                                                        {"r0", p.r0},
                                                        {"r1", p.r1},
                                                        {"chassis_TOI", p.chassis_TOI},
                                                        {"front_wheel_TOI", p.front_wheel_TOI},
                                                        {"back_wheel_TOI", p.back_wheel_TOI}};
    for (const auto& [name, v] : vectors)
        if (!is_finite(v)) return refuse(std::string(name) + " must be finite.");
    const std::pair<const char*, double> scalars[] = {{"front_radius", p.front_radius},
                                                      {"back_radius", p.back_radius},
                                                      {"chassis_mass", p.chassis_mass},
                                                      {"front_wheel_mass", p.front_wheel_mass},
                                                      {"back_wheel_mass", p.back_wheel_mass}};
    for (const auto& [name, value] : scalars)
        if (!std::isfinite(value)) return refuse(std::string(name) + " must be finite.");

    if (length(p.gravity) == 0.0) return refuse("gravity must have non-zero length.");
    if (p.chassis_mass <= 0.0 || p.front_wheel_mass <= 0.0 || p.back_wheel_mass <= 0.0)
        return refuse("mass should be positive");

    if (has_negative(p.chassis_TOI)) return refuse("chassis_TOI cannot be negative.");
    if (has_negative(p.front_wheel_TOI)) return refuse("front_wheel_TOI cannot be negative.");
    if (has_negative(p.back_wheel_TOI)) return refuse("back_wheel_TOI cannot be negative.");
    if (violates_triangle_rule(p.chassis_TOI)) return refuse("chassis_TOI does not follow triangle rule.");
    if (violates_triangle_rule(p.front_wheel_TOI)) return refuse("front_wheel_TOI does not follow triangle rule.");
    if (violates_triangle_rule(p.back_wheel_TOI)) return refuse("back_wheel_TOI does not follow triangle rule.");
    // A wheel's moments are inverted: a zero one would make its spin infinite.
    if (has_zero(p.front_wheel_TOI)) return refuse("front_wheel_TOI cannot be zero.");
    if (has_zero(p.back_wheel_TOI)) return refuse("back_wheel_TOI cannot be zero.");

    if (p.r0.x == 0.0) return refuse("r0[0] must not be zero.");
    if (p.r0.z == 0.0) return refuse("r0[2] must not be zero.");
    if (p.r1.x == 0.0) return refuse("r1[0] must not be zero.");
    if (p.r1.z == 0.0) return refuse("r1[2] must not be zero.");
    // The spring rates divide by the radii.
    if (p.front_radius <= 0.0) return refuse("front_radius must be positive.");
    if (p.back_radius <= 0.0) return refuse("back_radius must be positive.");
    return true;
}

void CFastCar::warn_about_proportions(const Parameters& p)
{
    // The chassis moments against those of its mass spread over the box that
    // the rear attachment point spans.
    const double m = p.chassis_mass;
    const Vector3d& r1 = p.r1;
    const double expected[3] = {m * (r1.y * r1.y + r1.z * r1.z) / 3.0, m * (r1.z * r1.z + r1.x * r1.x) / 3.0,
                                m * (r1.y * r1.y + r1.x * r1.x) / 3.0};
    static constexpr const char* kTooSmall[3] = {"chassis_TOI[0] seems to be too small",
                                                 "chassis_TOI[1] seems to be too small",
                                                 "chassis_TOI[2] seems to be too small"};
    static constexpr const char* kTooLarge[3] = {"chassis_TOI[0] seems to be too large",
                                                 "chassis_TOI[1] seems to be too large",
                                                 "chassis_TOI[2] seems to be too large"};
    for (int k = 0; k < 3; ++k) {
        if (20.0 * p.chassis_TOI[k] < expected[k]) report_warning(kTooSmall[k]);
        if (0.05 * p.chassis_TOI[k] > expected[k]) report_warning(kTooLarge[k]);
    }

    if (p.r0.x * r1.x >= 0.0) report_warning("r0[0] and r1[0] should be of different signs.");
    if (p.r0.y * r1.y < 0.0) report_warning("r0[1] and r1[1] should be of the same signs.");
    if (p.r0.z * r1.z <= 0.0) report_warning("r0[2] and r1[2] should be of the same signs.");

    const double front = std::abs(p.r0.x), back = std::abs(r1.x);
    if (!(0.5 * back <= front && front <= 2.0 * back))
        report_warning("Center of wheel_mass seems to lie too far from the geometric center of wheels.");

    if (p.front_wheel_TOI.x != p.front_wheel_TOI.y)
        report_warning("front_wheel_TOI[0] should be equal to front_wheel_TOI[1], front_wheel_TOI[0] used");
    if (p.back_wheel_TOI.x != p.back_wheel_TOI.y)
        report_warning("back_wheel_TOI[0] should be equal to back_wheel_TOI[1], back_wheel_TOI[0] used");

    if (5.0 * p.front_wheel_mass > m)
        report_warning("front_wheel_mass of wheel does not seem to be much smaller than mass of the chassis.");
    if (5.0 * p.back_wheel_mass > m)
        report_warning("back_wheel_mass of wheel does not seem to be much smaller than mass of the chassis.");

    const auto heavy = [&](const Vector3d& t) {
        return 5.0 * t.x > p.chassis_TOI.x || 5.0 * t.y > p.chassis_TOI.y || 5.0 * t.z > p.chassis_TOI.z;
    };
    if (heavy(p.front_wheel_TOI))
        report_warning("front_wheel_TOI of wheel does not seem to be much smaller than chassis_TOI of the chassis.");
    if (heavy(p.back_wheel_TOI))
        report_warning("back_wheel_TOI of wheel does not seem to be much smaller than chassis_TOI of the chassis.");
}

void CFastCar::install_parameters(const Parameters& p)
{
    gravity_ = p.gravity;
    chassis_TOI_ = p.chassis_TOI;
    chassis_mass_ = p.chassis_mass;

    const Vector3d& F = p.front_wheel_TOI;
    const Vector3d& B = p.back_wheel_TOI;
    const double mf = p.front_wheel_mass, mb = p.back_wheel_mass;
    const Vector3d attachments[kWheelCount] = {p.r0, p.r1, {p.r1.x, p.r1.y, -p.r1.z}, {p.r0.x, p.r0.y, -p.r0.z}};
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        const bool front = is_front(i);
        const Vector3d& toi = front ? F : B;
        w.attachment = attachments[i];
        w.radius = front ? p.front_radius : p.back_radius;
        // The wheel's x moment stands for both of its cross axes.
        w.inverse_inertia = {1.0 / toi.x, 1.0 / toi.x, 1.0 / toi.z};
        w.mass = front ? mf : mb;
    }

    // The whole car: chassis plus four wheels at their attachment points. The
    // wheels' own spin moments stay out of the pitch moment: they spin freely.
    const Vector3d& r0 = p.r0;
    const Vector3d& r1 = p.r1;
    const double M = p.chassis_mass + 2.0 * (mf + mb);
    Vector3d toi;
    toi.x = p.chassis_TOI.x + 2.0 * F.x + 2.0 * B.x +
            2.0 * (mf * (r0.y * r0.y + r0.z * r0.z) + mb * (r1.y * r1.y + r1.z * r1.z));
    toi.y = p.chassis_TOI.y + 2.0 * F.x + 2.0 * B.x +
            2.0 * (mf * (r0.x * r0.x + r0.z * r0.z) + mb * (r1.x * r1.x + r1.z * r1.z));
    toi.z = p.chassis_TOI.z + 2.0 * (mf * (r0.x * r0.x + r0.y * r0.y) + mb * (r1.x * r1.x + r1.y * r1.y));

    // Static loads by the lever rule along x.
    const double front = std::abs(r0.x), back = std::abs(r1.x);
    for (int i = 0; i < kWheelCount; ++i)
        wheel(i).static_load = 0.5 * M * (is_front(i) ? back : front) / (front + back);

    // The chassis is never too light in pitch and roll for its wheel loads.
    for (Wheel& w : wheels_) {
        const Vector3d& a = w.attachment;
        toi.z = std::max(toi.z, 2.0 * w.static_load * a.x * a.x);
        toi.x = std::max(toi.x, 2.0 * w.static_load * a.z * a.z);
        w.vertical_mass = 1.0 / (1.0 / M + a.x * a.x / toi.z + a.z * a.z / toi.x);
    }
    mass_ = M;
    TOI_body_ = toi;
    dirty_ = true;
    derive_effective_masses();

    const auto springs = default_spring_rates();
    for (int i = 0; i < kWheelCount; ++i) wheel(i).spring_rate = springs[static_cast<std::size_t>(i)];
    const auto dampers = critical_damping();
    for (int i = 0; i < kWheelCount; ++i) {
        Wheel& w = wheel(i);
        w.damping_rate = dampers[static_cast<std::size_t>(i)];
        w.suspension_state = 0.0;
        w.axle_mean_offset = 0.0;
    }
    suspension_mode_ = 1;
    refresh();
}

void CFastCar::derive_effective_masses()
{
    // The chassis' effective mass at each contact patch (the depth d below the
    // centre of mass) sideways, lengthways, and lengthways with the wheel's spin.
    const double inverse_mass = 1.0 / mass_;
    const Vector3d& toi = TOI_body_;
    for (Wheel& w : wheels_) {
        const Vector3d& a = w.attachment;
        const double d = w.radius - a.y;
        w.lateral_mass = 1.0 / (inverse_mass + a.x * a.x / toi.y + d * d / toi.x);
        w.longitudinal_mass = 1.0 / (inverse_mass + a.z * a.z / toi.y + d * d / toi.z);
        w.rolling_mass = 1.0 / (1.0 / w.longitudinal_mass + w.radius * w.radius * w.inverse_inertia.z);
    }
}

bool CFastCar::set_parameters(const Parameters& p)
{
    if (!check_parameters(p)) return false;
    warn_about_proportions(p);
    install_parameters(p);
    return true;
}

std::array<double, CFastCar::kWheelCount> CFastCar::default_spring_rates() const
{
    std::array<double, kWheelCount> rates{};
    const double g = length(gravity_);
    for (int i = 0; i < kWheelCount; ++i) {
        const Wheel& w = wheel(i);
        rates[static_cast<std::size_t>(i)] = g * w.static_load / (w.radius * (1.0 / 3.0));
    }
    return rates;
}

std::array<double, CFastCar::kWheelCount> CFastCar::critical_damping() const
{
    std::array<double, kWheelCount> rates{};
    for (int i = 0; i < kWheelCount; ++i) {
        const Wheel& w = wheel(i);
        rates[static_cast<std::size_t>(i)] = 2.0 * std::sqrt(w.spring_rate * w.vertical_mass);
    }
    return rates;
}

// ---- state ----

void CFastCar::get_state(std::span<double> record) const
{
    QRN_ASSERT(record.size() >= kStateSize);
    CRigidBody::get_state(record);
    std::size_t k = CRigidBody::kStateSize;
    for (const Wheel& w : wheels_) record[k++] = w.spin_angle;
    for (const Wheel& w : wheels_) record[k++] = w.spin;
    record[k] = steering_;
}

bool CFastCar::set_state(std::span<const double> record)
{
    if (record.size() < kStateSize) {
        report_error("CFastCar::set_state - state record too short");
        return false;
    }
    if (!std::all_of(record.begin(), record.begin() + kStateSize, [](double v) { return std::isfinite(v); })) {
        report_error("CFastCar::set_state - non-finite value refused");
        return false;
    }
    CRigidBody::set_state(record.first(CRigidBody::kStateSize));
    std::size_t k = CRigidBody::kStateSize;
    for (Wheel& w : wheels_) w.spin_angle = record[k++];
    for (Wheel& w : wheels_) w.spin = record[k++];
    set_steering(record[k]);
    dirty_ = true;
    return true;
}

Vector3d CFastCar::get_position() const { return position_ + position_offset_; }

// ---- steering ----

void CFastCar::set_steering(double angle)
{
    if (!std::isfinite(angle)) {
        report_error("CFastCar::set_steering - non-finite value refused");
        return;
    }
    Wheel& right = wheel(0);
    Wheel& left = wheel(3);
    if (angle == 0.0) {
        steering_ = right.steer_angle = left.steer_angle = 0.0;
    } else {
        const double s = wrap_angle(angle);
        steering_ = s;
        // The inner wheel of the turn takes the Ackermann angle: both front
        // wheels roll about one point on the rear axle's line.
        const double base = wheel(0).attachment.x - wheel(1).attachment.x;
        const double h = s >= 0.0 ? -right.attachment.z : right.attachment.z;
        double inner = std::atan(std::sin(s) * base / (std::cos(s) * base + 2.0 * std::sin(s) * h));
        if (s > 0.0 && inner < 0.0) inner = wrap_angle(inner + std::numbers::pi);
        if (s < 0.0 && inner > 0.0) inner = wrap_angle(inner - std::numbers::pi);
        (s >= 0.0 ? left : right).steer_angle = s;
        (s >= 0.0 ? right : left).steer_angle = inner;
    }
    if (!dirty_) {
        update_wheel(right);
        update_wheel(left);
    }
}

double CFastCar::steering_angle_to(const Vector3d& point) const
{
    Vector3d b = rotation_ * (point - position_);
    const double l = length(b);
    if (l != 0.0) {
        b.x /= l;
        b.z /= l;
    }
    if (b.z == 0.0) return 0.0;
    const double base = wheel(0).attachment.x - wheel(1).attachment.x;
    const double x1 = wheel(1).attachment.x;
    const double z0 = wheel(0).attachment.z;
    const double side = std::abs(b.z);
    if (b.z > 0.0) return std::atan2(-base * side, side * z0 + 2.0 * x1 * b.x);
    return std::atan2(base * side, 2.0 * x1 * b.x - side * z0);
}

// ---- wheel geometry ----

void CFastCar::update_wheel(Wheel& w)
{
    const Matrix3d& r = rotation_;
    const double c = std::cos(w.steer_angle), s = std::sin(w.steer_angle);
    w.axle = c * r.row[2] - s * r.row[0];
    const Vector3d offset = w.attachment * r;
    w.centre = position_ + offset;
    w.centre_velocity = velocity_ + cross(angular_velocity_, offset);
    w.angular_velocity = w.spin * w.axle + angular_velocity_;
}

void CFastCar::update_wheels()
{
    update_matrices();
    for (Wheel& w : wheels_) update_wheel(w);
}

void CFastCar::refresh()
{
    update_wheels();
    dirty_ = false;
}

Matrix4d CFastCar::compute_wheel_frame(int i) const
{
    const Wheel& w = wheel(i);
    const Matrix3d& r = rotation_;
    const double ca = std::cos(w.steer_angle), sa = std::sin(w.steer_angle);
    const Vector3d rolling = ca * r.row[0] + sa * r.row[2];
    const Vector3d unrolled_axle = ca * r.row[2] - sa * r.row[0];

    Vector3d up, axle, centre;
    if (axle_type_of(i) == 0) {
        up = r.row[1];
        axle = unrolled_axle;
        centre = w.centre + position_offset_ + w.suspension_offset * r.row[1];
    } else {
        // A rigid axle rolls the wheel by the axle's roll angle about the rolling direction.
        const double beta = axle_roll_of(i);
        const double cb = std::cos(beta), sb = std::sin(beta);
        const double z = w.attachment.z;
        up = cb * r.row[1] - sb * unrolled_axle;
        axle = sb * r.row[1] + cb * unrolled_axle;
        centre = w.centre + position_offset_ + w.axle_mean_offset * r.row[1] + (z * sb) * r.row[1] -
                 (z * (1.0 - cb)) * r.row[2];
    }

    const double cp = std::cos(w.spin_angle), sp = std::sin(w.spin_angle);
    Matrix4d frame;
    frame.set_row(0, cp * rolling + sp * up, 0.0);
    frame.set_row(1, cp * up - sp * rolling, 0.0);
    frame.set_row(2, axle, 0.0);
    frame.set_row(3, centre, 1.0);
    return frame;
}

Vector3d CFastCar::wheel_position(int i) const { return in_hook_ ? wheel(i).centre : wheel(i).frame.row3(3); }

Vector3d CFastCar::wheel_axis(int i) const { return in_hook_ ? wheel(i).axle : wheel(i).frame.row3(2); }

Matrix4d CFastCar::wheel_frame(int i) const { return in_hook_ ? compute_wheel_frame(i) : wheel(i).frame; }

Matrix4d CFastCar::mirrored_wheel_frame(int i) const
{
    Matrix4d frame = wheel_frame(i);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) frame(r, c) = -frame(r, c);
    return frame;
}

double CFastCar::wheel_contact(Vector3d& velocity, int i) const
{
    velocity = wheel(i).contacts[0].velocity;
    return wheel_slip_speed(i);
}

int CFastCar::wheel_contact_state(int i) const
{
    const Wheel& w = wheel(i);
    if (w.contact_count == 0) return -1;
    const auto contacts = std::span(w.contacts).first(static_cast<std::size_t>(w.contact_count));
    return std::any_of(contacts.begin(), contacts.end(), [](const WheelContact& c) { return c.sliding; }) ? 1 : 0;
}

// ---- contacts and settings ----

bool CFastCar::add_wheel_contact(int i, const Vector3d& normal, const Vector3d& point, double depth)
{
    Wheel& w = wheel(i);
    if (w.contact_count >= kMaxWheelContacts) return false;
    if (!is_finite(normal) || !is_finite(point) || !std::isfinite(depth)) {
        report_error("CFastCar::add_wheel_contact - non-finite value refused");
        return false;
    }
    WheelContact& c = w.contacts[static_cast<std::size_t>(w.contact_count++)];
    c.normal = normal;
    c.point = point;
    c.depth = depth;
    return true;
}

std::span<const WheelContact> CFastCar::wheel_contacts(int i) const
{
    const Wheel& w = wheel(i);
    return std::span(w.contacts).first(static_cast<std::size_t>(w.contact_count));
}

void CFastCar::add_wheel_impulse(int i, double impulse)
{
    Wheel& w = wheel(i);
    const double sum = w.impulse + impulse;
    if (!std::isfinite(impulse) || !std::isfinite(sum)) {
        report_error("CFastCar::add_wheel_impulse - non-finite value refused");
        return;
    }
    w.impulse = sum;
}

void CFastCar::set_suspension_limits(int i, double lower, double upper)
{
    Wheel& w = wheel(i);
    set_finite(w.lower_limit, lower, "set_suspension_limits");
    set_finite(w.upper_limit, upper, "set_suspension_limits");
}

void CFastCar::set_axle_types(int front, int rear)
{
    if (front < 0 || front > 1 || rear < 0 || rear > 1) {
        report_error("CFastCar::set_axle_types - an axle is independent (0) or rigid (1)");
        return;
    }
    front_axle_type_ = front;
    rear_axle_type_ = rear;
}
