#pragma once

#include <bit>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/scene/frustum.h"
#include "engine/scene/object3d.h"

namespace qrn {

// The scene node through which a scene is seen: a perspective lens, the view
// matrix from its place in the hierarchy and the six planes of its view volume
// in world space. It looks along its own -Z axis with +Y up; its view space is
// Direct3D's (+Z forward, left-handed). Channels 2, 3 and 4 animate the field
// of view, the far and the near distance.
//
// The matrices and the frustum are current after post_load, after
// update_transforms, or after the game calls the three update operations
// itself; changing the lens values or moving the camera does not refresh them.
//
// Record (after the scene-node part): field of view, lens value, near, far and
// vertical scale (five floats).
class Camera : public Object3D {
public:
    static constexpr std::uint32_t type_id = 0x46BF31A7;

    Camera();

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's post_load, then the view, the projection and the frustum.
    void post_load() override;
    // The node's update, channels 2 (field of view), 3 (far) and 4 (near),
    // then the view, the projection and the frustum.
    void update_transforms() override;
    // The camera for its own class id and the scene node's, else null.
    void* cast(std::uint32_t class_id) override;

    // The rigid inverse of the object-to-world matrix with its Z row negated.
    void update_view_matrix();
    // Direct3D's left-handed perspective for row vectors, from the lens values.
    void update_projection_matrix();
    // The view volume (vertical extent 0.75 of the horizontal one) in world space.
    void update_frustum();

    // A scene point as screen coordinates 0..1 (left to right, top to bottom)
    // and a depth, dividing by the projected depth: false, with out unchanged,
    // for points not beyond the near distance.
    bool project_point(float x, float y, float z, float out[3]) const;
    // A world point in normalised device coordinates with y pointing down.
    void world_to_screen(const Vector3& point, float out[2]) const;

    const Matrix& view_matrix() const noexcept { return view_; }
    const Matrix& projection_matrix() const noexcept { return projection_; }
    const Frustum& frustum() const noexcept { return frustum_; }
    // std::tan(field_of_view * 0.5f) in float, worked out again only when the
    // field of view differs (in its bits) from the last call's: objects choosing
    // their detail level ask for it every update.
    float half_fov_tangent() const;

    // Lens values: the full horizontal angle in radians, the clip distances,
    // the factor on the projection's y scale and the display's width factor.
    float field_of_view = 0.7853982f;
    // Stored with the lens values; the engine does not read it.
    float lens_value = 160.0f;
    float near_distance = 10.0f;
    float far_distance = 1000.0f;
    float vertical_scale = std::bit_cast<float>(0x3FAAAAABu);
    // Written by the game's camera; the engine does not read it.
    std::uint32_t reserved_word = 0;
    float aspect_width = 1.0f;

protected:
    // Written by the camera's own updates.
    Matrix projection_;
    Matrix view_;
    Frustum frustum_;

private:
    // The field of view (its bits) and its tangent at the last half_fov_tangent.
    mutable std::uint32_t tangent_fov_bits_ = 0;
    mutable float tangent_ = 0.0f;
    mutable bool tangent_known_ = false;
};

}  // namespace qrn
