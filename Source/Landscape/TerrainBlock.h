#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One terrain block: equal-sized sample images from a map's folder that give every
// terrain channel of a rectangle of samples. Channels are row-major (row r, column c
// at r * width + c; colours three bytes per sample in file order blue, green, red),
// each with two spare bytes at its end.
class TerrainBlock {
public:
    // The longest name kept; longer names are cut.
    static constexpr std::size_t kMaxName = 127;
    // The largest side accepted for a block image.
    static constexpr int kMaxSide = 4096;

    // Name "(none)", size 0, no channels.
    TerrainBlock();

    // Reads the block images "<folder><block>_map.tga", "_light.tga",
    // "_displacement.tga" and, when present, "_toplight.tga", where <folder> is the
    // map's folder as the data-file index gives it for ("maps", map_name). Throws
    // std::runtime_error "Block <block> is no where to be found" without such a folder,
    // "Block <block>_map.tga is missing" (and the like) for a missing required image,
    // and an error naming the block and the file for an image that is no uncompressed
    // true-colour Targa of the right depth and size or that is cut short. On a throw the
    // block is left as it was.
    bool load(const std::string& map_name, const std::string& block_name);

    // Frees every channel; the block becomes empty (the name stays).
    void clear();

    const std::string& name() const noexcept { return name_; }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    // True when the block had its own top-light image; else top_light() is light().
    bool has_own_top_light() const noexcept { return !top_light_.empty(); }

    const std::uint8_t* heights() const noexcept { return heights_.data(); }
    const std::uint8_t* blend() const noexcept { return blend_.data(); }
    const std::uint8_t* light() const noexcept { return light_.data(); }
    const std::uint8_t* top_light() const noexcept { return top_light_.empty() ? light_.data() : top_light_.data(); }
    const std::uint8_t* weight() const noexcept { return weight_.data(); }
    const std::uint8_t* surface() const noexcept { return surface_.data(); }
    const std::uint8_t* gravel_mask() const noexcept { return gravel_mask_.data(); }
    const std::uint8_t* crater_floor() const noexcept { return crater_floor_.data(); }
    const std::uint8_t* out_of_bounds() const noexcept { return out_of_bounds_.data(); }

private:
    friend class Landscape;  // burns craters into the map block's channels

    std::string name_ = "(none)";
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> heights_, blend_, light_, top_light_, weight_, surface_, gravel_mask_, crater_floor_,
        out_of_bounds_;
};
