#include "Source/GameWorld/Statistics.h"

#include <algorithm>

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"

Statistics::Statistics(GameWorld* world) : world_(world)
{
    log_.reserve(kReservedRecords);
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

Statistics::~Statistics()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
}

void Statistics::record(ObjectHandle object, float time, std::int32_t event, std::int32_t success)
{
    // After the records of equal time, so equal times keep arrival order; times
    // mostly come in order, so this is mostly the end.
    const auto after = std::upper_bound(log_.begin(), log_.end(), time,
                                        [](float t, const Log::value_type& entry) { return t < entry.first; });
    log_.emplace(after, time, Record{time, object, event, success});
}

void Statistics::on_ranged_miss(RangedMissMessage& message) { record(message.shooter, message.time, kRangedAttack, 0); }

void Statistics::on_ranged_hit(RangedHitMessage& message)
{
    record(message.shooter, message.time, kRangedAttack, 1);
    record(message.target, message.time, kRangedHitTaken, 1);
}

void Statistics::on_close_hit(CloseHitMessage& message)
{
    record(message.attacker, message.time, kCloseAttack, 1);
    record(message.target, message.time, kCloseHitTaken, 1);
}

void Statistics::on_death(DeathMessage& message)
{
    record(message.killer, message.time, kKill, 1);
    record(message.victim, message.time, kDeath, 1);
}
