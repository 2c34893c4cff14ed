#include "Source/InGame/Interface/RadarMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

void RadarFade::fade_in(float now, float seconds)
{
    start_opacity_ = opacity_;
    target_ = 1.0f;
    start_ = now;
    end_ = now + seconds;
}

void RadarFade::fade_out(float now, float seconds)
{
    start_opacity_ = opacity_;
    target_ = 0.0f;
    start_ = now;
    end_ = now + seconds;
}

void RadarFade::set_opacity(float now, float value)
{
    // The start stays: the quotient of the next step is 1 or more.
    target_ = value;
    end_ = now;
}

float RadarFade::step(float now)
{
    const float length = end_ - start_;
    // A fade without length is over once the clock reaches its end (the
    // quotient would be 0/0 at that very reading).
    float t = length > 0.0f ? (now - start_) / length : (now >= end_ ? 1.0f : 0.0f);
    t = std::clamp(t, 0.0f, 1.0f);
    opacity_ = start_opacity_ + t * (target_ - start_opacity_);
    return opacity_;
}

RadarVec2 RadarPlacement::position(RadarVec2 d, RadarVec2 l) const
{
    switch (form) {
        case Form::docked:
            return d;
        case Form::floating:
            return l;
        case Form::docked_to_floating:
            return {d.x + (l.x - d.x) * progress, d.y + (l.y - d.y) * progress};
        case Form::floating_to_docked:
            return {l.x + (d.x - l.x) * progress, l.y + (d.y - l.y) * progress};
        case Form::none:
            break;
    }
    return {};
}

float RadarPlacement::angle(float d, float l, float none_angle) const
{
    switch (form) {
        case Form::docked:
            return d;
        case Form::floating:
            return l;
        case Form::docked_to_floating:
            return d + (l - d) * progress;
        case Form::floating_to_docked:
            return l + (d - l) * progress;
        case Form::none:
            break;
    }
    return none_angle;
}

RadarPlacement RadarDocking::placement() const
{
    using Form = RadarPlacement::Form;
    const bool dk = docking_enabled_;
    const bool fl = floating_enabled_;
    const bool on = on_screen_;
    const float p = progress_;
    switch (phase_) {
        case Phase::docked:
            return dk ? RadarPlacement{Form::docked, 1.0f, p} : RadarPlacement{Form::none, 0.0f, p};
        case Phase::floating:
            return fl && on ? RadarPlacement{Form::floating, 1.0f, p} : RadarPlacement{Form::none, 0.0f, p};
        case Phase::to_floating:
            if (dk && fl && on) return {Form::docked_to_floating, 1.0f, p};
            if (dk) return {Form::docked, 1.0f - p, p};  // cannot float here: fades out in its column
            if (on) return {Form::floating, p, p};       // cannot dock: fades in above the object
            return {Form::none, 0.0f, p};
        case Phase::to_docked:
            if (dk && fl && on) return {Form::floating_to_docked, 1.0f, p};
            if (dk || !fl) return {Form::docked, p, p};
            if (on) return {Form::floating, 1.0f - p, p};
            return {Form::none, 0.0f, p};
    }
    return {};
}

void RadarDocking::step(float now, float range, float distance, bool on_screen)
{
    const float float_limit = float_distance_ == -1.0f ? range : float_distance_;
    const float dock_limit = dock_distance_ == -1.0f ? range - 0.1f * range : dock_distance_;
    progress_ = 0.0f;
    on_screen_ = on_screen;
    switch (phase_) {
        case Phase::docked:
            if (dock_limit >= distance) {
                move_start_ = now;
                phase_ = Phase::to_floating;
            }
            break;
        case Phase::floating:
            if (distance >= float_limit) {
                move_start_ = now;
                phase_ = Phase::to_docked;
            }
            break;
        case Phase::to_floating:
        case Phase::to_docked:
            progress_ = std::clamp((now - move_start_) / kMoveSeconds, 0.0f, 1.0f);
            if (progress_ == 1.0f) phase_ = phase_ == Phase::to_floating ? Phase::floating : Phase::docked;
            break;
    }
}

bool RadarDocking::is_docked() const { return docking_enabled_ && phase_ != Phase::floating; }

bool RadarDocking::is_floating() const { return floating_enabled_ && phase_ != Phase::docked; }

bool RadarDocking::draws() const
{
    if (phase_ == Phase::floating) return on_screen_ && floating_enabled_;
    if (phase_ == Phase::docked) return docking_enabled_;
    return true;
}

void format_radar_distance(float distance, RadarDistanceText& out)
{
    std::snprintf(out.data(), out.size(), "%.2fKM", static_cast<double>(distance) * 0.00001);
}

float radar_arrow_angle(float x, float z)
{
    if (x == 0.0f && z == 0.0f) return std::numbers::pi_v<float>;
    const float angle = std::atan(x / z);
    return z <= 0.0f ? angle + std::numbers::pi_v<float> : angle;
}
