#include "engine/scene/noise_tables.h"

#include <cmath>
#include <utility>

#include "platform/win32/crt.h"

namespace qrn {

namespace {

NoiseTables tables;

// A gradient component: -1 to just under 1 in steps of 1/256.
float random_component()
{
    constexpr int kSize = static_cast<int>(NoiseTables::kSize);
    return static_cast<float>(win32::rand() % (2 * kSize) - kSize) / static_cast<float>(kSize);
}

// Scales the vector to unit length; a zero vector stays zero rather than
// turning into not-a-number.
template <std::size_t N>
void normalize(std::array<float, N>& v)
{
    float squares = 0.0f;
    for (const float c : v) squares += c * c;
    if (squares == 0.0f) return;
    const float scale = 1.0f / std::sqrt(squares);
    for (float& c : v) c *= scale;
}

}  // namespace

void init_noise_tables()
{
    constexpr std::uint32_t kSize = NoiseTables::kSize;
    win32::srand(0);
    for (std::uint32_t i = 0; i < kSize; ++i) {
        tables.permutation[i] = static_cast<std::int32_t>(i);
        tables.gradient1[i] = random_component();
        for (float& c : tables.gradient2[i]) c = random_component();
        normalize(tables.gradient2[i]);
        for (float& c : tables.gradient3[i]) c = random_component();
        normalize(tables.gradient3[i]);
    }
    for (std::uint32_t i = kSize - 1; i > 0; --i) {
        const auto j = static_cast<std::uint32_t>(win32::rand()) % kSize;
        std::swap(tables.permutation[i], tables.permutation[j]);
    }
    // In increasing order, so that entries 512 and 513 receive the copies of 0 and 1.
    for (std::uint32_t i = 0; i < kSize + 2; ++i) {
        tables.permutation[kSize + i] = tables.permutation[i];
        tables.gradient1[kSize + i] = tables.gradient1[i];
        tables.gradient2[kSize + i] = tables.gradient2[i];
        tables.gradient3[kSize + i] = tables.gradient3[i];
    }
}

const NoiseTables& noise_tables() noexcept { return tables; }

std::int32_t noise_permutation(std::uint32_t index) noexcept { return tables.permutation[index & 0xFF]; }

}  // namespace qrn
