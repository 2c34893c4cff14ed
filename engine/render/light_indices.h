#pragma once

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

namespace qrn {

class Light;

// The graphics light index of every light a device has uploaded. A light seen
// for the first time takes the lowest free index; the index stays its own
// across device resets, and is freed when the light is destroyed, so the
// table does not grow with every light a long session makes.
class LightIndices {
public:
    // The light's index, handed out at its first call.
    std::uint32_t index_of(const Light* light);
    // Frees the light's index (the device's light_destroyed); a light never seen is ignored.
    void release(const Light* light);

    std::size_t size() const noexcept { return indices_.size(); }

private:
    std::unordered_map<const Light*, std::uint32_t> indices_;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> free_;
    std::uint32_t next_ = 0;
};

}  // namespace qrn
