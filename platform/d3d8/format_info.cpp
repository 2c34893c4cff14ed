#include "platform/d3d8/format_info.h"

namespace d3d8 {

FormatInfo format_info(D3DFORMAT format)
{
    FormatInfo info;
    info.known = true;
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            info.bytes_per_pixel = 4;
            break;
        case D3DFMT_R8G8B8:
            info.bytes_per_pixel = 3;
            break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
            info.bytes_per_pixel = 2;
            break;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
            info.bytes_per_pixel = 1;
            break;
        case D3DFMT_DXT1:
            info.block_bytes = 8;
            break;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            info.block_bytes = 16;
            break;
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D16:
            info.bytes_per_pixel = 2;
            info.depth = true;
            break;
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            info.bytes_per_pixel = 4;
            info.depth = true;
            break;
        default:
            info.known = false;
            break;
    }
    return info;
}

bool is_dxt(D3DFORMAT format) { return format_info(format).block_bytes != 0; }

bool is_depth_format(D3DFORMAT format) { return format_info(format).depth; }

UINT row_pitch(D3DFORMAT format, UINT width)
{
    const FormatInfo info = format_info(format);
    if (info.block_bytes) return ((width + 3) / 4) * info.block_bytes;
    return width * info.bytes_per_pixel;
}

UINT row_count(D3DFORMAT format, UINT height) { return is_dxt(format) ? (height + 3) / 4 : height; }

std::size_t surface_bytes(D3DFORMAT format, UINT width, UINT height)
{
    return std::size_t(row_pitch(format, width)) * row_count(format, height);
}

UINT full_level_count(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT side = width > height ? width : height; side > 1; side >>= 1) ++levels;
    return levels;
}

namespace {

bool is_texture_format(D3DFORMAT format, bool dxt)
{
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
            return true;
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return dxt;
        default:
            return false;
    }
}

bool is_render_target_format(D3DFORMAT format)
{
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return true;
        default:
            return false;
    }
}

}  // namespace

HRESULT check_format(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format, bool dxt)
{
    if (type != D3DRTYPE_SURFACE && type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE) {
        return D3DERR_NOTAVAILABLE;
    }
    if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        // Depth buffers are render buffers: no depth textures.
        return type == D3DRTYPE_SURFACE && is_depth_format(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) return is_render_target_format(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return is_texture_format(format, dxt) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

bool is_display_format(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool is_back_buffer_format(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || is_display_format(format); }

}  // namespace d3d8
