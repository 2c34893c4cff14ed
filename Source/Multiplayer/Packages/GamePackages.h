#pragma once
// Start-up registration of the game's 26 package kinds with the net system.

#include <array>
#include <cstdint>

namespace net {
class netSystem;
}

// The game packages' type ids in registration order.
extern const std::array<uint32_t, 26> kGamePackageTypeIds;

// Registers the 26 game package factories in the order of
// kGamePackageTypeIds. A type id that has a factory already keeps it.
void registerGamePackages(net::netSystem& system);
