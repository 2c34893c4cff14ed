#include "Source/InGame/Object/weapons/SpreadProducer.h"

#include <cmath>
#include <string>

#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/EventLists.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/io/zml_node.h"
#include "platform/win32/crt.h"

namespace ProjectileClasses {

namespace {

constexpr float kFloatRadiansPerDegree = 0.017453292519943295f;
constexpr double kPiOverRandMax = 0.00009587672516830327;

[[maybe_unused]] const bool kSpreadProducerFiled = [] {
    register_sub_producer("spread", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<SpreadProducer>(manager);
    });
    return true;
}();

}  // namespace

void SpreadProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    multiplier = reader.count(element, "multiplier", multiplier, 0, kMaxMultiplier);
    min_angle = reader.number(element, "min_angle", min_angle / kFloatRadiansPerDegree, -360.0f, 360.0f) *
                kFloatRadiansPerDegree;
    max_angle = reader.number(element, "max_angle", max_angle / kFloatRadiansPerDegree, -360.0f, 360.0f) *
                kFloatRadiansPerDegree;
    if (element.has_attribute("redirect")) {
        const std::string mode = element.attribute("redirect");
        if (mode == "none")
            redirect = Redirect::None;
        else if (mode == "up")
            redirect = Redirect::Up;
        else if (mode == "target")
            redirect = Redirect::Target;
        else if (mode == "velocity")
            redirect = Redirect::Velocity;
        else if (mode == "reflected_velocity")
            redirect = Redirect::ReflectedVelocity;
    }
    reader.read_list(element, children);
}

qrn::Vector3 SpreadProducer::axis(const ProjectileShot& shot) const
{
    switch (redirect) {
        case Redirect::None:
            return shot.direction;
        case Redirect::Up:
            return {0.0f, 1.0f, 0.0f};
        case Redirect::Target: {
            ObjectManager* objects = object_manager_of(*manager);
            const Target* target = objects != nullptr ? objects->object_from_handle(shot.target) : nullptr;
            if (target == nullptr || target->position() == nullptr) return shot.direction;
            return qrn::normalized_or_zero(*target->position() - shot.position);
        }
        case Redirect::Velocity:
            return qrn::normalized_or_zero(shot.velocity);
        case Redirect::ReflectedVelocity: {
            const qrn::Vector3& v = shot.velocity;
            const qrn::Vector3& n = shot.direction;
            return qrn::normalized_or_zero(v - n * (2.0f * qrn::dot(v, n)));
        }
    }
    return shot.direction;
}

void SpreadProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    if (shot == nullptr || context == nullptr) return;
    ProjectileShot copy = *shot;
    const qrn::Vector3 d = axis(*shot);
    // Two unit vectors across the axis, from its larger sideways component.
    qrn::Vector3 u;
    qrn::Vector3 v;
    if (std::abs(d.z) > std::abs(d.x)) {
        u = qrn::normalized_or_zero({0.0f, -d.z, d.y});
        v = qrn::cross(d, u);
    } else {
        v = qrn::normalized_or_zero({d.y, -d.x, 0.0f});
        u = qrn::cross(v, d);
    }
    for (std::uint32_t i = 0; i < multiplier; ++i) {
        const float theta = min_angle + static_cast<float>(win32::rand()) * (max_angle - min_angle) /
                                            static_cast<float>(win32::kRandMax);
        const float phi = static_cast<float>(2.0 * win32::rand() * kPiOverRandMax);
        copy.direction = d * std::cos(theta) + (u * std::cos(phi) + v * std::sin(phi)) * std::sin(theta);
        run_list(children, copy, *context);
    }
}

}  // namespace ProjectileClasses
