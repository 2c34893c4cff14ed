// The behaviours of a fight: AttackPosition, FireAtWill, AvoidThreat and Pursuit.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/weapons/Gun.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/SteeringBehaviours.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/SteeringWorld.h"

namespace AISteering {

namespace {

// The unit direction of d, or zero when d is shorter than 0.0001.
qrn::Vector3 direction(const qrn::Vector3& d, float length) { return length < 0.0001f ? qrn::Vector3() : d * (1.0f / length); }

}  // namespace

void AttackPosition::step()
{
    SteeringOwner& me = owner().owner();
    CarController& self = me.controller();
    const Target* target = nullptr;
    if (self.target() >= 0) target = steering_world::resolve_alive(self.target());
    if (target == nullptr) {
        target = steering_world::resolve_alive(me.threat());
        if (target == nullptr) {
            no_target_ = true;
            return;
        }
        if (Car* car = self.car()) car->set_target(target->handle());
    }
    if (owner().navigate(target, nullptr)) return;

    const float r = self.radius() + target->radius();
    const float reach = me.profile().combat_radius * 10000.0f + r;
    const qrn::Vector3 d = *target->position() - *self.position();
    const float dist = d.length();
    const qrn::Vector3 u = direction(d, dist);
    const qrn::Matrix& mine = *self.transform();
    const qrn::Matrix& theirs = *target->transform();
    const qrn::Vector3 fwd = mine.row(0);
    const qrn::Vector3 side = mine.row(1);
    const float a = qrn::dot(fwd, u);
    const float b = qrn::dot(side, u);
    const float c = -qrn::dot(theirs.row(0), u);
    const float e = -qrn::dot(theirs.row(1), u);
    const float k = me.profile().daredevil;

    qrn::Vector3 f;
    if (dist < reach && a > 0.0f) {
        if (dist > (reach + r) / 2.0f) {
            f = u;
        } else {
            // Pass the target at a side distance of k x r.
            const qrn::Vector3 o = side * (k * r);
            f = (b > 0.0f ? *target->position() - o : *target->position() + o) - *self.position();
        }
    } else if (dist < reach) {
        if (c > 0.0f && std::fabs(e) < 0.2f && std::fabs(b) < 0.75f) {
            const float t = std::clamp((dist - r) / reach, 0.0f, 1.0f);
            f = e > 0.0f ? fwd * t + side : fwd * t - side;
        } else {
            f = b > 0.0f ? fwd + side * 0.1f : fwd - side * 0.1f;
        }
    } else if (a > 0.0f && std::fabs(b) < 0.2f) {
        f = fwd;
    } else {
        f = b > 0.0f ? fwd * 0.2f + side : fwd * 0.2f - side;
    }
    const float f2 = f.length_squared();
    if (f2 > 0.0001f) owner().force().add(f * (8000.0f / std::sqrt(f2)));
}

void FireAtWill::step()
{
    SteeringOwner& me = owner().owner();
    CarController& self = me.controller();
    const qrn::Vector3& here = *self.position();
    if (self.target() != kNoObject) {
        self.set_target(self.target());
    } else if (const Target* threat = steering_world::resolve(me.threat());
               threat != nullptr && (*threat->position() - here).length_squared() < 1000000.0f) {
        self.set_target(threat->handle());
    }
    Car* car = self.car();
    if (car == nullptr) return;

    const AIProfile& profile = me.profile();
    const float now = steering_world::game_time();
    const float delay = (1.0f - profile.trigger_reaction_skill) * (1.0f - profile.trigger_reaction_skill);
    const float threshold = 1.0f - profile.agression;
    for (ObjectHandle handle : me.known_targets()) {
        Target* target = steering_world::resolve_alive(handle);
        if (target == nullptr || !target->is_hostile(&self)) continue;
        const qrn::Vector3& p = *target->position();
        const qrn::Vector3& v = *target->velocity();
        const qrn::Vector3 d = p - here;
        const float dist = d.length();
        const qrn::Vector3 u = direction(d, dist);
        const float aim_radius = profile.agression * 3.0f * target->radius();
        bool on_target = false;
        for (WeaponRack* rack : car->weapon_racks()) {
            Gun* gun = rack != nullptr ? rack->current_gun() : nullptr;
            if (gun == nullptr) continue;
            float score;
            if (std::string_view(gun->gun_type()) == "tower") {
                score = gun->rate_target(p, v, aim_radius);
            } else {
                const qrn::Matrix& g = gun->world_matrix();
                const bool in_cone = std::fabs(qrn::dot(u, g.row(1))) < gun->x_limit() &&
                                     std::fabs(qrn::dot(u, g.row(2))) < gun->y_limit() && qrn::dot(u, g.row(0)) >= 0.0f;
                score = in_cone && gun->near() <= dist && dist <= gun->range() ? 1.0f : -10.0f;
            }
            if (score < threshold) continue;
            on_target = true;
            const float base = delay + aim_start_time_;
            if (base + 400.0f < now) {
                // The aim is stale: start aiming again instead of firing.
                aim_start_time_ = now + 0.4f;
            } else if (now > base) {
                gun->set_target(target->handle());
                gun->fire();
            }
        }
        if (!on_target) aim_start_time_ = now;
    }
}

void AvoidThreat::step()
{
    SteeringOwner& me = owner().owner();
    Target* threat = steering_world::resolve(me.threat());
    if (threat == nullptr || !threat->is_a(class_id::CarController)) return;
    const Target& self = me.controller();
    const qrn::Vector3 d = *self.position() - *threat->position();
    const float reach = me.profile().avoid_radius * 10000.0f;
    if (d.length_squared() > reach * reach) return;
    const Car* their_car = static_cast<CarController*>(threat)->car();
    if (their_car == nullptr) return;
    const qrn::Vector3 force = their_car->threat_vector(*self.position(), *self.velocity(), self.radius()) *
                               (1.0f - me.profile().ignore_enemy_weapons);
    if (!std::isfinite(force.length_squared())) return;
    owner().force().add(force);
}

void Pursuit::step()
{
    Car* car = owner().car();
    if (car == nullptr) return;
    const Target* other = steering_world::resolve_alive(target);
    if (other == nullptr || owner().navigate(other, nullptr)) return;
    const qrn::Vector3 d = *other->position() - car->position();
    qrn::Vector3 aim = d;
    if (d.length_squared() > 8000.0f * 8000.0f) aim += *other->velocity() * 2.0f;  // lead by two seconds
    const float length = aim.length();
    const float wanted =
        std::max(0.0f, length - other->radius() - 2.0f * keep_distance - owner().owner().bounding_radius());
    owner().force().add(aim * (wanted / length));
}

}  // namespace AISteering
