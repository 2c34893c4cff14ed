#include "engine/image/archive_image_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/image/image_parser_exception.h"
#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"
#include "engine/io/archive_locator.h"
#include "engine/io/archive_values.h"

namespace qrn {

Archive& ArchiveImageParser::open_archive()
{
    if (!locator()) throw AssertionException("locator()!=0", __FILE__, __LINE__);
    archive_ = locator()->open(file_name());
    if (!archive_) throw std::runtime_error("Image parser cannot open " + file_name() + ".");
    return *archive_;
}

Archive& ArchiveImageParser::archive()
{
    if (!archive_) throw AssertionException("_archive.get()!=0", __FILE__, __LINE__);
    return *archive_;
}

void ArchiveImageParser::refuse(const std::string& reason) const { throw ImageParserException(file_name(), reason); }

void LevelChainParser::build_levels(std::uint32_t first_offset, std::uint32_t count)
{
    levels_.clear();
    const std::uint32_t w = descriptor_.width;
    const std::uint32_t h = descriptor_.height;
    if (w == 0 || h == 0) refuse("Image has no pixels");
    // A chain never goes below one pixel on the larger side.
    count = std::min(count, static_cast<std::uint32_t>(std::bit_width(std::max(w, h))));
    std::uint64_t offset = first_offset;
    const std::uint64_t file_size = archive().size();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t size = level_size(descriptor_.format, std::max(w >> i, 1u), std::max(h >> i, 1u));
        if (offset + size > file_size) refuse("Image data is truncated");
        levels_.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)});
        offset += size;
    }
}

void LevelChainParser::read(void* destination, const ImageDescriptor& wanted)
{
    Archive& file = archive();
    if (levels_.empty()) return;
    // The level whose larger side matches the wanted larger side.
    const std::uint32_t m = std::max(wanted.width, wanted.height);
    std::uint32_t s = std::max(descriptor_.width, descriptor_.height);
    std::size_t index = 0;
    while (s != m && index + 1 < levels_.size()) {
        s >>= 1;
        ++index;
    }
    const Level& level = levels_[index];
    const ImageDescriptor stored{descriptor_.format, std::max(descriptor_.width >> index, 1u),
                                 std::max(descriptor_.height >> index, 1u)};
    file.set_position(level.offset);
    if (wanted == stored) {
        read_values(file, static_cast<std::uint8_t*>(destination), level.size);
        return;
    }
    // Read into scratch, padded with zeros to what the conversion reads at the wanted size.
    const std::uint64_t needed = level_size(stored.format, wanted.width, wanted.height);
    std::vector<std::uint8_t> scratch(std::max<std::uint64_t>(level.size, needed));
    read_values(file, scratch.data(), level.size);
    convert_pixels(scratch.data(), destination, stored, wanted, wanted.width, wanted.height);
}

}  // namespace qrn
