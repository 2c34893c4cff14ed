#include "Source/GameWorld/Team.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Source/GameWorld/DeclDatabase.h"
#include "Source/GameWorld/FormationGeometry.h"
#include "Source/InGame/Core/TeamMember.h"
#include "engine/io/archive_locator.h"
#include "engine/math/matrix.h"

namespace {

// The order every member of a group gets when the group forms up.
constexpr std::int32_t kFormUpOrder = 12;
constexpr float kSpacing = 200.0f;

// Group indices are -1 (group a) or 0..25.
std::size_t slot(std::int32_t group_index)
{
    if (group_index < -1 || group_index >= Team::kGroups) throw std::out_of_range("Team - group index out of range");
    return group_index == -1 ? 0u : static_cast<std::size_t>(group_index);
}

// A type word names its type by prefix, tried in the order of the types.
std::int32_t formation_type(const std::string& word)
{
    static const std::pair<const char*, std::int32_t> words[] = {
        {"ARROW", ARROW}, {"LINE", LINE}, {"QUEUE", QUEUE}, {"CLAW", CLAW}};
    for (const auto& [prefix, type] : words)
        if (word.starts_with(prefix)) return type;
    throw std::runtime_error("Unknown formation type");
}

std::vector<Formation> read_formations(const std::string& file_name, const qrn::ArchiveLocator& locator)
{
    DeclDatabase database;
    {
        const std::unique_ptr<qrn::Archive> archive = locator.open(file_name);
        if (!archive) throw std::runtime_error("missing");
        database.load(*archive);
    }
    std::int32_t count = 0;
    database.get_integer("formcount", count);
    std::vector<Formation> formations;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string form = "form" + std::to_string(i);
        Formation formation;
        database.get_string(form + ".name", formation.name);
        static const char* const type_names[] = {".alphaformtype", ".betaformtype", ".gammaformtype"};
        for (std::size_t g = 0; g < 3; ++g) {
            std::string word;
            database.get_string(form + type_names[g], word);
            formation.types[g] = formation_type(word);
        }
        database.get_float(form + ".betaposx", formation.beta_offset.x);
        database.get_float(form + ".betaposy", formation.beta_offset.y);
        database.get_float(form + ".gammaposx", formation.gamma_offset.x);
        database.get_float(form + ".gammaposy", formation.gamma_offset.y);
        formations.push_back(std::move(formation));
    }
    return formations;
}

// Squared length or distance as the whole number (truncated) that the running
// minimum is kept as: a later candidate wins only when strictly below it.
template <class Score>
std::size_t first_smallest(std::size_t count, Score score)
{
    std::size_t best = 0;
    double best_whole = std::trunc(score(0));
    for (std::size_t i = 1; i < count; ++i) {
        const double value = score(i);
        if (value < best_whole) {
            best = i;
            best_whole = std::trunc(value);
        }
    }
    return best;
}

double squared(const qrn::Vector3& v)
{
    return static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z;
}

}  // namespace

void place_along_arms(const std::vector<qrn::Vector3>& arms, std::vector<TeamMember*> members, TeamMember* leader,
                      float spacing, bool snap)
{
    if (arms.empty()) throw std::runtime_error("formation internal error");
    const float leader_radius = leader->radius();
    std::vector<qrn::Vector3> tips;
    for (const qrn::Vector3& arm : arms) tips.push_back((leader_radius + spacing) * arm);
    while (!members.empty()) {
        const std::size_t k = first_smallest(tips.size(), [&](std::size_t i) { return squared(tips[i]); });
        const qrn::Matrix* frame = leader->transform();
        const qrn::Vector3 point = frame != nullptr ? frame->transform_point(tips[k]) : tips[k];
        const std::size_t nearest = first_smallest(members.size(), [&](std::size_t i) {
            const qrn::Vector3* position = members[i]->position();
            return squared((position != nullptr ? *position : qrn::Vector3{}) - point);
        });
        TeamMember* const member = members[nearest];
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(nearest));
        if (member == leader) continue;
        const float radius = member->radius();
        tips[k] += radius * arms[k];
        member->set_formation_offset(tips[k].x, tips[k].y, tips[k].z);
        if (snap) member->snap_to_formation();
        tips[k] += (radius + spacing) * arms[k];
    }
}

void form_group(std::vector<TeamMember*> members, TeamMember* leader, std::int32_t type, bool snap, float spacing)
{
    if (leader == nullptr) throw std::runtime_error("tried to form arrow with no leader");
    std::vector<qrn::Vector3> arms;
    switch (type) {
    case ARROW: arms = {{-0.707f, 0.0f, -0.707f}, {-0.707f, 0.0f, 0.707f}}; break;
    case LINE: arms = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}}; break;
    case QUEUE: arms = {{-1.0f, 0.0f, 0.0f}}; break;
    case CLAW: arms = {{0.707f, 0.0f, -0.707f}, {0.707f, 0.0f, 0.707f}}; break;
    default: throw std::runtime_error("Not a good Formation");
    }
    place_along_arms(arms, std::move(members), leader, spacing, snap);
}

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
    for (TeamMember* member : members) member->order(kind, argument, replace);
}

void TeamGroup::set_formation(std::int32_t type, bool snap)
{
    if (members.empty()) return;
    formation_type = type;
    TeamMember* const leader = members.front();
    std::vector<TeamMember*> others(members.begin() + 1, members.end());
    for (TeamMember* member : members) member->order(kFormUpOrder, -1, true);
    form_group(std::move(others), leader, type, snap, kSpacing);
}

float TeamGroup::total_health() const
{
    float sum = 0.0f;
    for (const TeamMember* member : members) sum += member->health;
    return sum;
}

Team::Team(std::string name, std::uint32_t owner, const std::string& file_name, const qrn::ArchiveLocator& locator)
    : owner_(owner), name_(std::move(name))
{
    try {
        formations_ = read_formations(file_name, locator);
    } catch (const std::exception&) {
        throw std::runtime_error("Team::Team - Bad formations file: " + file_name);
    }
}

Team::Team(std::string name, std::uint32_t owner) : owner_(owner), name_(std::move(name)) {}

Team::~Team() = default;

void Team::join(TeamMember* member, std::int32_t group_index)
{
    const std::size_t index = slot(group_index);
    group_count_ = std::max(group_count_, static_cast<std::int32_t>(index) + 1);
    groups_[index].join(member);
    member->set_team(this);
}

void Team::leave(TeamMember* member)
{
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
    const std::size_t index = slot(group_index);
    if (group_index >= group_count_ || groups_[index].members.empty()) return nullptr;
    return groups_[index].members.front();
}

void Team::order(std::int32_t kind, std::int32_t argument, std::int32_t group_index, bool replace)
{
    if (group_index == -1) {
        for (std::int32_t i = 0; i < group_count_; ++i)
            groups_[static_cast<std::size_t>(i)].order(kind, argument, replace);
        return;
    }
    groups_[slot(group_index)].order(kind, argument, replace);
}

void Team::set_formation(std::int32_t formation_index, bool snap)
{
    if (formation_index < 0 || static_cast<std::size_t>(formation_index) >= formations_.size()) return;
    const Formation& formation = formations_[static_cast<std::size_t>(formation_index)];
    for (std::int32_t i = 0; i < group_count_; ++i)
        groups_[static_cast<std::size_t>(i)].set_formation(formation.types[static_cast<std::size_t>(i)], snap);
    const qrn::Vector3& beta = formation.beta_offset;
    const qrn::Vector3& gamma = formation.gamma_offset;
    if (!groups_[1].members.empty()) groups_[1].members.front()->set_formation_offset(beta.x, beta.y, beta.z);
    if (!groups_[2].members.empty()) groups_[2].members.front()->set_formation_offset(gamma.x, gamma.y, gamma.z);
}

void Team::set_group_formation(std::int32_t type, std::int32_t group_index, bool snap)
{
    groups_[slot(group_index)].set_formation(type, snap);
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
