#include "Source/InGame/Interface/RadarGeometry.h"

#include <algorithm>
#include <cmath>

RadarVec2 radar_text_position(const RadarDisc& disc)
{
    return {disc.center.x - (disc.radius + 0.04f), disc.radius - 0.75f * disc.center.y + 0.04f};
}

void rebuild_radar_axes(qrn::Matrix& frame, const qrn::Vector3& direction)
{
    const qrn::Vector3 first = qrn::normalized_or_zero({direction.x, 0.0f, direction.z});
    const qrn::Vector3 second{0.0f, 1.0f, 0.0f};
    const qrn::Vector3 third = qrn::normalized_or_zero(qrn::cross(second, first));
    frame.set_row(0, first);
    frame.set_row(1, second);
    frame.set_row(2, third);
}

RadarProjection project_on_radar(const qrn::Matrix& inverse_view, const RadarDisc& disc, float width_divisor,
                                 const qrn::Vector3& world)
{
    RadarProjection p;
    p.local = inverse_view.transform_point(world);
    p.distance = p.local.length();
    p.direction = qrn::normalized_or_zero(p.local);
    const float scale = disc.radius / disc.range;
    const float sx = p.local.x * scale;
    const float sz = p.local.z * scale;
    p.screen = {(sx + disc.center.x) / width_divisor, 0.75f * disc.center.y + sz};
    const float r2 = sx * sx + sz * sz;
    p.rim_alpha = std::clamp(3.0f * (1.0f - r2 / (disc.radius * disc.radius)), 0.0f, 1.0f);
    return p;
}

RadarBarLook radar_health_bar(float health, RadarVec2 size, float width_divisor, const Radar::Color& color, float alpha)
{
    // NaN counts as empty: it fails both limits of the clamp otherwise.
    const float value = std::isnan(health) ? 0.0f : std::clamp(health, 0.0f, 1.0f);
    const float width = size.x / width_divisor;
    RadarBarLook look;
    look.frame_size = {width, size.y};
    look.fill_size = {width * value, size.y};
    look.frame_color = {0.0f, 0.0f, 0.0f, alpha};
    look.fill_color = {color.r * alpha, color.g * alpha, color.b * alpha, alpha};
    look.visible = alpha > 0.0f;
    return look;
}

void RadarRunningSums::extend(int count)
{
    if (count > size()) values_.resize(static_cast<std::size_t>(count), 0.0f);
}

void RadarRunningSums::raise(int index, float value)
{
    if (index < 0) return;
    extend(index + 1);
    float& slot = values_[static_cast<std::size_t>(index)];
    slot = std::max(slot, value);
}

void RadarRunningSums::finish()
{
    sums_.resize(values_.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < values_.size(); ++i) sums_[i] = sum += values_[i];
}

float RadarRunningSums::through(int index) const
{
    if (index < 0 || sums_.empty()) return 0.0f;
    return sums_[std::min(static_cast<std::size_t>(index), sums_.size() - 1)];
}
