#pragma once

#include <cstdint>

namespace qrn {

// The pixel-format code and size of one image level.
struct ImageDescriptor {
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const ImageDescriptor&, const ImageDescriptor&) = default;
};

}  // namespace qrn
