#include "engine/render/light_indices.h"

namespace qrn {

std::uint32_t LightIndices::index_of(const Light* light)
{
    const auto [entry, added] = indices_.try_emplace(light, 0);
    if (!added) return entry->second;
    if (free_.empty()) {
        entry->second = next_++;
    } else {
        entry->second = free_.top();
        free_.pop();
    }
    return entry->second;
}

void LightIndices::release(const Light* light)
{
    const auto found = indices_.find(light);
    if (found == indices_.end()) return;
    free_.push(found->second);
    indices_.erase(found);
}

}  // namespace qrn
