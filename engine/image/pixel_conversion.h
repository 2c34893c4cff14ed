#pragma once

#include <cstdint>

#include "engine/image/image_descriptor.h"

namespace qrn {

// Converts width x height pixels from source (in source.format) into
// destination (in destination.format); only the two codes are taken from the
// descriptors. source holds level_size(source.format, width, height) bytes and
// destination has room for level_size(destination.format, width, height).
//
// Equal codes copy. Colour channels are rescaled by truncating integer tables,
// so full intensity may come out one below the maximum (8-bit 255 becomes
// 5-bit 30). A channel the destination has and the source lacks is written at
// its maximum for alpha and as zero for colour. DXT sources are decoded in
// software into any destination with colour or alpha channels. Nothing is
// written into grey, palette or DXT destinations from another code, nor from
// palette sources.
void convert_pixels(const void* source, void* destination, const ImageDescriptor& source_format,
                    const ImageDescriptor& destination_format, std::uint32_t width, std::uint32_t height);

}  // namespace qrn
