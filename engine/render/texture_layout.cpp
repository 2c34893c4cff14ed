#include "engine/render/texture_layout.h"

#include <algorithm>
#include <bit>

#include "engine/image/pixel_format.h"
#include "engine/render/render_exceptions.h"

namespace qrn {

namespace {

std::uint32_t round_up_to_power_of_two(std::uint32_t side)
{
    return side > 0x80000000u ? 0x80000000u : std::bit_ceil(side);
}

std::uint32_t round_up_to_block(std::uint32_t side) { return side > 0xFFFFFFFCu ? 0xFFFFFFFCu : (side + 3) & ~3u; }

// stored_levels of 0 or less means no limit.
bool below_stored(std::uint32_t count, int stored_levels)
{
    return stored_levels <= 0 || count < static_cast<std::uint32_t>(stored_levels);
}

}  // namespace

TextureLayout simple_texture_layout(const ImageDescriptor& image, int stored_levels, bool scalable,
                                    std::uint32_t device_code, const TextureCaps& caps, bool reduced)
{
    const int r = reduced ? 1 : 0;
    std::uint32_t w = image.width;
    std::uint32_t h = image.height;
    if (scalable || stored_levels > r) {
        w >>= r;
        h >>= r;
    }
    w = std::max(w, 1u);
    h = std::max(h, 1u);
    if (const std::uint32_t ratio = caps.max_aspect_ratio) {
        if (w / h > ratio) {
            h = w / ratio;
        } else if (h / w > ratio) {
            w = h / ratio;
        }
    }
    if (caps.pow2) {
        w = round_up_to_power_of_two(w);
        h = round_up_to_power_of_two(h);
    }
    if (is_dxt(device_code)) {
        w = round_up_to_block(w);
        h = round_up_to_block(h);
    }
    if (caps.square_only) w = h = std::max(w, h);
    w = std::min(w, caps.max_width);
    h = std::min(h, caps.max_height);

    std::uint32_t levels = 1;
    if (caps.mipmap) {
        std::uint32_t count = 0;
        for (std::uint32_t m = std::min(w, h); m >= 4 && below_stored(count, stored_levels); m >>= 1) ++count;
        levels = std::max(count, 1u);
    }
    return {w, h, levels};
}

TextureLayout cube_texture_layout(const ImageDescriptor& face, int stored_levels, std::uint32_t device_code,
                                  const TextureCaps& caps)
{
    if (!caps.cubemap) throw CapabilityViolationException();
    std::uint32_t s = std::max({face.width, face.height, 1u});
    if (caps.cubemap_pow2) s = round_up_to_power_of_two(s);
    if (is_dxt(device_code)) s = round_up_to_block(s);
    s = std::min(s, caps.max_width);
    s = std::min(s, caps.max_height);

    std::uint32_t levels = 1;
    if (caps.mip_cubemap) {
        levels = static_cast<std::uint32_t>(std::bit_width(std::max(s, 1u)));
        if (stored_levels > 0) levels = std::min(levels, static_cast<std::uint32_t>(stored_levels));
    }
    return {s, s, levels};
}

}  // namespace qrn
