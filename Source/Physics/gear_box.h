#pragma once

#include <array>
#include <span>

#include "Source/Physics/fast_car.h"

// A car with an engine and an automatic gearbox. The engine is a curve of
// output over engine speed, scaled so that its peak is the engine power; the
// gearbox holds forward and reverse ratio tables made from top speeds and picks
// the gear that gives the most output at the present wheel speed. Its product
// is the drive torque of the driven wheels (CFastCar::drive_torque).
//
// Speeds: the wheel speed is the mean of -spin over the driven wheels (positive
// rolling forward); the engine speed is the wheel speed over the gear ratio.
// Gears: 1, 2, ... forward, -1, -2, ... reverse, 0 neutral.
class CGearBox : public CFastCar {
public:
    static constexpr int kMaxPoints = 100;
    static constexpr int kMaxGears = 100;

    // What setup installs. An empty curve keeps the present one.
    struct Setup {
        std::span<const double> curve_x;  // engine speeds, rising
        std::span<const double> curve_y;  // outputs
        double forward_top_speed = 0.0;
        double backward_top_speed = 0.0;  // its magnitude is used
        int forward_gears = 0;
        int backward_gears = 0;
        double wheel_radius = 0.0;
        double engine_power = 0.0;
        double neutral_value = 0.0;                  // what engine_rpm reports in neutral
        std::array<int, kWheelCount> drive_flags{};  // 1 driven, 0 not driven
        double band_level = 0.7;                     // strictly between 0 and 1
    };

    // A car with the default 11-point curve, no power, rear-wheel drive and neutral engaged.
    CGearBox();

    // Installs curve, drive flags, power, neutral value and ratio tables.
    // False, with the reason passed to report_error and nothing changed, when
    // a value is not finite, the curve has fewer than 2 or more than kMaxPoints
    // points or x does not rise, a gear count lies outside 1..kMaxGears, a top
    // speed is 0, the radius is not positive, the power is negative, the band level is not
    // inside (0, 1), or the curve never rises above the band level and falls again.
    bool setup(const Setup& s);
    // Copies the curve; false (with a report, curve unchanged) on a curve that
    // setup would refuse.
    bool set_engine_curve(std::span<const double> x, std::span<const double> y);
    // Makes both ratio tables; false (with a report, tables unchanged) on values
    // that setup would refuse. Returns true with the forward count stored.
    bool set_gear_ratios(double forward_top_speed, double backward_top_speed, int forward_gears, int backward_gears,
                         double wheel_radius, double band_level);

    // Engine speed of the present gear; the neutral value in neutral.
    double engine_rpm() const;
    // Picks the best forward gear (at least 1), engages it and sets the driven
    // wheels' drive torque to its torque times throttle. Returns the gear.
    int drive_forward(double throttle);
    // The same for the reverse gears (at most -1).
    int drive_backward(double throttle);

    int current_gear() const { return current_gear_; }
    double engine_power() const { return engine_power_; }
    int forward_gear_count() const { return forward_count_; }
    int backward_gear_count() const { return backward_count_; }
    // The ratio tables; entry k belongs to gear k + 1 (or -(k + 1)).
    std::span<const double> forward_ratios() const
    {
        return std::span(forward_ratios_).first(static_cast<std::size_t>(forward_count_));
    }
    std::span<const double> backward_ratios() const
    {
        return std::span(backward_ratios_).first(static_cast<std::size_t>(backward_count_));
    }

    // ---- the engine curve and gear choice ----
    // Output at engine speed x: the curve times power / peak, the first and
    // last segments extended beyond the curve's ends.
    double engine_output(double x) const;
    // Wheel torque at wheel speed w in gear k + 1 of a table: output over speed,
    // or its limit at w = 0.
    double wheel_torque_at(std::span<const double> table, double w, int k) const;
    // Wheel torque of a gear at the present wheel speed; a gear working
    // against the rolling direction gets its torque at zero speed.
    double gear_torque(int gear) const;
    // The engine speeds where the curve crosses level * peak rising (lo) and,
    // after that, falling (hi); -1 when not crossed.
    void curve_band(double& lo, double& hi, double level) const;
    // Fills count ratios so that the top gear reaches top_speed at the band's
    // upper end and each shift up drops the engine from hi to lo.
    void ratios_from_top_speed(std::span<double> table, int count, double level, double top_speed, double radius) const;
    // The table index with the most output at wheel speed w, keeping index
    // while it is a local best; updates index when it scans.
    int best_gear(std::span<const double> table, int count, double w, int& index) const;
    // The gear for the present wheel speed: forward when rolling forward,
    // reverse when rolling backward, 0 at rest or with no driven wheel.
    int choose_gear();
    int gear_search_index() const { return search_index_; }
    void set_gear_search_index(int index) { search_index_ = index; }

private:
    // The points of an engine curve and its peak output.
    struct Curve {
        int count = 0;
        std::array<double, kMaxPoints> x{};
        std::array<double, kMaxPoints> y{};
        double peak = 0.0;

        double output(double speed, double scale) const;
        // The band crossings; false (both -1) when the curve does not cross the level up and down again.
        bool band(double& lo, double& hi, double level) const;
        void ratios(std::span<double> table, int gears, double level, double top_speed, double radius) const;
    };

    // Mean of -spin over the driven wheels; false when none is driven.
    bool wheel_speed(double& speed) const;
    double scale() const { return curve_.peak > 0.0 ? engine_power_ / curve_.peak : 0.0; }
    bool make_curve(std::span<const double> x, std::span<const double> y, Curve& curve);
    bool check_ratios(const Curve& curve, double forward_top_speed, double backward_top_speed, int forward_gears,
                      int backward_gears, double wheel_radius, double band_level);
    void fill_ratios(const Curve& curve, double forward_top_speed, double backward_top_speed, int forward_gears,
                     int backward_gears, double wheel_radius, double band_level);
    void set_drive_torques(double torque);

    int current_gear_ = 0;
    double engine_power_ = 0.0;
    std::array<int, kWheelCount> drive_flags_{0, 1, 1, 0};
    double neutral_value_ = 0.0;
    int forward_count_ = 0;
    int backward_count_ = 0;
    std::array<double, kMaxGears> forward_ratios_{};
    std::array<double, kMaxGears> backward_ratios_{};
    Curve curve_;
    int search_index_ = 0;
};
