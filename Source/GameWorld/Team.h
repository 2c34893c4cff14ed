#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {
class ArchiveLocator;
}
class TeamMember;

// How a group arranges itself behind its leader.
enum FormationType : std::int32_t {
    ARROW = 0,
    LINE = 1,
    QUEUE = 2,
    CLAW = 3,
};

// One record of a team's formations file.
struct Formation {
    std::array<std::int32_t, 26> types{};  // per group slot a..z; the file fills a, b and c
    qrn::Vector3 beta_offset;              // station of group b's leader
    qrn::Vector3 gamma_offset;             // station of group c's leader
    std::string name;                      // display name
};

// One group of a team: its members in join order (element 0 leads). Members
// are not owned.
class TeamGroup {
public:
    std::int32_t formation_type = ARROW;
    std::vector<TeamMember*> members;

    bool contains(const TeamMember* member) const;
    // Appends member and records this group in it; throws std::runtime_error
    // "TeamGroup::join - Cant join twice!!!" when it is already here.
    void join(TeamMember* member);
    // Removes every entry with member's handle, keeping the order of the rest.
    void leave(TeamMember* member);
    // TeamMember::order on every member in order.
    void order(std::int32_t kind, std::int32_t argument, bool replace);
    // Arranges the members in the formation type (snap moves them at once).
    void set_formation(std::int32_t type, bool snap);
    // The members' summed current health; 0 when empty.
    float total_health() const;
};

// One side's drivers in 26 groups a..z, with the formations of its file.
// The play field owns the six teams; drivers leave their team when destroyed.
class Team {
public:
    static constexpr int kGroups = 26;

    // Reads the formations file file_name through locator; a file that cannot
    // be read or understood throws std::runtime_error
    // "Team::Team - Bad formations file: " followed by the file name.
    Team(std::string name, std::uint32_t owner, const std::string& file_name, const qrn::ArchiveLocator& locator);
    // A team without formation records (set_formation then does nothing).
    Team(std::string name, std::uint32_t owner);
    virtual ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Joins member to group index (-1 means group a) and records the team in it.
    void join(TeamMember* member, std::int32_t group_index);
    // When member belongs to this team, removes it from every group in use;
    // the member's own fields stay as they are.
    void leave(TeamMember* member);
    // -1: the first member of the first group with members; otherwise the
    // group's first member; null when there is none.
    TeamMember* group_leader(std::int32_t group_index) const;
    // The order to one group, or with -1 to every group in use.
    void order(std::int32_t kind, std::int32_t argument, std::int32_t group_index, bool replace);
    // Applies formation record index to the groups in use; nothing for an index outside the records.
    void set_formation(std::int32_t formation_index, bool snap);
    // -1 means group a.
    void set_group_formation(std::int32_t type, std::int32_t group_index, bool snap);
    // The lowest group without members; 0 when all have members.
    std::int32_t first_free_group() const;
    // 0..25 for one of this team's groups, -1 otherwise.
    std::int32_t group_index(const TeamGroup* group) const;
    TeamGroup& group(std::int32_t index) { return groups_.at(static_cast<std::size_t>(index)); }
    std::int32_t group_count() const { return group_count_; }
    const std::vector<Formation>& formations() const { return formations_; }
    const std::string& name() const { return name_; }
    std::uint32_t owner() const { return owner_; }

private:
    std::uint32_t owner_;
    std::string name_;
    std::array<TeamGroup, kGroups> groups_{};
    std::int32_t group_count_ = 0;
    std::vector<Formation> formations_;
};
