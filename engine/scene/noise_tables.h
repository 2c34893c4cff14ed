#pragma once

#include <array>
#include <cstdint>

namespace qrn {

// The gradient-noise tables: a permutation of 0..255 and random unit gradients
// in one, two and three dimensions, each table repeated after its first 256
// entries so that lookups of an index plus 0..257 need no wrapping.
struct NoiseTables {
    static constexpr std::uint32_t kSize = 256;
    static constexpr std::uint32_t kEntries = 2 * kSize + 2;

    std::array<std::int32_t, kEntries> permutation{};
    std::array<float, kEntries> gradient1{};
    std::array<std::array<float, 2>, kEntries> gradient2{};
    std::array<std::array<float, 3>, kEntries> gradient3{};
};

// Fills the process-wide tables from win32::srand(0) and the win32::rand
// sequence that follows, which later rand calls continue; the tables are the
// same at every start whatever the generator held before. The engine context
// calls it while it is built.
void init_noise_tables();

// The process-wide tables (all zero before init_noise_tables).
const NoiseTables& noise_tables() noexcept;

// The permutation entry of the low 8 bits of index: a value 0..255.
std::int32_t noise_permutation(std::uint32_t index) noexcept;

}  // namespace qrn
