#include "engine/image/pixel_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/image/pixel_format.h"

namespace qrn {

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian integers");

namespace {

// ---- Tables -----------------------------------------------------------------

// Entry s = floor((255 s + floor(D / 2)) / D) for s = 0..D: turns a weighted
// sum of two endpoint values back into an 8-bit value.
template <std::uint32_t D>
constexpr std::array<std::uint8_t, D + 1> make_division_table()
{
    std::array<std::uint8_t, D + 1> table{};
    for (std::uint32_t s = 0; s <= D; ++s) table[s] = static_cast<std::uint8_t>((255 * s + D / 2) / D);
    return table;
}

constexpr auto kDivide93 = make_division_table<93>();      // 5-bit channels, sums 2a + b
constexpr auto kDivide189 = make_division_table<189>();    // 6-bit green
constexpr auto kDivide1785 = make_division_table<1785>();  // eight-value alpha ramps
constexpr auto kDivide1275 = make_division_table<1275>();  // six-value alpha ramps

// Maps a channel value of source_levels levels to destination_levels levels,
// already shifted into place. Truncating: step = ((dst - 1) << 16) / (src - 1),
// entry i = (i * step) >> 16. An absent destination channel maps to 0.
class Rescale {
public:
    Rescale() = default;
    Rescale(std::uint32_t source_levels, std::uint32_t destination_levels, std::uint32_t destination_shift)
    {
        if (destination_levels == 0 || source_levels < 2) return;
        const auto step =
            static_cast<std::int32_t>((destination_levels - 1) << 16) / static_cast<std::int32_t>(source_levels - 1);
        for (std::uint32_t i = 0; i < source_levels; ++i) {
            entries_[i] = ((i * static_cast<std::uint32_t>(step)) >> 16) << destination_shift;
        }
    }

    std::uint32_t operator[](std::uint32_t value) const { return entries_[value]; }

private:
    std::array<std::uint32_t, 256> entries_{};
};

// The alpha channel at its maximum, shifted into place; 0 when absent.
std::uint32_t full_alpha(const PixelLayout& layout)
{
    return layout.levels[kAlpha] ? std::uint32_t{layout.levels[kAlpha] - 1u} << layout.shift[kAlpha] : 0;
}

bool has_colour(const PixelLayout& layout)
{
    return layout.kind == PixelKind::colour || layout.kind == PixelKind::colour_alpha;
}

bool has_alpha(const PixelLayout& layout)
{
    return layout.kind == PixelKind::alpha || layout.kind == PixelKind::colour_alpha;
}

std::uint32_t read_pixel(const std::uint8_t* p, std::uint32_t bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, p, bytes);
    return value;
}

void write_pixel(std::uint8_t* p, std::uint32_t value, std::uint32_t bytes) { std::memcpy(p, &value, bytes); }

// ---- Channel conversion -----------------------------------------------------

void convert_channels(const std::uint8_t* source, std::uint8_t* destination, const PixelLayout& from,
                      const PixelLayout& to, std::uint64_t pixels)
{
    // Grey feeds all three colour channels; it is no alpha.
    const bool grey = from.kind == PixelKind::grey;
    Rescale tables[4];
    int source_channel[4] = {-1, -1, -1, -1};
    std::uint32_t constant = 0;
    for (int c = 0; c < 4; ++c) {
        if (to.levels[c] == 0) continue;
        const bool present = c == kAlpha ? has_alpha(from) : (grey || (has_colour(from) && from.levels[c] != 0));
        if (!present) {
            if (c == kAlpha) constant |= full_alpha(to);  // missing colour stays 0
            continue;
        }
        source_channel[c] = grey ? kAlpha : c;
        tables[c] = Rescale(from.levels[source_channel[c]], to.levels[c], to.shift[c]);
    }

    for (std::uint64_t i = 0; i < pixels; ++i) {
        const std::uint32_t value = read_pixel(source, from.bytes);
        std::uint32_t out = constant;
        for (int c = 0; c < 4; ++c) {
            const int s = source_channel[c];
            if (s >= 0) out |= tables[c][(value >> from.shift[s]) & (from.levels[s] - 1u)];
        }
        write_pixel(destination, out, to.bytes);
        source += from.bytes;
        destination += to.bytes;
    }
}

// ---- DXT decoding -----------------------------------------------------------

// Destination values of every channel value a DXT block can carry.
struct DxtTables {
    explicit DxtTables(const PixelLayout& to)
        : red5(32, to.levels[kRed], to.shift[kRed]),
          green6(64, to.levels[kGreen], to.shift[kGreen]),
          blue5(32, to.levels[kBlue], to.shift[kBlue]),
          red8(256, to.levels[kRed], to.shift[kRed]),
          green8(256, to.levels[kGreen], to.shift[kGreen]),
          blue8(256, to.levels[kBlue], to.shift[kBlue]),
          alpha4(16, to.levels[kAlpha], to.shift[kAlpha]),
          alpha8(256, to.levels[kAlpha], to.shift[kAlpha]),
          alpha_full(full_alpha(to))
    {
    }

    Rescale red5, green6, blue5, red8, green8, blue8, alpha4, alpha8;
    std::uint32_t alpha_full;
};

struct Colour565 {
    std::uint32_t r, g, b;
};

Colour565 unpack_565(std::uint32_t c) { return {(c >> 11) & 31, (c >> 5) & 63, c & 31}; }

// The four colours of a colour block (c0, c1, then the thirds toward c1).
// With one_bit_alpha and c0 <= c1 the block is in three-colour mode: entry 2
// is the midpoint and entry 3 transparent black. Alpha is left to the caller
// except for that transparent entry (flagged by transparent_index).
void colour_palette(const std::uint8_t* block, const DxtTables& t, bool one_bit_alpha, std::uint32_t palette[4],
                    int& transparent_index)
{
    const std::uint32_t c0 = block[0] | block[1] << 8;
    const std::uint32_t c1 = block[2] | block[3] << 8;
    const Colour565 a = unpack_565(c0);
    const Colour565 b = unpack_565(c1);
    palette[0] = t.red5[a.r] | t.green6[a.g] | t.blue5[a.b];
    palette[1] = t.red5[b.r] | t.green6[b.g] | t.blue5[b.b];
    transparent_index = -1;
    if (one_bit_alpha && c0 <= c1) {
        // Midpoints rounded to 8 bits, then through the destination's tables.
        palette[2] = t.red8[(255 * (a.r + b.r) + 31) / 62] | t.green8[(255 * (a.g + b.g) + 63) / 126] |
                     t.blue8[(255 * (a.b + b.b) + 31) / 62];
        palette[3] = 0;
        transparent_index = 3;
        return;
    }
    palette[2] =
        t.red8[kDivide93[2 * a.r + b.r]] | t.green8[kDivide189[2 * a.g + b.g]] | t.blue8[kDivide93[2 * a.b + b.b]];
    palette[3] =
        t.red8[kDivide93[a.r + 2 * b.r]] | t.green8[kDivide189[a.g + 2 * b.g]] | t.blue8[kDivide93[a.b + 2 * b.b]];
}

std::uint32_t read_u32(const std::uint8_t* p) { return read_pixel(p, 4); }

// Decodes one block of code into 16 destination values, row by row.
void decode_block(std::uint32_t code, const std::uint8_t* block, const DxtTables& t, std::uint32_t out[16])
{
    const bool dxt1 = code == PF_DXT1 || code == PF_DXT1_ALPHA;
    const std::uint8_t* colour_block = dxt1 ? block : block + 8;
    std::uint32_t palette[4];
    int transparent = -1;
    colour_palette(colour_block, t, code == PF_DXT1_ALPHA, palette, transparent);
    const std::uint32_t indices = read_u32(colour_block + 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];

    if (dxt1) {
        for (int i = 0; i < 16; ++i) {
            if (static_cast<int>((indices >> (2 * i)) & 3) != transparent) out[i] |= t.alpha_full;
        }
        return;
    }
    if (code == PF_DXT2 || code == PF_DXT3) {
        // Explicit alpha: four 16-bit rows, pixel 0 in the lowest nibble.
        for (int i = 0; i < 16; ++i) out[i] |= t.alpha4[(block[i / 2] >> (4 * (i % 2))) & 15];
        return;
    }
    // Interpolated alpha (DXT4 is decoded like DXT5, as DXT2 is like DXT3).
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::uint32_t alpha[8];
    alpha[0] = t.alpha8[a0];
    alpha[1] = t.alpha8[a1];
    if (a0 > a1) {
        for (std::uint32_t k = 0; k < 6; ++k) alpha[2 + k] = t.alpha8[kDivide1785[(6 - k) * a0 + (k + 1) * a1]];
    } else {
        for (std::uint32_t k = 0; k < 4; ++k) alpha[2 + k] = t.alpha8[kDivide1275[(4 - k) * a0 + (k + 1) * a1]];
        alpha[6] = 0;
        alpha[7] = t.alpha_full;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, block + 2, 6);
    for (int i = 0; i < 16; ++i) out[i] |= alpha[(bits >> (3 * i)) & 7];
}

void decode_dxt(std::uint32_t code, const std::uint8_t* source, std::uint8_t* destination, const PixelLayout& to,
                std::uint32_t width, std::uint32_t height)
{
    const DxtTables tables(to);
    const std::uint32_t block_bytes = pixel_layout(code).bytes;
    const std::uint32_t pixel_bytes = to.bytes;
    const std::uint64_t row_bytes = std::uint64_t{width} * pixel_bytes;
    std::uint32_t decoded[16];
    for (std::uint32_t by = 0; by < height; by += 4) {
        const std::uint32_t rows = std::min(4u, height - by);
        for (std::uint32_t bx = 0; bx < width; bx += 4) {
            decode_block(code, source, tables, decoded);
            source += block_bytes;
            // A level smaller than a block keeps the block's top-left part.
            const std::uint32_t columns = std::min(4u, width - bx);
            for (std::uint32_t y = 0; y < rows; ++y) {
                std::uint8_t* out = destination + (by + y) * row_bytes + std::uint64_t{bx} * pixel_bytes;
                for (std::uint32_t x = 0; x < columns; ++x, out += pixel_bytes) {
                    write_pixel(out, decoded[y * 4 + x], pixel_bytes);
                }
            }
        }
    }
}

}  // namespace

void convert_pixels(const void* source, void* destination, const ImageDescriptor& source_format,
                    const ImageDescriptor& destination_format, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t from_code = source_format.format;
    const std::uint32_t to_code = destination_format.format;
    if (!is_valid_pixel_format(from_code) || !is_valid_pixel_format(to_code)) return;
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(destination);

    if (from_code == to_code) {
        std::memcpy(out, in, level_size(from_code, width, height));
        return;
    }
    const PixelLayout& from = pixel_layout(from_code);
    const PixelLayout& to = pixel_layout(to_code);
    if (!has_colour(to) && to.kind != PixelKind::alpha) return;  // grey, palette and DXT are never targets
    if (from.kind == PixelKind::block) {
        decode_dxt(from_code, in, out, to, width, height);
    } else if (from.kind != PixelKind::palette) {
        convert_channels(in, out, from, to, std::uint64_t{width} * height);
    }
}

}  // namespace qrn
