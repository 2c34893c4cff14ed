#include "Source/InGame/Object/weapons/AmmoBox.h"

#include <algorithm>
#include <limits>

#include "Source/InGame/Object/weapons/AmmoBoxState.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"

AmmoBox::AmmoBox(std::unique_ptr<State> state) : state_(std::move(state)) {}
AmmoBox::~AmmoBox() = default;

void AmmoBox::destroy(AmmoBox* box) { delete box; }

int AmmoBox::type_count() const { return state_->manager->ammo_type_count(); }
int AmmoBox::type_index(const std::string& name) const { return state_->manager->ammo_type_index(name); }
std::string AmmoBox::type_name(int index) const { return state_->manager->ammo_type_name(index); }

namespace {

bool in_range(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// The smallest whole number of shots the units allow over the limiting entries, -1 without one.
template <class Units>
std::int32_t shots(const std::vector<Units>& units, const AmmoRequirements& requirements)
{
    bool limited = false;
    std::int64_t fewest = std::numeric_limits<std::int32_t>::max();
    for (const AmmoRequirement& entry : requirements) {
        if (entry.change >= 0 || !in_range(entry.type, units.size())) continue;
        const std::int64_t taken = -static_cast<std::int64_t>(entry.change);
        fewest = std::min(fewest, static_cast<std::int64_t>(units[static_cast<std::size_t>(entry.type)]) / taken);
        limited = true;
    }
    return limited ? static_cast<std::int32_t>(fewest) : -1;
}

}  // namespace

std::uint32_t AmmoBox::count(int index) const
{
    return in_range(index, state_->counts.size()) ? static_cast<std::uint32_t>(state_->counts[static_cast<std::size_t>(index)]) : 0;
}

std::uint32_t AmmoBox::max(int index) const
{
    return in_range(index, state_->maxima.size()) ? state_->maxima[static_cast<std::size_t>(index)] : 0;
}

void AmmoBox::set_max(int index, std::uint32_t units)
{
    if (!in_range(index, state_->maxima.size())) return;
    state_->maxima[static_cast<std::size_t>(index)] = units;
    auto& count = state_->counts[static_cast<std::size_t>(index)];
    count = std::min<std::int64_t>(count, units);
}

void AmmoBox::set_ammo(int index, std::uint32_t units)
{
    if (!in_range(index, state_->counts.size())) return;
    state_->counts[static_cast<std::size_t>(index)] = std::min<std::int64_t>(units, max(index));
}

void AmmoBox::add_ammo(int index, std::int32_t amount)
{
    if (!in_range(index, state_->counts.size())) return;
    auto& count = state_->counts[static_cast<std::size_t>(index)];
    count = std::clamp<std::int64_t>(count + amount, 0, max(index));
}

std::int32_t AmmoBox::shots_available(const AmmoRequirements& requirements) const
{
    return shots(state_->counts, requirements);
}

std::int32_t AmmoBox::shots_when_full(const AmmoRequirements& requirements) const
{
    return shots(state_->maxima, requirements);
}

void AmmoBox::apply_requirement(const AmmoRequirements& requirements)
{
    for (const AmmoRequirement& entry : requirements) add_ammo(entry.type, entry.change);
}
