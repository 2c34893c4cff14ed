#pragma once

#include "Source/GameWorld/Team.h"
#include "tests/fakes/support/CallLog.h"

// The link fake of Team and TeamGroup: joins and leaves keep the groups as the
// real team does (so group_leader and total_health answer from them), orders
// are passed on to the members, formations are only recorded, and nothing is
// read from files. Every call of every team lands in one log, with the
// team's name as its first argument.
namespace fake_team {

CallLog& log();

}  // namespace fake_team
