#pragma once

#include <cstdint>

#include "engine/image/image_descriptor.h"

namespace qrn {

// What a device's texture hardware allows, as its capabilities report it.
struct TextureCaps {
    bool pow2 = false;          // sides must be powers of two
    bool square_only = false;   // width must equal height
    bool mipmap = false;        // 2D textures may have mip levels
    bool cubemap = false;       // cube textures exist
    bool cubemap_pow2 = false;  // cube edges must be powers of two
    bool mip_cubemap = false;   // cube textures may have mip levels
    std::uint32_t max_width = 0;
    std::uint32_t max_height = 0;
    std::uint32_t max_aspect_ratio = 0;  // 0: no limit
};

// Size and mip-level count of a device texture.
struct TextureLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t levels = 1;

    friend bool operator==(const TextureLayout&, const TextureLayout&) = default;
};

// The layout of a 2D texture for an image of `image` size with `stored_levels`
// mip levels (0: unlimited) in the device format of code `device_code`. With
// `reduced` on, the size is halved when the producer can resample (`scalable`)
// or has more than one stored level. Then the aspect-ratio limit, powers of
// two, DXT blocks (multiples of 4), square-only and the maximum sides apply;
// levels go down to 4 pixels on the smaller side, no further than stored.
TextureLayout simple_texture_layout(const ImageDescriptor& image, int stored_levels, bool scalable,
                                    std::uint32_t device_code, const TextureCaps& caps, bool reduced);

// The layout of a cube texture from its first face: the edge is the larger
// side (the reduced-size switch does not apply), rounded as the caps and a DXT
// code require; levels halve down to 1 pixel, no further than stored. Throws
// CapabilityViolationException when the device has no cube textures.
TextureLayout cube_texture_layout(const ImageDescriptor& face, int stored_levels, std::uint32_t device_code,
                                  const TextureCaps& caps);

}  // namespace qrn
