#pragma once

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Target.h"

// The point the local player aims at, as a Target, so guns can aim at it.
// The object manager's queries and the AI's scan skip it by its class id.
class AimTarget : public Target {
public:
    // Where it is; the player's driver moves it every frame.
    qrn::Vector3 where;

    AimTarget(GameWorld* world, Clan* clan);
    ~AimTarget() override;

    bool is_a(std::uint32_t id) const override { return id == class_id::AimTarget || Target::is_a(id); }
    const qrn::Vector3* position() const override { return &where; }
    const qrn::Matrix* transform() const override;
    const qrn::Vector3* velocity() const override;
    float speed() const override { return 0.0f; }
    float radius() const override { return 0.0f; }
    Clan* clan() const override { return clan_; }
    // Whether other's clan is an enemy of this one's.
    bool is_hostile(Target* other) const override;

private:
    Clan* clan_;
};
