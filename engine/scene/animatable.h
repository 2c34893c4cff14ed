#pragma once

#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"
#include "engine/scene/time_ramp.h"

namespace qrn {

class Controller;
class Matrix;
class Object3D;
struct Vector3;

// One animation channel: a controller (not owned), the kind of value it
// yields and the class id its owner must accept for the channel to apply.
struct AnimationChannel {
    enum Kind : std::uint32_t { kEmpty = 0, kFloat = 3, kVector = 4, kRotation = 5 };

    Controller* controller = nullptr;
    std::uint32_t kind = kEmpty;
    std::uint32_t class_id = 0;

    friend bool operator==(const AnimationChannel&, const AnimationChannel&) = default;
};

// The persistent base of everything key-frame controllers drive (scene nodes,
// bone sets): a numbered list of animation channels, evaluated at the time of
// the object's time ramp.
//
// Record (after the persistent name): u32 channel count n, then n entries of
// controller object id, kind and class id (u32 each), from channel n-1 down to 0.
// A count the record cannot hold throws std::runtime_error before anything changes.
class Animatable : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x74F7363F;

    Animatable() = default;
    // Copies go through assign: is_a of the new object decides which channels it keeps.
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Once per frame; the channels' owners evaluate them here.
    virtual void update_transforms() {}
    // Appends what the channels' controllers depend on.
    virtual void collect_dependencies(std::vector<Object3D*>& list) const;

    // True when channel k exists and has a controller.
    bool has_controller(std::size_t k) const;
    // Write channel k's value at the ramp's time into out when the channel
    // exists, has a controller, is of that kind and its controller really is of
    // the kind's value type; otherwise out keeps its value.
    void evaluate_float(std::size_t k, float* out) const;
    void evaluate_vector3(std::size_t k, Vector3* out) const;
    void evaluate_rotation(std::size_t k, Matrix* out) const;

    const std::vector<AnimationChannel>& channels() const noexcept { return channels_; }
    // Copies channels that this object accepts (by is_a of their class id);
    // the others become empty, and trailing empty channels are dropped.
    void assign_channels(const std::vector<AnimationChannel>& source);
    // Takes over other's name and the channels this object accepts; the time
    // ramp stays this object's own.
    void assign(const Animatable& other);

    // Never null.
    const TimeRamp* time_ramp() const noexcept { return time_ramp_; }
    // The ramp is not owned; the caller keeps it alive while it is set. Null
    // sets the shared identity ramp.
    void set_time_ramp(const TimeRamp* ramp) noexcept { time_ramp_ = ramp ? ramp : &TimeRamp::identity(); }

private:
    std::vector<AnimationChannel> channels_;
    const TimeRamp* time_ramp_ = &TimeRamp::identity();
};

}  // namespace qrn
