#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/controller.h"

namespace qrn {

// Rotations that aim their owner (the scene node they drive) at a target
// node. Both need the target and the owner; without either they have no value
// and leave the output unchanged. No referenced object is owned.

// Aims the owner's -Z axis at the target with up (0, 0, 1), turned about the
// view axis by the roll track (radians), and carried into the owner's parent's
// frame.
//
// Record (after the persistent name): three u32 object ids: roll (a float
// controller), target, owner (scene nodes). The up vector is not stored.
class LookAtRotationController final : public RotationController {
public:
    static constexpr std::uint32_t type_id = 0x22126DC0;

    bool is_a(std::uint32_t id) const override { return id == type_id || RotationController::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Ids of objects of other classes resolve to null.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // The roll track's range; 0 without roll.
    float start_time() const override;
    float end_time() const override;
    // Appends the target (null as well).
    void collect_dependencies(std::vector<Object3D*>& list) const override;

    void value_at(const TimeRamp* ramp, GQuat* out) const override;
    // Rows 0..2 the aimed axes; with a parent, the whole matrix is carried into
    // its frame (row 3 as a point). Without a parent row 3 and column 3 stay.
    void matrix_at(const TimeRamp* ramp, Matrix* out) const override;

    FloatController* roll = nullptr;
    Object3D* target = nullptr;
    Object3D* owner = nullptr;
    Vector3 up{0, 0, 1};
};

// Aims one chosen axis of the owner at (or away from) the target and keeps a
// second axis in the plane of that axis and an up vector, taken from a world
// axis or from an axis of an up node. Flags:
// - bits 0-1 up axis: 0 X, 1 Y, 2 Z, 3 none;
// - bits 2-3 look axis: 0 X, 1 Y, 2 Z, 3 none (rows left as they are);
// - bit 4 (0x10): the look axis points away from the target;
// - bits 5-6 (0x20 Y, 0x40 Z, else X): the aligned axis;
// - bit 7 (0x80): the aligned axis follows -up.
// A degenerate aim gives the identity.
//
// Record (after the persistent name): u32 flags, then three u32 object ids:
// target, owner, up node.
class LookAtConstrRotationController final : public RotationController {
public:
    static constexpr std::uint32_t type_id = 0x679D695B;

    bool is_a(std::uint32_t id) const override { return id == type_id || RotationController::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Ids of objects that are no scene nodes resolve to null.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Appends the target (null as well), then the up node when there is one.
    void collect_dependencies(std::vector<Object3D*>& list) const override;

    void value_at(const TimeRamp* ramp, GQuat* out) const override;
    void matrix_at(const TimeRamp* ramp, Matrix* out) const override;

    std::uint32_t flags = 0;
    Object3D* target = nullptr;
    Object3D* owner = nullptr;
    Object3D* up_node = nullptr;
};

}  // namespace qrn
