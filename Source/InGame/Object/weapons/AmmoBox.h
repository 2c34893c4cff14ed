#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ProjectileManager;

// What one shot of a projectile type does to one ammunition type: a negative
// change takes units and limits the shots, a positive one gives units.
struct AmmoRequirement {
    std::int32_t type = 0;
    std::int32_t change = 0;
};
using AmmoRequirements = std::vector<AmmoRequirement>;

// A car's ammunition: one count per ammunition type of the projectile
// manager, each kept between 0 and its maximum. Made by
// ProjectileManager::create_ammo_box and freed with destroy.
class AmmoBox {
public:
    // Deletes box; null is allowed.
    static void destroy(AmmoBox* box);

    // The manager's number of ammunition types.
    int type_count() const;
    // The manager's index of the type name, -1 when unknown.
    int type_index(const std::string& name) const;
    // The manager's name of the type, empty for an index out of range.
    std::string type_name(int index) const;
    // The count of a type, 0 for an index out of range.
    std::uint32_t count(int index) const;
    // The most a type can hold.
    std::uint32_t max(int index) const;
    // Sets the most a type can hold (the count is cut to it); an index out of range changes nothing.
    void set_max(int index, std::uint32_t units);
    // Sets the count (at most the maximum); an index out of range changes nothing.
    void set_ammo(int index, std::uint32_t units);
    // Adds to the count (at most the maximum, never below 0); an index out of range changes nothing.
    void add_ammo(int index, std::int32_t amount);

    // The shots the counts allow: the smallest count / units taken over the
    // limiting entries, -1 when no entry limits.
    std::int32_t shots_available(const AmmoRequirements& requirements) const;
    // The same for a full box.
    std::int32_t shots_when_full(const AmmoRequirements& requirements) const;
    // One shot's changes, in list order.
    void apply_requirement(const AmmoRequirements& requirements);

    struct State;

private:
    friend class ProjectileManager;
    friend struct TestAccess;
    explicit AmmoBox(std::unique_ptr<State> state);
    ~AmmoBox();
    std::unique_ptr<State> state_;
};
