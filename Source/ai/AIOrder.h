#pragma once

#include <cstdint>

// The order codes a computer driver takes (TeamMember::order). Codes 15 to 18
// exist but are not supported; other codes are no orders.
namespace AIOrder {

inline constexpr std::int32_t kEmpty = 1;
inline constexpr std::int32_t kWait = 2;
inline constexpr std::int32_t kGuard = 3;
inline constexpr std::int32_t kAttack = 4;                // argument: target handle, -1 none
inline constexpr std::int32_t kAssist = 5;
inline constexpr std::int32_t kProtect = 6;               // argument: handle, -1 the team leader's order word
inline constexpr std::int32_t kProtectGroupLeader = 7;
inline constexpr std::int32_t kProtectTeamLeader = 8;
inline constexpr std::int32_t kPatrolPath = 9;            // argument: path letter 0..24, negative keeps the path
inline constexpr std::int32_t kProtectPath = 10;
inline constexpr std::int32_t kFollowPath = 11;
inline constexpr std::int32_t kMoveFormation = 12;        // also the start-up order of a new group
inline constexpr std::int32_t kFlee = 13;
inline constexpr std::int32_t kScatter = 14;
inline constexpr std::int32_t kFirstUnsupported = 15;
inline constexpr std::int32_t kLast = 18;

}  // namespace AIOrder
