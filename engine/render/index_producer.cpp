#include "engine/render/index_producer.h"

#include "engine/render/device_set.h"

namespace qrn {

IndexProducer::~IndexProducer() { DeviceSet::index_producer_destroyed(this); }

std::uint64_t primitive_vertex_count(std::uint32_t primitive_type, std::uint32_t primitives)
{
    constexpr std::uint32_t kMultiplier[] = {1, 2, 1, 3, 1, 1};
    constexpr std::uint32_t kAddend[] = {0, 0, 1, 0, 2, 2};
    if (primitive_type > IndexProducer::TRIANGLE_FAN) return 0;
    return std::uint64_t{primitives} * kMultiplier[primitive_type] + kAddend[primitive_type];
}

}  // namespace qrn
