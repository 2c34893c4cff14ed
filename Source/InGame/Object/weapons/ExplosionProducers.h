#pragma once

#include <string>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"

// The producers that act on the spot and leave nothing behind: the explosion
// that damages the targets around the shot, and the crater in the terrain.
namespace ProjectileClasses {

// "range_damage": every living target within `range` of the shot's position
// (at most 128, as the object manager returns them), optionally only inside
// a cone around the shot's direction, takes damage falling linearly from
// damage_max at the centre to damage_min at the radius.
class RangeDamageProducer final : public ProjectileSubProducer {
public:
    static constexpr int kMaxTargets = 128;

    using ProjectileSubProducer::ProjectileSubProducer;
    // range, damage_max, damage_min (all 0 by default); min_angle and
    // max_angle in degrees bound the cone (absent: no bound; present but
    // unreadable: 0 and 180 degrees).
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    // Nothing when range is exactly 0. A target that has vanished or died
    // since the search is skipped.
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    float range = 0.0f;
    float damage_max = 0.0f;
    float damage_min = 0.0f;
    // Cosine limits of the cone: a target passes when inner >= cos >= outer.
    float inner_cosine = 1.0001f;
    float outer_cosine = -1.0001f;
};

// "crater": when the shot is less than height_limit above the terrain, stamps
// the terrain block `type` there and deforms the terrain around it.
class CraterProducer final : public ProjectileSubProducer {
public:
    static constexpr float kCraterRadius = 5000.0f;

    using ProjectileSubProducer::ProjectileSubProducer;
    // height_limit (250) and type ("boom0"); then loads that block for the
    // current map (nothing without a terrain).
    void load(const qrn::ZMLNode& element, DefinitionReader& reader) override;
    void produce(const ProjectileShot* shot, const ShotContext* context) override;

    float height_limit = 250.0f;
    std::string type = "boom0";
};

}  // namespace ProjectileClasses
