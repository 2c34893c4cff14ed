#include "engine/scene/camera.h"

#include <array>
#include <cmath>

#include "engine/io/archive_values.h"

namespace qrn {

Camera::Camera()
{
    // A camera starts with every cached bit set.
    replace_cache_flags(0xFFFFFFFFu);
}

void Camera::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    const auto lens = read_value<std::array<float, 5>>(archive);
    field_of_view = lens[0];
    lens_value = lens[1];
    near_distance = lens[2];
    far_distance = lens[3];
    vertical_scale = lens[4];
}

void Camera::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, std::array<float, 5>{field_of_view, lens_value, near_distance, far_distance, vertical_scale});
}

void Camera::post_load()
{
    Object3D::post_load();
    update_view_matrix();
    update_projection_matrix();
    update_frustum();
}

void Camera::update_transforms()
{
    Object3D::update_transforms();
    evaluate_float(2, &field_of_view);
    evaluate_float(3, &far_distance);
    evaluate_float(4, &near_distance);
    update_view_matrix();
    update_projection_matrix();
    update_frustum();
}

void* Camera::cast(std::uint32_t id)
{
    if (id == type_id) return this;
    return id == Object3D::type_id ? static_cast<Object3D*>(this) : nullptr;
}

void Camera::update_view_matrix()
{
    Matrix view = object_to_world();
    for (int c = 0; c < 3; ++c) view.m[2][c] = -view.m[2][c];
    view.invert_rigid();
    view_ = view;
}

float Camera::half_fov_tangent() const
{
    const auto bits = std::bit_cast<std::uint32_t>(field_of_view);
    if (!tangent_known_ || bits != tangent_fov_bits_) {
        tangent_ = std::tan(field_of_view * 0.5f);
        tangent_fov_bits_ = bits;
        tangent_known_ = true;
    }
    return tangent_;
}

void Camera::update_projection_matrix()
{
    const double t = std::tan(static_cast<double>(field_of_view) / 2.0);
    Matrix p(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p.m[0][0] = static_cast<float>(1.0 / (static_cast<double>(aspect_width) * t));
    p.m[1][1] = static_cast<float>((1.0 / t) * static_cast<double>(vertical_scale));
    p.m[2][2] = static_cast<float>(static_cast<double>(far_distance) /
                                   (static_cast<double>(far_distance) - static_cast<double>(near_distance)));
    p.m[2][3] = 1.0f;
    p.m[3][2] = static_cast<float>(-static_cast<double>(p.m[2][2]) * static_cast<double>(near_distance));
    projection_ = p;
}

void Camera::update_frustum()
{
    const double t = std::tan(static_cast<double>(field_of_view) / 2.0);
    // The vertical extent is 0.75 of the horizontal one here, whatever the vertical scale.
    frustum_.build(near_distance, far_distance, static_cast<float>(t * static_cast<double>(aspect_width)),
                   static_cast<float>(0.75 * t));
    frustum_.transform(object_to_world());
}

bool Camera::project_point(float x, float y, float z, float out[3]) const
{
    const Vector3 v = view_.transform_point({x, y, z});
    const Vector3 c = projection_.transform_point(v);
    if (c.z <= near_distance) return false;  // NaN passes, as it always has
    out[0] = (c.x / c.z + 1.0f) * 0.5f;
    out[1] = 0.5f - (c.y / c.z) * 0.5f;
    out[2] = c.z + 0.0001f;
    return true;
}

void Camera::world_to_screen(const Vector3& point, float out[2]) const
{
    const Vector3 v = view_.transform_point(point);
    const Matrix& p = projection_;
    float cx = v.x * p.m[0][0] + v.y * p.m[1][0] + v.z * p.m[2][0] + p.m[3][0];
    float cy = v.x * p.m[0][1] + v.y * p.m[1][1] + v.z * p.m[2][1] + p.m[3][1];
    const float cw = v.x * p.m[0][3] + v.y * p.m[1][3] + v.z * p.m[2][3] + p.m[3][3];
    if (cw != 0.0f) {
        cx /= cw;
        cy /= cw;
    }
    out[0] = cx;
    out[1] = -cy;
}

}  // namespace qrn
