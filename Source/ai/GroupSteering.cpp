// The behaviours that place a car among the others: Separation, Alignment
// and FormationArrival.
#include <cmath>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/ai/SteeringBehaviours.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/SteeringWorld.h"

namespace AISteering {

void Separation::step()
{
    Car* car = owner().car();
    if (car == nullptr) return;
    CarController& self = owner().owner().controller();
    const qrn::Vector3 me = car->position();
    qrn::Vector3 sum;
    for (ObjectHandle handle : owner().owner().known_targets()) {
        Target* other = steering_world::resolve(handle);
        if (other == nullptr || other == &self) continue;
        const qrn::Vector3 d = *other->position() - me;
        const float radius = other->is_hostile(&self) ? hostile_radius : friend_radius;
        const float dist = d.length();
        // A neighbour on the very spot makes the sum not finite, and the
        // accumulator then drops it.
        if (dist <= radius) sum -= d * ((radius - dist) / dist);
    }
    owner().force().add(sum);
}

void Alignment::step()
{
    Car* car = owner().car();
    if (car == nullptr || target < 0) return;
    const Target* other = steering_world::resolve_alive(target);
    if (other == nullptr) return;
    if ((*other->position() - car->position()).length_squared() < 7000.0f * 7000.0f) {
        owner().force().add(*other->velocity());
    }
}

void FormationArrival::set_leader(ObjectHandle handle)
{
    leader = handle;
    if (const Target* object = steering_world::resolve_alive(handle)) heading = object->transform()->row(0);
}

void FormationArrival::step()
{
    Car* car = owner().car();
    if (car == nullptr || leader < 0) return;
    const Target* lead = steering_world::resolve_alive(leader);
    if (lead == nullptr || owner().navigate(lead, nullptr)) return;

    // Follow the leader's heading, at most 0.08 per step; a sudden turn of
    // more than 60 degrees is not followed at all.
    const qrn::Vector3 h = lead->transform()->row(0);
    const float q = (h - heading).length_squared();
    if (q < 0.0064f) {
        heading = h;
    } else if (q <= 1.0f) {
        const float s = 0.08f / std::sqrt(q);
        heading = qrn::normalized_or_zero(heading * (1.0f - s) + h * s);
    }
    const qrn::Vector3& at = *lead->position();
    const float tx = at.x + offset.x * heading.x + offset.z * heading.z;
    const float tz = at.z + offset.x * heading.z - offset.z * heading.x;
    const qrn::Vector3 v{tx - car->position().x, 0.0f, tz - car->position().z};
    const float length = v.length();
    const float wanted = length > slow_radius ? length : length * length / slow_radius;
    owner().force().add(v * (wanted / length));
}

}  // namespace AISteering
