#include "tools/lib/image_files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace qrn::tools {
namespace {

void put_u16(std::string& out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

int channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

std::uint16_t to_565(std::uint32_t argb)
{
    return std::uint16_t(((channel(argb, 16) * 31 + 127) / 255) << 11 | ((channel(argb, 8) * 63 + 127) / 255) << 5 |
                         ((channel(argb, 0) * 31 + 127) / 255));
}

std::uint32_t from_565(std::uint16_t c)
{
    const std::uint32_t r = (c >> 11) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

int distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = channel(a, shift) - channel(b, shift);
        sum += d * d;
    }
    return sum;
}

int luminance(std::uint32_t argb) { return 3 * channel(argb, 16) + 6 * channel(argb, 8) + channel(argb, 0); }

// One opaque DXT1 block: the darkest and the brightest texel as end colours
// (the larger 5:6:5 value first, which selects the four-colour mode), each
// texel indexed to the nearest of the four colours.
void dxt1_block(const Canvas& canvas, std::uint32_t bx, std::uint32_t by, std::string& out)
{
    std::uint32_t texels[16];
    for (std::uint32_t i = 0; i < 16; ++i) texels[i] = canvas.at(bx + i % 4, by + i / 4);
    const auto [low, high] = std::minmax_element(std::begin(texels), std::end(texels), [](auto a, auto b) {
        return luminance(a) < luminance(b);
    });
    std::uint16_t c0 = to_565(*high), c1 = to_565(*low);
    if (c0 < c1) std::swap(c0, c1);
    put_u16(out, c0);
    put_u16(out, c1);
    std::uint32_t palette[4] = {from_565(c0), from_565(c1), 0, 0};
    if (c0 == c1) {
        palette[2] = palette[3] = palette[0];
    } else {
        for (int k = 0; k < 2; ++k) {
            std::uint32_t mixed = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                const int a = channel(palette[0], shift), b = channel(palette[1], shift);
                mixed |= std::uint32_t(k == 0 ? (2 * a + b) / 3 : (a + 2 * b) / 3) << shift;
            }
            palette[2 + k] = mixed;
        }
    }
    std::uint32_t indices = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t best = 0;
        for (std::uint32_t k = 1; k < 4; ++k) {
            if (distance(texels[i], palette[k]) < distance(texels[i], palette[best])) best = k;
        }
        indices |= best << (2 * i);
    }
    put_u32(out, indices);
}

Canvas half(const Canvas& level)
{
    Canvas next(std::max(1u, level.width / 2), std::max(1u, level.height / 2));
    for (std::uint32_t y = 0; y < next.height; ++y) {
        for (std::uint32_t x = 0; x < next.width; ++x) {
            std::uint32_t sums[4] = {};
            const std::uint32_t x0 = std::min(2 * x, level.width - 1), x1 = std::min(2 * x + 1, level.width - 1);
            const std::uint32_t y0 = std::min(2 * y, level.height - 1), y1 = std::min(2 * y + 1, level.height - 1);
            for (std::uint32_t argb : {level.at(x0, y0), level.at(x1, y0), level.at(x0, y1), level.at(x1, y1)}) {
                for (int c = 0; c < 4; ++c) sums[c] += (argb >> (8 * c)) & 0xFF;
            }
            std::uint32_t mixed = 0;
            for (int c = 0; c < 4; ++c) mixed |= ((sums[c] + 2) / 4) << (8 * c);
            next.at(x, y) = mixed;
        }
    }
    return next;
}

}  // namespace

std::string tga_file(const Canvas& canvas, TgaPixels pixels, RowOrder order)
{
    if (canvas.width == 0 || canvas.height == 0 || canvas.width > 0xFFFF || canvas.height > 0xFFFF)
        throw std::invalid_argument("a TGA image needs sides from 1 to 65535");
    std::string out(18, '\0');
    out[2] = pixels == TgaPixels::grey8 ? 3 : 2;
    std::memcpy(&out[12], &canvas.width, 2);
    std::memcpy(&out[14], &canvas.height, 2);
    out[16] = char(pixels == TgaPixels::rgb24 ? 24 : pixels == TgaPixels::rgba32 ? 32 : 8);
    out[17] = char(pixels == TgaPixels::rgba32 ? 8 : 0);  // alpha bits
    for (std::uint32_t i = 0; i < canvas.height; ++i) {
        const std::uint32_t y = order == RowOrder::texture ? canvas.height - 1 - i : i;
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            const std::uint32_t argb = canvas.at(x, y);
            if (pixels == TgaPixels::grey8) {
                out += char(channel(argb, 8));
                continue;
            }
            out += char(channel(argb, 0));
            out += char(channel(argb, 8));
            out += char(channel(argb, 16));
            if (pixels == TgaPixels::rgba32) out += char(channel(argb, 24));
        }
    }
    return out;
}

std::string dds_dxt1_file(const Canvas& canvas)
{
    if (canvas.width == 0 || canvas.height == 0 || canvas.width % 4 || canvas.height % 4)
        throw std::invalid_argument("a DXT1 image needs sides that are multiples of 4");
    std::string out = "DDS ";
    std::string header(124, '\0');
    const std::uint32_t header_size = 124, flags = 0x81007;  // caps, height, width, pixel format, linear size
    const std::uint32_t linear_size = canvas.width / 4 * (canvas.height / 4) * 8, levels = 1;
    const std::uint32_t format_size = 32, format_flags = 4;  // the pixel format has a FourCC
    std::memcpy(&header[0], &header_size, 4);
    std::memcpy(&header[4], &flags, 4);
    std::memcpy(&header[8], &canvas.height, 4);
    std::memcpy(&header[12], &canvas.width, 4);
    std::memcpy(&header[16], &linear_size, 4);
    std::memcpy(&header[24], &levels, 4);
    std::memcpy(&header[72], &format_size, 4);
    std::memcpy(&header[76], &format_flags, 4);
    std::memcpy(&header[80], "DXT1", 4);
    const std::uint32_t caps = 0x1000;  // a texture
    std::memcpy(&header[104], &caps, 4);
    out += header;
    for (std::uint32_t by = 0; by < canvas.height; by += 4) {
        for (std::uint32_t bx = 0; bx < canvas.width; bx += 4) dxt1_block(canvas, bx, by, out);
    }
    return out;
}

std::string mip_argb_file(const Canvas& canvas)
{
    if (canvas.width == 0 || canvas.height == 0) throw std::invalid_argument("a MIP image needs sides of 1 or more");
    std::string out;
    put_u32(out, 0x4B53C446);  // the MIP magic
    put_u32(out, 11);          // A8R8G8B8
    put_u32(out, canvas.width);
    put_u32(out, canvas.height);
    const int levels = std::bit_width(std::min(canvas.width, canvas.height));
    Canvas level = canvas;
    for (int i = 0; i < levels; ++i) {
        for (std::uint32_t argb : level.pixels) put_u32(out, argb);
        if (i + 1 < levels) level = half(level);
    }
    return out;
}

}  // namespace qrn::tools
