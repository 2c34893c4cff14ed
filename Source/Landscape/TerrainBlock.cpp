#include "Source/Landscape/TerrainBlock.h"

#include <memory>
#include <stdexcept>

#include "Source/Shell/data_file_index.h"
#include "engine/io/file_data_store.h"

namespace {

constexpr std::uint32_t kTargaHeader = 18;

// The pixels of one block image, checked: an uncompressed true-colour Targa without
// image id and colour map, of the wanted depth, whose size is `width` x `height` (or,
// for the first image, sets them), holding every pixel.
struct BlockImage {
    std::vector<std::uint8_t> pixels;  // from byte 18 on, row after row as stored
};

[[noreturn]] void refuse(const std::string& block, const std::string& file, const std::string& why)
{
    throw std::runtime_error("Block " + block + ": " + file + " " + why);
}

// Reads the image; answers false when the file cannot be opened.
bool read_image(const std::string& block, const std::string& file, int bytes_per_pixel, int& width, int& height,
                BlockImage& image)
{
    auto store =
        std::make_unique<qrn::FileDataStore>(file, win32::OPEN_EXISTING, win32::GENERIC_READ, win32::FILE_SHARE_READ);
    if (!store->is_open()) return false;
    const std::uint64_t size = store->size();
    std::uint8_t header[kTargaHeader] = {};
    if (size < kTargaHeader || store->read(0, header, kTargaHeader) != kTargaHeader)
        refuse(block, file, "is too short for a Targa header");
    if (header[0] != 0 || header[1] != 0 || header[2] != 2)
        refuse(block, file, "is not an uncompressed true-colour Targa without image id and colour map");
    if (header[16] != bytes_per_pixel * 8)
        refuse(block, file,
               "has " + std::to_string(header[16]) + " bits per pixel, not " + std::to_string(bytes_per_pixel * 8));
    const int image_width = header[12] | (header[13] << 8);
    const int image_height = header[14] | (header[15] << 8);
    if (width == 0) {
        if (image_width < 1 || image_height < 1 || image_width > TerrainBlock::kMaxSide ||
            image_height > TerrainBlock::kMaxSide)
            refuse(block, file,
                   "has an unusable size of " + std::to_string(image_width) + " x " + std::to_string(image_height));
        width = image_width;
        height = image_height;
    } else if (image_width != width || image_height != height) {
        refuse(block, file,
               "is " + std::to_string(image_width) + " x " + std::to_string(image_height) + ", not the map image's " +
                   std::to_string(width) + " x " + std::to_string(height));
    }
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) *
                                static_cast<std::uint32_t>(bytes_per_pixel);
    if (size < kTargaHeader + bytes) refuse(block, file, "is cut short");
    image.pixels.resize(bytes);
    if (store->read(kTargaHeader, image.pixels.data(), static_cast<std::uint32_t>(bytes)) != bytes)
        refuse(block, file, "could not be read");
    return true;
}

}  // namespace

TerrainBlock::TerrainBlock() = default;

bool TerrainBlock::load(const std::string& map_name, const std::string& block_name)
{
    std::string folder;
    if (!DataFileIndex::find_file("maps", map_name, folder))
        throw std::runtime_error("Block " + block_name + " is no where to be found");
    const std::string base = folder + block_name;

    int width = 0, height = 0;
    BlockImage map, light, displacement, top;
    if (!read_image(block_name, base + "_map.tga", 4, width, height, map))
        throw std::runtime_error("Block " + block_name + "_map.tga is missing");
    if (!read_image(block_name, base + "_light.tga", 4, width, height, light))
        throw std::runtime_error("Block " + block_name + "_light.tga is missing");
    if (!read_image(block_name, base + "_displacement.tga", 3, width, height, displacement))
        throw std::runtime_error("Block " + block_name + "_displacement.tga is missing");
    const bool own_top = read_image(block_name, base + "_toplight.tga", 3, width, height, top);

    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto channel = [&](std::size_t per_sample) { return std::vector<std::uint8_t>(per_sample * count + 2, 0); };
    TerrainBlock loaded;
    loaded.width_ = width;
    loaded.height_ = height;
    loaded.heights_ = channel(1);
    loaded.blend_ = channel(1);
    loaded.weight_ = channel(1);
    loaded.surface_ = channel(1);
    loaded.light_ = channel(3);
    loaded.gravel_mask_ = channel(1);
    loaded.crater_floor_ = channel(1);
    loaded.out_of_bounds_.assign(count, 0);
    if (own_top) loaded.top_light_ = channel(3);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* m = &map.pixels[4 * i];
        loaded.heights_[i] = m[0];
        loaded.blend_[i] = m[1];
        loaded.weight_[i] = m[2];
        loaded.surface_[i] = m[3];
        const std::uint8_t* l = &light.pixels[4 * i];
        loaded.light_[3 * i] = l[0];
        loaded.light_[3 * i + 1] = l[1];
        loaded.light_[3 * i + 2] = l[2];
        loaded.gravel_mask_[i] = l[3];
        const std::uint8_t* d = &displacement.pixels[3 * i];
        loaded.out_of_bounds_[i] = d[0] > 128 ? 1 : 0;
        loaded.crater_floor_[i] = d[1];
        if (own_top)
            for (int c = 0; c < 3; ++c) loaded.top_light_[3 * i + c] = top.pixels[3 * i + c];
    }
    loaded.name_ = block_name.substr(0, kMaxName);
    *this = std::move(loaded);
    return true;
}

void TerrainBlock::clear()
{
    width_ = height_ = 0;
    for (auto* channel : {&heights_, &blend_, &light_, &top_light_, &weight_, &surface_, &gravel_mask_, &crater_floor_,
                          &out_of_bounds_})
        std::vector<std::uint8_t>().swap(*channel);
}
