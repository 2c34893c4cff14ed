#pragma once

#include <cstdint>

#include "engine/scene/controller.h"

namespace qrn {

// A rotation from three float tracks: the angles (radians) about x, then y,
// then z. Without all three tracks it has no value and leaves the output
// unchanged. The tracks are not owned.
//
// Record (after the persistent name): three u32 object ids of float controllers.
class EulerRotationController final : public RotationController {
public:
    static constexpr std::uint32_t type_id = 0x033606E8;

    bool is_a(std::uint32_t id) const override { return id == type_id || RotationController::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Ids of objects that are no float controllers resolve to null.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // The smallest start (largest end) of the tracks it has; 0 with none.
    float start_time() const override;
    float end_time() const override;

    void value_at(const TimeRamp* ramp, GQuat* out) const override;
    void matrix_at(const TimeRamp* ramp, Matrix* out) const override;

    FloatController* x = nullptr;
    FloatController* y = nullptr;
    FloatController* z = nullptr;
};

}  // namespace qrn
