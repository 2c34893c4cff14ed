#include "Source/InGame/Core/Clan.h"

#include <algorithm>
#include <utility>

Clan::Clan(std::string name, std::int32_t id) : name_(std::move(name)), id_(id) {}

bool Clan::is_friend(const Clan* other) const
{
    if (other == nullptr) return false;
    if (other->id_ == id_) return true;
    return std::find(allies_.begin(), allies_.end(), other->id_) != allies_.end();
}

void Clan::set_allies(const std::vector<const Clan*>& clans)
{
    for (const Clan* clan : clans) {
        if (clan == nullptr || clan->id_ == id_) continue;
        if (std::find(allies_.begin(), allies_.end(), clan->id_) == allies_.end()) allies_.push_back(clan->id_);
    }
}
