#pragma once

#include <cstdint>

#include "engine/scene/controller.h"

namespace qrn {

// Tracks that hold one value for all times. Their range is 0..0.
// Record (after the persistent name): the value (4, 12 or 16 bytes; a
// quaternion as x, y, z, w).
template <class Base, class T, std::uint32_t Id>
class ConstController : public Base {
public:
    static constexpr std::uint32_t type_id = Id;

    ConstController() = default;
    explicit ConstController(const T& v) : value(v) {}

    bool is_a(std::uint32_t id) const override { return id == type_id || Base::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    void value_at(const TimeRamp*, T* out) const override { *out = value; }

    T value{};
};

class ConstFloatController final : public ConstController<FloatController, float, 0x2060697E> {
public:
    using ConstController::ConstController;
};

class ConstVector3Controller final : public ConstController<Vector3Controller, Vector3, 0x5B0168D0> {
public:
    using ConstController::ConstController;
};

class ConstRotationController final : public ConstController<RotationController, GQuat, 0x2E540F3C> {
public:
    using ConstController::ConstController;
    // The quaternion's rotation matrix, no translation.
    void matrix_at(const TimeRamp*, Matrix* out) const override { *out = value.to_matrix(); }
};

}  // namespace qrn
