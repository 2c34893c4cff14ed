#pragma once

#include <cstdint>

class AmmoBox;
struct ProjectileShot;

// What a weapon holds to fire one projectile type. Producers belong to the
// projectile manager's users: a weapon asks for one and gives it back through
// ProjectileManager::release_producer.
class ProjectileProducer {
public:
    virtual ~ProjectileProducer() = default;
    // Shots the box still allows for this type, -1 when it needs no ammunition.
    virtual std::int32_t shots_left(AmmoBox* box)
    {
        (void)box;
        return -1;
    }
    // Shots a full box allows, -1 when unlimited.
    virtual std::int32_t full_box_shots(AmmoBox* box)
    {
        (void)box;
        return -1;
    }
    // Fires shot, taking the ammunition from box (null: none tested or taken).
    // True when the shot went off, false when the box lacked ammunition.
    virtual bool fire(const ProjectileShot* shot, AmmoBox* box) = 0;
};
