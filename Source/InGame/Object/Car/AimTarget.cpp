#include "Source/InGame/Object/Car/AimTarget.h"

#include "Source/InGame/Core/Clan.h"

AimTarget::AimTarget(GameWorld* world, Clan* clan) : Target(0.0f, world), clan_(clan) {}

AimTarget::~AimTarget() = default;

const qrn::Matrix* AimTarget::transform() const { return &qrn::Matrix::identity(); }

const qrn::Vector3* AimTarget::velocity() const
{
    static const qrn::Vector3 still;
    return &still;
}

bool AimTarget::is_hostile(Target* other) const
{
    if (clan_ == nullptr || other == nullptr) return true;
    return clan_->is_enemy(other->clan());
}
