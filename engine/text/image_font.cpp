#include "engine/text/image_font.h"

#include <cstring>
#include <string_view>

#include "engine/image/pixel_format.h"

namespace qrn {

namespace {

// Per character code its cell, -1 for none.
using CellMap = std::array<std::int16_t, 256>;

// Gives the characters of `characters` the cells first, first + 1, ... in order.
constexpr void assign_cells(CellMap& map, std::string_view characters, int first)
{
    for (const char c : characters) map[static_cast<std::uint8_t>(c)] = static_cast<std::int16_t>(first++);
}

constexpr CellMap empty_map()
{
    CellMap map{};
    for (auto& cell : map) cell = -1;
    return map;
}

constexpr CellMap us_dos_map()
{
    CellMap map = empty_map();
    for (int c = 32; c <= 125; ++c) map[c] = static_cast<std::int16_t>(c - 32);
    // The DOS page's accented letters and signs where Windows-1252 has them.
    assign_cells(map, "\xC7\xFC\xE9\xE2\xE4\xE0\xE5\xE7\xEA\xEB\xE8\xEF\xEE\xEC", 96);
    assign_cells(map, "\xC4\xC5\xC9\xE6\xC6\xF4\xF6\xF2\xFB\xF9\xFF\xD6\xDC", 110);
    assign_cells(map, "\xA2\xA3\xA5", 123);
    map[0x83] = 127;  // florin
    return map;
}

constexpr CellMap verbose_map()
{
    CellMap map = empty_map();
    assign_cells(map, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0);
    assign_cells(map, "abcdefghijklmnopqrstuvwxyz", 0);
    assign_cells(map, "1234567890", 26);
    assign_cells(map, ".:-_!?|/\\()", 36);
    assign_cells(map, "\xC4\xC5\xD6\xDC", 47);  // upper and lower case share a cell
    assign_cells(map, "\xE4\xE5\xF6\xFC", 47);
    assign_cells(map, "%$ +#'&,\"", 51);
    return map;
}

constexpr CellMap kUSDosMap = us_dos_map();
constexpr CellMap kVerboseMap = verbose_map();

// Closes the source when the font's first read ends, also on a fault.
struct OpenedSource {
    explicit OpenedSource(ImageProducer& source) : source(source) { source.open(); }
    ~OpenedSource() { source.close(); }
    ImageProducer& source;
};

}  // namespace

ImageFont::ImageFont(ImageProducer& source) : source_(&source)
{
    texture_.image = this;
    find_cells();
}

ImageFont::~ImageFont() = default;

void ImageFont::find_cells()
{
    std::vector<std::uint32_t> sheet;
    ImageDescriptor size;
    {
        OpenedSource opened(*source_);
        size = source_->descriptor();
        if (size.width == 0 || size.height == 0) return;
        size.format = PF_A8R8G8B8;
        sheet.resize(std::size_t{size.width} * size.height);
        source_->read(sheet.data(), size);
    }

    const std::uint32_t grid = sheet[0];
    const float width = float(size.width);
    const float height = float(size.height);
    bool separator_mode = true;
    float line_top = 0.0f;
    std::size_t open_cells = 0;  // the first glyph without its bottom yet
    for (std::uint32_t y = 0; y < size.height; ++y) {
        const std::uint32_t* row = &sheet[std::size_t{y} * size.width];
        if (separator_mode) {
            bool separator = false;
            for (std::uint32_t x = 1; x < size.width && !separator; ++x) {
                separator = row[x - 1] == grid && row[x] == grid;
            }
            if (!separator) continue;
            for (std::size_t i = open_cells; i < glyphs_.size(); ++i) glyphs_[i].bottom = float(y) / height;
            open_cells = glyphs_.size();
            line_top = float(y) / height;
            separator_mode = false;
        } else {
            const std::size_t before = glyphs_.size();
            float start = -1.0f;
            for (std::uint32_t x = 0; x < size.width; ++x) {
                if (row[x] != grid) continue;
                if (start >= 0.0f) glyphs_.push_back({start + 1.0f / width, line_top, float(x) / width, 0.0f});
                start = float(x) / width;
            }
            if (glyphs_.size() == before) break;  // no cells: the sheet ends here
            separator_mode = true;
        }
    }
}

void ImageFont::build_character_table()
{
    character_table_.assign(256, nullptr);
    for (int c = 0; c < 256; ++c) {
        const int index = glyph_index(static_cast<std::uint8_t>(c));
        if (index >= 0 && std::size_t(index) < glyphs_.size())
            character_table_[std::size_t(c)] = &glyphs_[std::size_t(index)];
    }
}

bool ImageFont::has_glyph(std::uint8_t character)
{
    if (character_table_.empty()) build_character_table();
    return character_table_[character] != nullptr;
}

GlyphRect ImageFont::glyph(std::uint8_t character)
{
    return has_glyph(character) ? *character_table_[character] : kMissingGlyph;
}

void ImageFont::read(void* destination, const ImageDescriptor& wanted)
{
    source_->read(destination, wanted);
    if (!is_valid_pixel_format(wanted.format)) return;
    const std::uint8_t bytes = pixel_layout(wanted.format).bytes;
    const std::size_t count = std::size_t{wanted.width} * wanted.height;
    if (is_dxt(wanted.format) || count == 0) return;
    // The grid colour is whatever the first pixel reads as in the wanted format.
    auto key = [&](auto pixel_type) {
        using Pixel = decltype(pixel_type);
        auto* pixels = static_cast<std::uint8_t*>(destination);
        Pixel grid;
        std::memcpy(&grid, pixels, sizeof grid);
        for (std::size_t i = 0; i < count; ++i, pixels += sizeof(Pixel)) {
            Pixel pixel;
            std::memcpy(&pixel, pixels, sizeof pixel);
            if (pixel == grid) std::memset(pixels, 0, sizeof pixel);
        }
    };
    switch (bytes) {
        case 1:
            key(std::uint8_t{});
            break;
        case 2:
            key(std::uint16_t{});
            break;
        case 4:
            key(std::uint32_t{});
            break;
        default:
            break;  // 3-byte pixels keep their grid colour
    }
}

int LatinImageFont::glyph_index(std::uint8_t character) const { return character < 32 ? -1 : character - 32; }

int USDosImageFont::glyph_index(std::uint8_t character) const { return kUSDosMap[character]; }

int VerboseImageFont::glyph_index(std::uint8_t character) const { return kVerboseMap[character]; }

}  // namespace qrn
