#include "tests/fakes/GameWorld/FakeTeam.h"

#include <algorithm>
#include <stdexcept>

#include "Source/InGame/Core/TeamMember.h"

namespace fake_team {

CallLog& log()
{
    static CallLog calls;
    return calls;
}

}  // namespace fake_team

bool TeamGroup::contains(const TeamMember* member) const
{
    return std::find(members.begin(), members.end(), member) != members.end();
}

void TeamGroup::join(TeamMember* member)
{
    if (contains(member)) throw std::runtime_error("TeamGroup::join - Cant join twice!!!");
    members.push_back(member);
    member->set_group(this);
}

void TeamGroup::leave(TeamMember* member)
{
    const ObjectHandle handle = member->handle();
    std::erase_if(members, [handle](const TeamMember* m) { return m->handle() == handle; });
}

void TeamGroup::order(std::int32_t kind, std::int32_t argument, bool replace)
{
    fake_team::log().add("TeamGroup::order", kind, argument, replace);
    for (TeamMember* member : members) member->order(kind, argument, replace);
}

void TeamGroup::set_formation(std::int32_t type, bool snap)
{
    fake_team::log().add("TeamGroup::set_formation", type, snap);
    formation_type = type;
}

float TeamGroup::total_health() const
{
    float sum = 0.0f;
    for (const TeamMember* member : members) sum += member->health;
    return sum;
}

Team::Team(std::string name, std::uint32_t owner, const std::string& file_name, const qrn::ArchiveLocator&)
    : owner_(owner), name_(std::move(name))
{
    fake_team::log().add("Team::Team", name_, owner, file_name);
}

Team::Team(std::string name, std::uint32_t owner) : owner_(owner), name_(std::move(name))
{
    fake_team::log().add("Team::Team", name_, owner);
}

Team::~Team() = default;

void Team::join(TeamMember* member, std::int32_t group_index)
{
    fake_team::log().add("Team::join", name_, member, group_index);
    const std::int32_t index = group_index == -1 ? 0 : group_index;
    if (index < 0 || index >= kGroups) throw std::out_of_range("Team::join - group index");
    group_count_ = std::max(group_count_, index + 1);
    groups_[static_cast<std::size_t>(index)].join(member);
    member->set_team(this);
}

void Team::leave(TeamMember* member)
{
    fake_team::log().add("Team::leave", name_, member);
    if (member->team() != this) return;
    for (std::int32_t i = 0; i < group_count_; ++i) groups_[static_cast<std::size_t>(i)].leave(member);
}

TeamMember* Team::group_leader(std::int32_t group_index) const
{
    if (group_index == -1) {
        for (const TeamGroup& group : groups_)
            if (!group.members.empty()) return group.members.front();
        return nullptr;
    }
    if (group_index < 0 || group_index >= group_count_) return nullptr;
    const TeamGroup& group = groups_[static_cast<std::size_t>(group_index)];
    return group.members.empty() ? nullptr : group.members.front();
}

void Team::order(std::int32_t kind, std::int32_t argument, std::int32_t group_index, bool replace)
{
    fake_team::log().add("Team::order", name_, kind, argument, group_index, replace);
    if (group_index == -1) {
        for (std::int32_t i = 0; i < group_count_; ++i)
            groups_[static_cast<std::size_t>(i)].order(kind, argument, replace);
    } else if (group_index >= 0 && group_index < group_count_) {
        groups_[static_cast<std::size_t>(group_index)].order(kind, argument, replace);
    }
}

void Team::set_formation(std::int32_t formation_index, bool snap)
{
    fake_team::log().add("Team::set_formation", name_, formation_index, snap);
}

void Team::set_group_formation(std::int32_t type, std::int32_t group_index, bool snap)
{
    fake_team::log().add("Team::set_group_formation", name_, type, group_index, snap);
}

std::int32_t Team::first_free_group() const
{
    for (std::int32_t i = 0; i < kGroups; ++i)
        if (groups_[static_cast<std::size_t>(i)].members.empty()) return i;
    return 0;
}

std::int32_t Team::group_index(const TeamGroup* group) const
{
    for (std::int32_t i = 0; i < kGroups; ++i)
        if (&groups_[static_cast<std::size_t>(i)] == group) return i;
    return -1;
}
