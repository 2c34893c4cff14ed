#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/Landscape/Landscape.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/file_archive_locator.h"
#include "tests/support/temp_folder.h"

namespace landscape_test {

// The channels of one block, as the test wants them written: one value per sample
// (colours three, blue green red), row-major.
struct BlockImages {
    int width = 0, height = 0;
    std::vector<std::uint8_t> heights, blend, weight, surface, light, gravel, out_of_bounds, crater_floor, top;
    bool with_top = false;

    BlockImages(int w, int h, std::uint8_t height_value = 128, std::uint8_t weight_value = 255)
        : width(w),
          height(h),
          heights(n(), height_value),
          blend(n(), 0),
          weight(n(), weight_value),
          surface(n(), 255),
          light(3 * n(), 127),
          gravel(n(), 0),
          out_of_bounds(n(), 0),
          crater_floor(n(), 0),
          top(3 * n(), 0)
    {
    }
    std::size_t n() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    std::size_t at(int column, int row) const { return static_cast<std::size_t>(row * width + column); }
};

// An uncompressed true-colour Targa of `pixels` (bytes_per_pixel each, rows as stored).
inline std::string targa(int width, int height, int bytes_per_pixel, const std::vector<std::uint8_t>& pixels)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(bytes_per_pixel * 8);
    file.append(pixels.begin(), pixels.end());
    return file;
}

// The four (or three) image files of a block: name + suffix -> bytes.
inline std::vector<std::pair<std::string, std::string>> block_files(const std::string& name, const BlockImages& b)
{
    std::vector<std::uint8_t> map, light, displacement, top;
    for (std::size_t i = 0; i < b.n(); ++i) {
        map.insert(map.end(), {b.heights[i], b.blend[i], b.weight[i], b.surface[i]});
        light.insert(light.end(), {b.light[3 * i], b.light[3 * i + 1], b.light[3 * i + 2], b.gravel[i]});
        displacement.insert(displacement.end(),
                            {static_cast<std::uint8_t>(b.out_of_bounds[i] ? 200 : 0), b.crater_floor[i], 0});
        top.insert(top.end(), {b.top[3 * i], b.top[3 * i + 1], b.top[3 * i + 2]});
    }
    std::vector<std::pair<std::string, std::string>> files = {
        {name + "_map.tga", targa(b.width, b.height, 4, map)},
        {name + "_light.tga", targa(b.width, b.height, 4, light)},
        {name + "_displacement.tga", targa(b.width, b.height, 3, displacement)},
    };
    if (b.with_top) files.emplace_back(name + "_toplight.tga", targa(b.width, b.height, 3, top));
    return files;
}

// A working folder of its own with a data tree, entered for the test's length (block
// paths are relative to the working folder, as the game's are).
class TerrainFolder {
public:
    TerrainFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
    ~TerrainFolder() { std::filesystem::current_path(previous_); }

    // Writes a block into the folder of `map` (data/maps/<map>/).
    void write_block(const std::string& map, const std::string& name, const BlockImages& images) const
    {
        for (const auto& [file, bytes] : block_files(name, images)) write("data/maps/" + map + "/" + file, bytes);
    }
    void write(const std::string& relative, const std::string& bytes) const { folder_.write(relative, bytes); }
    void remove(const std::string& relative) const { std::filesystem::remove(folder_.path() / relative); }

private:
    corvane_test::TempFolder folder_;
    std::filesystem::path previous_;
};

// Every block `Landscape::load` registers, written small and neutral (weight 0) so that
// only the map block shapes the terrain.
inline void write_map(const TerrainFolder& folder, const std::string& map, const BlockImages& map_block)
{
    folder.write_block(map, map, map_block);
    for (const char* extra : {"outofbound", "boom0", "gopher"})
        folder.write_block(map, extra, BlockImages(4, 4, 128, 0));
}

}  // namespace landscape_test
