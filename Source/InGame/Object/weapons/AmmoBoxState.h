#pragma once

#include <cstdint>
#include <vector>

#include "Source/InGame/Object/weapons/AmmoBox.h"

// The box's counts, signed so that taking more than is there stops at 0; one
// count and one maximum per ammunition type the manager knew at creation.
struct AmmoBox::State {
    ProjectileManager* manager = nullptr;
    std::vector<std::int64_t> counts;
    std::vector<std::uint32_t> maxima;
};
