#pragma once

#include <cstddef>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

// Memory layout of one pixel format as Direct3D lays out its surfaces:
// rows top first, tightly packed; DXT formats in rows of 4x4 blocks.
struct FormatInfo {
    UINT bytes_per_pixel = 0;  // 0 for block formats and unknown formats
    UINT block_bytes = 0;      // bytes per 4x4 block; 0 for plain formats
    bool depth = false;
    bool known = false;
};

FormatInfo format_info(D3DFORMAT format);

bool is_dxt(D3DFORMAT format);
bool is_depth_format(D3DFORMAT format);

// Bytes per row of pixels (per row of blocks for DXT formats).
UINT row_pitch(D3DFORMAT format, UINT width);
// Rows of the surface: the height, or the number of block rows.
UINT row_count(D3DFORMAT format, UINT height);
// Bytes of one surface of this size.
std::size_t surface_bytes(D3DFORMAT format, UINT width, UINT height);

// Side of mip level `level` of a side of `size`: halved per level, at least 1.
inline UINT level_size(UINT size, UINT level) { return (size >> level) ? (size >> level) : 1; }
// The full chain's level count for these sides (down to 1x1).
UINT full_level_count(UINT width, UINT height);

// Which formats the emulation can make, for CheckDeviceFormat and the
// resource-creation calls: usage 0 texture and surface formats, render-target
// formats, depth-stencil formats. DXT formats only when `dxt` is true.
HRESULT check_format(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format, bool dxt);

// Display and back-buffer formats a device can be made with.
bool is_display_format(D3DFORMAT format);
bool is_back_buffer_format(D3DFORMAT format);

}  // namespace d3d8
