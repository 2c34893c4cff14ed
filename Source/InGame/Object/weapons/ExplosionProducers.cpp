#include "Source/InGame/Object/weapons/ExplosionProducers.h"

#include <array>
#include <cmath>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/EventLists.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/io/zml_node.h"

namespace ProjectileClasses {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

[[maybe_unused]] const bool kExplosionProducersFiled = [] {
    register_sub_producer("range_damage", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<RangeDamageProducer>(manager);
    });
    register_sub_producer("crater", [](ProjectileManager* manager, const qrn::ZMLNode&) {
        return std::make_unique<CraterProducer>(manager);
    });
    return true;
}();

Landscape* landscape_of(const ProjectileManager& manager)
{
    GameWorld* world = manager.world();
    return world != nullptr ? world->playfield().landscape() : nullptr;
}

}  // namespace

void RangeDamageProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    range = reader.number(element, "range", range);
    damage_max = reader.number(element, "damage_max", damage_max);
    damage_min = reader.number(element, "damage_min", damage_min);
    if (element.has_attribute("min_angle")) {
        const double degrees = reader.number(element, "min_angle", 0.0f);
        inner_cosine = static_cast<float>(std::cos(degrees * kRadiansPerDegree) + 0.00001);
    }
    if (element.has_attribute("max_angle")) {
        const double degrees = reader.number(element, "max_angle", 180.0f);
        outer_cosine = static_cast<float>(std::cos(degrees * kRadiansPerDegree) - 0.00001);
    }
}

void RangeDamageProducer::produce(const ProjectileShot* shot, const ShotContext* context)
{
    if (range == 0.0f || shot == nullptr || context == nullptr) return;
    ObjectManager* objects = object_manager_of(*manager);
    if (objects == nullptr) return;
    std::array<ObjectHandle, kMaxTargets> found{};
    const int count = objects->find_targets_in_radius(shot->position.x, shot->position.y, shot->position.z, range,
                                                      kMaxTargets, found.data());
    for (int i = 0; i < count && i < kMaxTargets; ++i) {
        const Target* target = objects->object_from_handle(found[static_cast<std::size_t>(i)]);
        if (target == nullptr || target->position() == nullptr) continue;
        const qrn::Vector3 offset = *target->position() - shot->position;
        const float distance = offset.length();
        if (!(target->health > 0.0f) || !(distance < range)) continue;
        // At the very centre there is no direction to test: the cone lets it pass.
        if (distance > 0.0f) {
            const float cosine = qrn::dot(offset, shot->direction) / distance;
            if (cosine > inner_cosine || cosine < outer_cosine) continue;
        }
        const float damage = damage_max + (damage_min - damage_max) * distance / range;
        report_hit(*manager, *context, target->handle(), damage);
    }
}

void CraterProducer::load(const qrn::ZMLNode& element, DefinitionReader& reader)
{
    height_limit = reader.number(element, "height_limit", height_limit);
    if (element.has_attribute("type")) type = element.attribute("type");
    Landscape* terrain = landscape_of(*manager);
    if (terrain != nullptr) terrain->load_block(manager->world()->playfield().map_name(), type);
}

void CraterProducer::produce(const ProjectileShot* shot, const ShotContext*)
{
    if (shot == nullptr) return;
    Landscape* terrain = landscape_of(*manager);
    if (terrain == nullptr) return;
    const qrn::Vector3& at = shot->position;
    if (!(at.y - height_limit < terrain->height_at(at.x, at.z))) return;
    terrain->stamp_block(type, at.x, at.z, true, false, false, true);
    terrain->apply_crater(at.x, at.y, at.z, kCraterRadius);
}

}  // namespace ProjectileClasses
