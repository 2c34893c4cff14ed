#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

class TeamMember;

// Gives each of members its station behind leader in formation type (the
// FormationType values), spacing apart. Throws std::runtime_error "tried to
// form arrow with no leader" for a null leader and "Not a good Formation" for
// an unknown type.
void form_group(std::vector<TeamMember*> members, TeamMember* leader, std::int32_t type, bool snap, float spacing);

// Fills the arms (directions in the leader's local frame) outward, always
// extending the shortest arm, and gives each slot to the nearest remaining
// member through TeamMember::set_formation_offset; with snap the member moves
// there at once. Throws std::runtime_error "formation internal error" without arms.
void place_along_arms(const std::vector<qrn::Vector3>& arms, std::vector<TeamMember*> members, TeamMember* leader,
                      float spacing, bool snap);
