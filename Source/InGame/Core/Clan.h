#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One side of a match. Every hostility decision asks a clan whether another is
// a friend; a null clan is an enemy of every clan. The play field owns the five
// clans of a map; everything else holds plain pointers. Alliances are one-way:
// A listing B does not make B list A.
class Clan {
public:
    Clan(std::string name, std::int32_t id);

    // False for null; true for the same id; otherwise true when other's id is an ally.
    bool is_friend(const Clan* other) const;
    // The negation of is_friend, so null counts as an enemy.
    bool is_enemy(const Clan* other) const { return !is_friend(other); }
    // Appends, in list order, every listed clan's id that is neither this
    // clan's own nor already an ally; existing allies stay. Null entries are skipped.
    void set_allies(const std::vector<const Clan*>& clans);
    void clear_allies() { allies_.clear(); }

    const std::string& name() const { return name_; }
    std::int32_t id() const { return id_; }
    const std::vector<std::int32_t>& allies() const { return allies_; }

private:
    std::string name_;
    std::int32_t id_;
    std::vector<std::int32_t> allies_;  // never this clan's own id, never twice
};
