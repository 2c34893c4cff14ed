#include "engine/D3DDriver/d3d_formats.h"

#include <array>

#include "engine/image/pixel_format.h"

namespace qrn {

d3d8::D3DFORMAT d3d_format_of_code(std::uint32_t code)
{
    using namespace d3d8;
    static constexpr std::array<D3DFORMAT, kPixelFormatCount> kFormats{
        D3DFMT_UNKNOWN,  D3DFMT_A8,       D3DFMT_R3G3B2,   D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5, D3DFMT_X4R4G4B4, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_R8G8B8,
        D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_P8,       D3DFMT_A8P8,     D3DFMT_DXT1,
        D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
    };
    return code < kFormats.size() ? kFormats[code] : D3DFMT_UNKNOWN;
}

}  // namespace qrn
