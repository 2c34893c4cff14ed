#include "Source/Physics/gear_box.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/exceptions.h"

namespace {

constexpr double kDefaultCurveX[] = {0, 153, 245, 347, 439, 549, 665, 791, 910, 1036, 1154};
constexpr double kDefaultCurveY[] = {0, 1.1, 2.29, 3.63, 4.64, 5.63, 5.89, 5.6, 4.15, 2.0, 0};

template <class Table>
std::size_t table_index(const Table& table, int k)
{
    QRN_ASSERT(k >= 0 && static_cast<std::size_t>(k) < table.size());
    return static_cast<std::size_t>(k);
}

bool all_finite(std::span<const double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// ---- the curve ----

double CGearBox::Curve::output(double speed, double scale) const
{
    const int last = count - 1;
    if (speed >= x[last]) {
        // Beyond the end: the last segment's slope times the overshoot.
        return (y[last] - y[last - 1]) * scale * (speed - x[last]) / (x[last] - x[last - 1]);
    }
    int lo = 0, hi = last;
    while (hi - lo != 1) {
        const int mid = (lo + hi) / 2;
        if (speed >= x[mid])
            lo = mid;
        else
            hi = mid;
    }
    return (y[lo] + (y[hi] - y[lo]) * (speed - x[lo]) / (x[hi] - x[lo])) * scale;
}

bool CGearBox::Curve::band(double& lo, double& hi, double level) const
{
    lo = hi = -1.0;
    if (!(peak > 0.0)) return false;
    const double target = level * peak;
    const auto crossing = [&](int k) { return x[k] + (x[k + 1] - x[k]) * (target - y[k]) / (y[k + 1] - y[k]); };
    const auto c = [&](int k) { return y[k] / peak; };
    int k = 0;
    while (k < count - 1 && !(c(k) <= level && level < c(k + 1))) ++k;
    if (k == count - 1) return false;
    lo = crossing(k);
    while (k < count - 1 && !(c(k) >= level && level > c(k + 1))) ++k;
    if (k == count - 1) return false;
    hi = crossing(k);
    return true;
}

void CGearBox::Curve::ratios(std::span<double> table, int gears, double level, double top_speed, double radius) const
{
    double lo = -1.0, hi = -1.0;
    band(lo, hi, level);
    const std::size_t last = table_index(table, gears - 1);
    table[last] = (top_speed / radius) / hi;
    for (std::size_t k = last; k-- > 0;) table[k] = table[k + 1] * lo / hi;
}

// ---- setup ----

CGearBox::CGearBox() { set_engine_curve(kDefaultCurveX, kDefaultCurveY); }

bool CGearBox::make_curve(std::span<const double> x, std::span<const double> y, Curve& curve)
{
    if (x.size() != y.size() || x.size() < 2 || x.size() > kMaxPoints || !all_finite(x) || !all_finite(y) ||
        std::adjacent_find(x.begin(), x.end(), std::greater_equal<>()) != x.end()) {
        report_error("CGearBox::set_engine_curve - the curve needs 2 to 100 finite points with rising speeds");
        return false;
    }
    curve.count = static_cast<int>(x.size());
    std::copy(x.begin(), x.end(), curve.x.begin());
    std::copy(y.begin(), y.end(), curve.y.begin());
    curve.peak = std::max(0.0, *std::max_element(y.begin(), y.end()));
    return true;
}

bool CGearBox::set_engine_curve(std::span<const double> x, std::span<const double> y)
{
    Curve curve;
    if (!make_curve(x, y, curve)) return false;
    curve_ = curve;
    return true;
}

bool CGearBox::check_ratios(const Curve& curve, double forward_top_speed, double backward_top_speed, int forward_gears,
                            int backward_gears, double wheel_radius, double band_level)
{
    const auto refuse = [this](const char* text) {
        report_error(text);
        return false;
    };
    if (forward_gears < 1 || forward_gears > kMaxGears || backward_gears < 1 || backward_gears > kMaxGears)
        return refuse("CGearBox::set_gear_ratios - gear counts must lie between 1 and 100");
    if (!std::isfinite(forward_top_speed) || !std::isfinite(backward_top_speed) || forward_top_speed == 0.0 ||
        backward_top_speed == 0.0)
        return refuse("CGearBox::set_gear_ratios - top speeds must be finite and not zero");
    if (!(wheel_radius > 0.0) || !std::isfinite(wheel_radius))
        return refuse("CGearBox::set_gear_ratios - the wheel radius must be positive and finite");
    if (!(band_level > 0.0 && band_level < 1.0))
        return refuse("CGearBox::set_gear_ratios - the band level must lie between 0 and 1");
    double lo = -1.0, hi = -1.0;
    if (!curve.band(lo, hi, band_level) || !(lo > 0.0))
        return refuse("CGearBox::set_gear_ratios - the engine curve must rise above the band level and fall again");
    return true;
}

void CGearBox::fill_ratios(const Curve& curve, double forward_top_speed, double backward_top_speed, int forward_gears,
                           int backward_gears, double wheel_radius, double band_level)
{
    curve.ratios(forward_ratios_, forward_gears, band_level, forward_top_speed, wheel_radius);
    curve.ratios(backward_ratios_, backward_gears, band_level, std::abs(backward_top_speed), wheel_radius);
    forward_count_ = forward_gears;
    backward_count_ = backward_gears;
}

bool CGearBox::set_gear_ratios(double forward_top_speed, double backward_top_speed, int forward_gears,
                               int backward_gears, double wheel_radius, double band_level)
{
    if (!check_ratios(curve_, forward_top_speed, backward_top_speed, forward_gears, backward_gears, wheel_radius,
                      band_level))
        return false;
    fill_ratios(curve_, forward_top_speed, backward_top_speed, forward_gears, backward_gears, wheel_radius, band_level);
    return true;
}

bool CGearBox::setup(const Setup& s)
{
    Curve curve = curve_;
    if (!s.curve_x.empty() && !make_curve(s.curve_x, s.curve_y, curve)) return false;
    if (!(s.engine_power >= 0.0) || !std::isfinite(s.engine_power) || !std::isfinite(s.neutral_value)) {
        report_error("CGearBox::setup - the engine power must be finite and not negative, the neutral value finite");
        return false;
    }
    if (!check_ratios(curve, s.forward_top_speed, s.backward_top_speed, s.forward_gears, s.backward_gears,
                      s.wheel_radius, s.band_level))
        return false;

    fill_ratios(curve, s.forward_top_speed, s.backward_top_speed, s.forward_gears, s.backward_gears, s.wheel_radius,
                s.band_level);
    curve_ = curve;
    drive_flags_ = s.drive_flags;
    engine_power_ = s.engine_power;
    neutral_value_ = s.neutral_value;
    return true;
}

// ---- engine and gears ----

double CGearBox::engine_output(double x) const { return curve_.output(x, scale()); }

double CGearBox::wheel_torque_at(std::span<const double> table, double w, int k) const
{
    const double ratio = table[table_index(table, k)];
    if (w != 0.0) return engine_output(w / ratio) / w;
    // At rest: the limit of output over speed, the curve's first slope.
    return (curve_.y[1] - curve_.y[0]) * scale() / (curve_.x[1] - curve_.x[0]) / ratio;
}

bool CGearBox::wheel_speed(double& speed) const
{
    double sum = 0.0;
    int driven = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        if (drive_flags_[static_cast<std::size_t>(i)] != 1) continue;
        sum -= wheel_spin(i);
        ++driven;
    }
    speed = driven > 0 ? sum / driven : 0.0;
    return driven > 0;
}

double CGearBox::gear_torque(int gear) const
{
    double s = 0.0;
    if (!wheel_speed(s) || gear == 0) return 0.0;
    if (gear > forward_count_ || -gear > backward_count_) return 0.0;
    if (s >= 0.0) {
        if (gear > 0) return wheel_torque_at(forward_ratios_, s, gear - 1);
        return -wheel_torque_at(backward_ratios_, 0.0, -gear - 1);
    }
    if (gear < 0) return -wheel_torque_at(backward_ratios_, -s, -gear - 1);
    return wheel_torque_at(forward_ratios_, 0.0, gear - 1);
}

double CGearBox::engine_rpm() const
{
    if (current_gear_ == 0) return neutral_value_;
    double s = 0.0;
    wheel_speed(s);
    if (current_gear_ > 0 && current_gear_ <= forward_count_)
        return std::abs(s / forward_ratios_[static_cast<std::size_t>(current_gear_ - 1)]);
    if (current_gear_ < 0 && -current_gear_ <= backward_count_)
        return std::abs(s / backward_ratios_[static_cast<std::size_t>(-current_gear_ - 1)]);
    return 0.0;
}

void CGearBox::curve_band(double& lo, double& hi, double level) const { curve_.band(lo, hi, level); }

void CGearBox::ratios_from_top_speed(std::span<double> table, int count, double level, double top_speed,
                                     double radius) const
{
    curve_.ratios(table, count, level, top_speed, radius);
}

int CGearBox::best_gear(std::span<const double> table, int count, double w, int& index) const
{
    if (w == 0.0) return 0;
    const auto output = [&](int k) { return engine_output(w / table[table_index(table, k)]); };

    // Keep the gear while it is at least as good as its neighbours.
    const int i = index;
    if (i >= 1 && i < count - 1 && output(i) >= output(i - 1) && output(i) >= output(i + 1)) return i;
    if (i == 0 && count > 1 && output(0) >= output(1)) return 0;
    if (i >= 1 && i == count - 1 && output(i) >= output(i - 1)) return i;

    int best = -1;
    double most = 0.0;
    for (int k = 0; k < count; ++k) {
        const double e = output(k);
        if (e > most) {
            most = e;
            best = k;
        }
    }
    if (best < 0) return count - 1;
    index = best;
    return best;
}

int CGearBox::choose_gear()
{
    double s = 0.0;
    if (!wheel_speed(s) || s == 0.0) return 0;
    if (s > 0.0) return best_gear(forward_ratios_, forward_count_, s, search_index_) + 1;
    // The reverse gear chosen last, or a scan after a forward choice (0 stays 0).
    int start = search_index_ < 0 ? -(search_index_ + 1) : -search_index_;
    const int k = best_gear(backward_ratios_, backward_count_, -s, start);
    search_index_ = -(k + 1);
    return -(k + 1);
}

void CGearBox::set_drive_torques(double torque)
{
    for (int i = 0; i < kWheelCount; ++i) {
        const int flag = drive_flags_[static_cast<std::size_t>(i)];
        if (flag == 1)
            set_drive_torque(i, torque);
        else if (flag == 0)
            set_drive_torque(i, 0.0);
    }
}

int CGearBox::drive_forward(double throttle)
{
    current_gear_ = std::max(choose_gear(), 1);
    set_drive_torques(gear_torque(current_gear_) * throttle);
    return current_gear_;
}

int CGearBox::drive_backward(double throttle)
{
    current_gear_ = std::min(choose_gear(), -1);
    set_drive_torques(gear_torque(current_gear_) * throttle);
    return current_gear_;
}
