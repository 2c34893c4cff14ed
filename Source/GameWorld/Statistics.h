#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/ObjectHandle.h"

class GameWorld;

// The combat log of one game: one record per object involved in a shot, a
// hit, a death or a kill, ordered by the messages' times. Records of equal
// time keep their arrival order. Handles are logged as the messages carry
// them, without looking objects up. Kept in memory only, for the life of the
// game world that owns it; main thread only.
class Statistics final : public MessageReceiver {
public:
    // Event codes.
    static constexpr std::int32_t kRangedAttack = 0;
    static constexpr std::int32_t kCloseAttack = 1;
    static constexpr std::int32_t kRangedHitTaken = 2;
    static constexpr std::int32_t kCloseHitTaken = 3;
    static constexpr std::int32_t kDeath = 4;
    static constexpr std::int32_t kKill = 5;

    struct Record {
        float time = 0.0f;
        ObjectHandle object = kNoObject;
        std::int32_t event = 0;
        std::int32_t success = 0;  // 1 for an event that happened, 0 for a missed shot
    };
    // (time, record) in time order; a vector so that logging a record
    // allocates only when the log outgrows its room, which doubles.
    using Log = std::vector<std::pair<float, Record>>;
    // The room the log has from the start: a long game's worth of combat.
    static constexpr std::size_t kReservedRecords = 4096;

    // An empty log with its room; registers with the router when one exists.
    explicit Statistics(GameWorld* world);
    // Leaves the router and drops the log.
    ~Statistics();
    Statistics(const Statistics&) = delete;
    Statistics& operator=(const Statistics&) = delete;

    // Adds a record under time, after any records of the same time.
    void record(ObjectHandle object, float time, std::int32_t event, std::int32_t success);
    const Log& log() const { return log_; }

    void on_ranged_miss(RangedMissMessage& message) override;
    void on_ranged_hit(RangedHitMessage& message) override;
    void on_close_hit(CloseHitMessage& message) override;
    void on_death(DeathMessage& message) override;

private:
    [[maybe_unused]] GameWorld* world_;  // the owning world; the log needs nothing of it
    Log log_;
};
