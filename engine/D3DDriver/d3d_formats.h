#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8_types.h"

namespace qrn {

// The Direct3D format that pixel-format code `code` stands for (DXT1 for both
// DXT1 codes); D3DFMT_UNKNOWN for the grey code and for invalid codes.
d3d8::D3DFORMAT d3d_format_of_code(std::uint32_t code);

}  // namespace qrn
