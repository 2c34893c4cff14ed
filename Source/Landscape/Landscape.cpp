// The landscape's life: construction, loading, the block registry and stamping.
#include "Source/Landscape/Landscape.h"

#include <algorithm>
#include <cmath>

#include "Source/Landscape/TerrainFixedPoint.h"
#include "Source/Shell/data_file_index.h"
#include "engine/image/general_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/texture.h"

namespace {

}  // namespace

bool Landscape::load(const std::string& map_name)
{
    for (const std::string& block : {map_name, std::string("outofbound"), std::string("boom0"), std::string("gopher")})
        load_block(map_name, block);
    stamp_block(map_name, 0.0f, 0.0f, true, true, false, false);
    window_position_ = qrn::Vector3(0.0f, 0.0f, 0.0f);
    create_window();

    std::string folder;
    DataFileIndex::find_file("maps", map_name, folder);
    locator_.set_folder(folder);
    // The first texture is the diffuse map ("texture2"), the second the second map.
    const char* names[2] = {"texture2", "texture1"};
    for (int i = 0; i < 2; ++i) {
        texture_images_[i] = std::make_unique<qrn::GeneralImageParser>(names[i], &locator_);
        textures_[i]->image = texture_images_[i].get();
    }
    update_gravel(0.0f, 50.0f, 0.0f);
    return true;
}

void Landscape::load_block(const std::string& map_name, const std::string& block_name)
{
    if (block_index_.contains(block_name)) return;
    auto block = std::make_unique<TerrainBlock>();
    block->load(map_name, block_name);  // a throw leaves the registry untouched
    blocks_.push_back(std::move(block));
    block_index_.emplace(block_name, static_cast<int>(blocks_.size() - 1));
}

const TerrainBlock* Landscape::find_block(const std::string& name) const
{
    const auto found = block_index_.find(name);
    return found == block_index_.end() ? nullptr : blocks_[static_cast<std::size_t>(found->second)].get();
}

int Landscape::stamp_block(const std::string& name, float x, float z, bool merge, bool blend, bool, bool centre)
{
    const auto found = block_index_.find(name);
    if (found == block_index_.end()) return -1;
    const int index = found->second;
    TerrainBlock& block = *blocks_[static_cast<std::size_t>(index)];
    const int ws = block.width(), hs = block.height();

    double fx = static_cast<double>(x) * 0.004;
    double fz = static_cast<double>(z) * -0.004;
    if (centre) {
        fx -= ws * 0.5 - 2.5;
        fz -= hs * 0.5 - 2.5;
    }
    std::int32_t ix, iz;
    // A position the 16.16 grid cannot hold changes nothing.
    if (!floor_prime(fx, ix) || !floor_prime(fz, iz) || std::abs(ix) > 32767 - ws || std::abs(iz) > 32767 - hs)
        return -1;
    const int ix_end = ix + ws, iz_end = iz + hs;

    bool merging = false;
    if (merge && index != 0 && !stamps_.empty()) {
        const Stamp& map = stamps_.front();
        const int x0i = map.x0 >> 16, z0i = map.z0 >> 16;
        merging = ix_end >= x0i && ix <= x0i + ((map.x1 - map.x0) >> 16) && iz_end >= z0i &&
                  iz <= z0i + ((map.z1 - map.z0) >> 16);
    }
    int result = -1;
    if (merging) {
        burn(block, fx, fz, ix, iz, blend);
        // burn changes the map image's rows and columns 1.. in the block's reach.
        const TerrainBlock& map = *blocks_.front();
        height_grid_map_changed(std::max(ix, 1), std::max(iz, 1), std::min(ix + ws - 2, map.width() - 1),
                                std::min(iz + hs - 2, map.height() - 1));
    } else {
        std::int32_t x0, z0;
        if (!floor_prime(fx * 65536.0, x0) || !floor_prime(fz * 65536.0, z0)) return -1;
        Stamp stamp{x0, x0 + ws * 65536, z0, z0 + hs * 65536, &block, next_stamp_id_, blend ? 0u : kAdditive};
        stamps_.push_back(stamp);
        height_grid_add_stamp();
        result = next_stamp_id_++;
    }
    if (index != 0) refresh_areas(ix, iz, ix_end, iz_end);
    return result;
}

void Landscape::burn(const TerrainBlock& block, double fx, double fz, int ix, int iz, bool blend)
{
    TerrainBlock& map = *blocks_.front();
    const int ws = block.width(), hs = block.height();
    const int wm = map.width(), hm = map.height();
    const int wx = 65535 - static_cast<int>(std::floor((fx - ix) * 65536.0));
    const int wz = 255 - static_cast<int>(std::floor((fz - iz) * 256.0));
    // Asked once per crater: during a network game every program must keep the same heights.
    const bool keep_heights = !blend && network_game_ && network_game_();

    const auto resample = [&](const std::uint8_t* channel, int n, int stride, int offset) {
        return resample_channel(channel, n, ws, stride, offset, wx, wz);
    };
    for (int row = std::max(iz, 1); row <= iz + hs - 2 && row < hm; ++row) {
        const int k = row - iz;
        for (int column = std::max(ix, 1); column <= ix + ws - 2 && column < wm; ++column) {
            const int m = row * wm + column;
            const int n = k * ws + (column - ix);
            const int a = resample(block.weight(), n, 1, 0);
            const auto mix = [a](int value, std::uint8_t current) {
                return static_cast<std::uint8_t>(((value >> 8) * a + current * (65536 - a)) >> 16);
            };
            const int h = resample(block.heights(), n, 1, 0);
            if (blend) {
                map.heights_[m] = static_cast<std::uint8_t>((map.heights_[m] * (65536 - a) + a * (h >> 8)) >> 16);
            } else if (!keep_heights) {
                const int v = std::clamp(((h >> 8) - 128) * a + map.heights_[m] * 65536, 0, 16777215);
                map.heights_[m] = static_cast<std::uint8_t>(std::max(v >> 16, int{map.crater_floor_[m]}));
            }
            map.blend_[m] = mix(resample(block.blend(), n, 1, 0), map.blend_[m]);
            map.surface_[m] = mix(resample(block.surface(), n, 1, 0), map.surface_[m]);
            map.gravel_mask_[m] = mix(resample(block.gravel_mask(), n, 1, 0), map.gravel_mask_[m]);
            for (int c = 0; c < 3; ++c)
                map.light_[3 * m + c] = mix(resample(block.light(), n, 3, c), map.light_[3 * m + c]);
        }
    }
}

