#include "Source/ai/ExecuteSteering.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Source/InGame/Object/Car/Car.h"
#include "Source/Physics/vector3d.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"

namespace AISteering {

namespace {

// Below this force length the car coasts to a stop; below the second it also brakes.
constexpr float kWorthwhileForce = 1000.0f;
constexpr float kNoForce = 10.0f;
// Angles (radians) between the car's forward axis and the force beyond which it reverses.
constexpr float kReverseAngle = 2.5f;
constexpr float kKeepReversingAngle = 1.5f;
// A wheel contact value above this makes the combiner ease off the throttle.
constexpr double kWheelContactLimit = 170.0;

}  // namespace

void ExecuteSteering::run()
{
    Car* car = owner_->car();
    if (car == nullptr) return;
    const float skill = owner_->owner().profile().driving_skill;
    const qrn::Vector3 f_sum = owner_->force().sum();
    const float f_len = f_sum.length();
    const float v_len = car->world_velocity.length();

    throttle_decrease = 0.6f;
    throttle_increase = 0.6f;
    steering_rate = skill * 0.099f + 0.005f;

    if (f_len < kWorthwhileForce) {
        steering *= 0.9f;
        throttle = 0.0f;
        car->steer(steering);
        car->throttle = 0.0f;
        owner_->force().reset();
        if (f_len < kNoForce) {
            car->handbrake = true;
            car->brake = 1.0f;
        }
        return;
    }
    car->brake = 0.0f;
    car->handbrake = false;
    steering_limit = (1.0f - v_len / speed_scale) * 0.25f + 0.2f;

    const qrn::Matrix& m = car->transform();
    const qrn::Vector3 f = f_sum * (1.0f / f_len);
    const float fwd = qrn::dot(m.row(0), f);
    const float side = qrn::dot(m.row(1), f);
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    lateral_angle = side <= -1.0f ? -half_pi : side >= 1.0f ? half_pi : std::asin(side);
    const float angle = std::fabs(std::atan2(side, fwd));

    if (angle > kReverseAngle || (angle > kKeepReversingAngle && reversing)) {
        reversing = true;
        throttle = 1.0f;
        const float pi = std::numbers::pi_v<float>;
        steering_target = std::clamp(lateral_angle * 1000.0f, -pi, pi);
    } else {
        reversing = false;
        steering_target = -lateral_angle;
        throttle = throttle_for(f_sum);
    }

    if (std::fabs(steering_target - steering) <= steering_rate) {
        steering = steering_target;
    } else {
        steering += steering_target > steering ? steering_rate : -steering_rate;
    }
    steering = std::clamp(steering, -steering_limit, steering_limit);
    car->steer(steering);

    Vector3d contact_velocity;
    const double contact = std::max(car->wheel_contact(contact_velocity, 2), car->wheel_contact(contact_velocity, 1));
    if (contact > kWheelContactLimit || (v_len > 2000.0f && throttle > 0.8f && std::fabs(steering_target) > 0.1f)) {
        throttle -= throttle_decrease;
    }
    if (m.row(2).y < 0.0f) throttle = 0.0f;  // upside down
    throttle = std::clamp(throttle, 0.0f, 0.3f + 0.7f * skill);
    car->throttle = std::clamp(reversing ? -throttle : throttle, -1.0f, 1.0f);
}

float ExecuteSteering::throttle_for(const qrn::Vector3& force)
{
    Car* car = owner_->car();
    if (car == nullptr) return throttle;
    float wanted = std::fabs(qrn::dot(car->transform().row(0), force));
    if (force.length_squared() > 500.0f) wanted = std::max(wanted, 500.0f);
    const float v = car->speed();
    if (wanted > v) {
        car->handbrake = false;
        car->brake = 0.0f;
        return throttle + throttle_increase;
    }
    if (v - 2000.0f > wanted) {
        car->handbrake = true;
        if (v - 5000.0f > wanted) car->brake = 1.0f;
    }
    return throttle - throttle_decrease;
}

}  // namespace AISteering
