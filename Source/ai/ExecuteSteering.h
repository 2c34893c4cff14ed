#pragma once

#include <cstdint>

#include "engine/math/vector3.h"

class SteeringSet;

namespace AISteering {

// The combiner: turns the steering set's summed force into the car's
// steering angle, throttle, brake and handbrake once per steering step. It
// keeps throttle, steering and the reversing choice from step to step.
class ExecuteSteering {
public:
    static constexpr std::uint32_t kTypeId = 0x674b5202;

    explicit ExecuteSteering(SteeringSet& owner) : owner_(&owner) {}
    virtual ~ExecuteSteering() = default;
    virtual bool is_a(std::uint32_t id) const { return id == kTypeId; }
    virtual std::uint32_t type_id() const { return kTypeId; }

    // Sets the car's controls from the force; nothing without a car.
    void run();
    // The speed control: the next throttle for force F, setting brake and
    // handbrake by how much faster the car is than the force asks.
    float throttle_for(const qrn::Vector3& force);

    float lateral_angle = 0.0f;  // the steering angle the current force asks for
    float throttle = 0.0f;       // 0 .. the skill's cap; read by the strategy
    float steering_target = 0.0f;
    float throttle_decrease = 0.03f;
    float throttle_increase = 0.03f;
    float speed_scale = 6600.0f;
    float steering_rate = 0.06f;  // largest steering change per step
    float steering = 0.0f;        // the angle last given to the car
    float steering_limit = 0.5f;
    bool reversing = false;

private:
    SteeringSet* owner_;
};

}  // namespace AISteering
