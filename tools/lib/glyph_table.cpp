#include "tools/lib/glyph_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/text/image_font.h"
#include "tools/lib/source_error.h"
#include "tools/lib/zml_source.h"

namespace qrn::tools {
namespace {

constexpr std::size_t kLatinCells = 224;
constexpr std::size_t kVerboseCells = 60;
constexpr int kFirstLatinCode = 32;

// An empty 1 x 1 sheet: a font over it answers its character map and nothing else.
class NoSheet final : public ImageProducer {
public:
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return {PF_A8R8G8B8, 1, 1}; }
    int level_count() override { return 1; }
    void read(void* destination, const ImageDescriptor&) override { std::memset(destination, 0, 4); }
};

// The cell of a character in the map: latin cells follow the codes from 32, the
// verbose map is the engine's own; negative when the map has no cell for it.
int cell_of(const std::string& map, int code)
{
    if (map == "latin") return code >= kFirstLatinCode ? code - kFirstLatinCode : -1;
    NoSheet sheet;
    const VerboseImageFont font(sheet);
    return font.glyph_index(static_cast<std::uint8_t>(code));
}

std::size_t cells_of(const std::string& map) { return map == "latin" ? kLatinCells : kVerboseCells; }

// The letters whose Windows-1252 forms reach below the baseline: g j p q y, the
// florin, the micro sign, C and c cedilla, y acute, thorn and y diaeresis. The
// verbose map has no lower case: its letters stand on the baseline.
bool has_descender(const std::string& map, int code)
{
    if (map != "latin") return false;
    switch (code) {
        case 'g': case 'j': case 'p': case 'q': case 'y':
        case 0x83: case 0xB5: case 0xC7: case 0xE7: case 0xFD: case 0xFE: case 0xFF:
            return true;
        default:
            return false;
    }
}

struct Glyph {
    int line = 0;
    std::vector<std::string> rows;
};

class TableReader {
public:
    TableReader(const std::string& file, const std::string& text) : file_(file), text_(text) {}

    GlyphSheet read()
    {
        std::istringstream lines(text_);
        std::string line;
        Glyph* open = nullptr;
        int open_code = 0;
        while (std::getline(lines, line)) {
            ++line_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == ';') {
                open = nullptr;
                continue;
            }
            if (line.find_first_not_of("#.") == std::string::npos) {
                if (!open) fail("row", "a glyph row outside a glyph block");
                if (!open->rows.empty() && open->rows.front().size() != line.size())
                    fail("glyph " + std::to_string(open_code), "its rows differ in width");
                open->rows.push_back(line);
                continue;
            }
            std::istringstream words(line);
            std::string directive;
            words >> directive;
            open = nullptr;
            if (directive == "glyph") {
                std::string which;
                words >> which;
                open_code = character(which);
                auto [entry, fresh] = glyphs_.try_emplace(open_code);
                if (!fresh) fail("glyph " + which, "is drawn twice");
                entry->second.line = line_;
                open = &entry->second;
            } else if (directive == "map") {
                words >> map_;
                if (map_ != "latin" && map_ != "verbose")
                    fail("map", "the character map '" + map_ + "' is not supported (latin or verbose)");
            } else if (directive == "sheet") {
                numbers(words, directive, {&width_, &height_}, 1, 4096);
            } else if (directive == "cell") {
                numbers(words, directive, {&cell_width_, &cell_height_}, 1, 256);
            } else if (directive == "columns") {
                numbers(words, directive, {&columns_}, 1, 256);
            } else if (directive == "scale") {
                numbers(words, directive, {&scale_}, 1, 16);
            } else if (directive == "offset") {
                numbers(words, directive, {&offset_x_, &offset_y_}, 0, 255);
            } else if (directive == "baseline") {
                numbers(words, directive, {&baseline_}, 1, 64);
            } else if (directive == "grid" || directive == "ink") {
                std::string value;
                words >> value;
                if (!parse_colour(value, directive == "grid" ? grid_ : ink_))
                    fail(directive, "'" + value + "' is no colour (rrggbb or rrggbbaa)");
            } else {
                fail(directive, "is no directive");
            }
        }
        return draw();
    }

private:
    [[noreturn]] void fail(const std::string& what, const std::string& message, int line = 0) const
    {
        throw SourceError(file_, line ? line : line_, what, message);
    }

    int character(const std::string& word) const
    {
        if (word.size() == 1) return static_cast<unsigned char>(word[0]);
        int code = -1;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
        if (word.empty() || error != std::errc() || end != word.data() + word.size() || code < 0 || code > 255)
            fail("glyph " + word, "is neither one character nor a code from 0 to 255");
        return code;
    }

    void numbers(std::istringstream& words, const std::string& directive, std::initializer_list<int*> out, int low,
                 int high) const
    {
        for (int* value : out) {
            if (!(words >> *value) || *value < low || *value > high)
                fail(directive, "needs " + std::to_string(out.size()) + " whole numbers from " + std::to_string(low) +
                                    " to " + std::to_string(high));
        }
    }

    GlyphSheet draw() const
    {
        if (map_.empty() || width_ == 0 || cell_width_ == 0 || columns_ == 0)
            fail("table", "needs the directives map, sheet, cell and columns");
        if (grid_ == ink_) fail("ink", "must differ from the grid colour");
        // Text takes a glyph's width from its texture coordinates, width over
        // height, so only a square sheet keeps the glyphs' own proportions.
        if (width_ != height_) fail("sheet", "must be square (the text layout measures glyphs in texture coordinates)");
        const std::size_t cells = cells_of(map_);
        const int rows = int((cells + std::size_t(columns_) - 1) / std::size_t(columns_));
        if (std::size_t(rows) * std::size_t(columns_) != cells)
            fail("columns", std::to_string(columns_) + " columns do not divide the map's " + std::to_string(cells) + " cells");
        const int pitch_x = cell_width_ + 1, pitch_y = cell_height_ + 1;
        // The last column closes at its own width, or at the sheet's last pixel
        // when the sheet is narrower; the row below the last separator must
        // stay free of grid pixels to end the scan.
        const int last_edge = std::min(columns_ * pitch_x, width_ - 1);
        if ((columns_ - 1) * pitch_x + 1 >= width_ - 1 || rows * pitch_y + 1 >= height_)
            fail("sheet", "is too small for " + std::to_string(columns_) + " x " + std::to_string(rows) + " cells");

        GlyphSheet sheet{Canvas(std::uint32_t(width_), std::uint32_t(height_), 0), cells, map_};
        // The baseline in pixels from a cell's top, where the descenders start.
        sheet.baseline = baseline_ > 0 ? offset_y_ + baseline_ * scale_ : -1;
        Canvas& canvas = sheet.canvas;
        for (int r = 0; r <= rows; ++r) {
            for (int x = 0; x <= last_edge; ++x) canvas.at(x, r * pitch_y) = grid_;
        }
        for (int r = 0; r < rows; ++r) {
            for (int y = r * pitch_y + 1; y < (r + 1) * pitch_y; ++y) {
                for (int c = 0; c < columns_; ++c) canvas.at(c * pitch_x, y) = grid_;
                canvas.at(last_edge, y) = grid_;
            }
        }
        for (const auto& [code, glyph] : glyphs_) {
            const std::string what = "glyph " + std::to_string(code);
            const int cell = cell_of(map_, code);
            if (cell < 0) fail(what, "has no cell in the " + map_ + " map", glyph.line);
            if (glyph.rows.empty()) fail(what, "has no rows", glyph.line);
            const int left = (cell % columns_) * pitch_x + 1, top = (cell / columns_) * pitch_y + 1;
            const int right = cell % columns_ == columns_ - 1 ? last_edge : left + cell_width_;
            const int wide = int(glyph.rows[0].size()) * scale_, high = int(glyph.rows.size()) * scale_;
            if (left + offset_x_ + wide > right || offset_y_ + high > cell_height_)
                fail(what, "does not fit in its cell", glyph.line);
            if (has_descender(map_, code)) {
                if (baseline_ == 0) fail(what, "has a descender but the table sets no baseline", glyph.line);
                bool below = false;
                for (std::size_t row = std::size_t(baseline_); row < glyph.rows.size(); ++row)
                    below = below || glyph.rows[row].find('#') != std::string::npos;
                if (!below) fail(what, "has a descender but no ink below the baseline", glyph.line);
            }
            for (int gy = 0; gy < high; ++gy) {
                for (int gx = 0; gx < wide; ++gx) {
                    if (glyph.rows[std::size_t(gy / scale_)][std::size_t(gx / scale_)] == '#')
                        canvas.at(left + offset_x_ + gx, top + offset_y_ + gy) = ink_;
                }
            }
        }
        return sheet;
    }

    const std::string& file_;
    const std::string& text_;
    int line_ = 0;
    std::string map_;
    int width_ = 0, height_ = 0, cell_width_ = 0, cell_height_ = 0, columns_ = 0;
    int scale_ = 1, offset_x_ = 0, offset_y_ = 0, baseline_ = 0;
    std::uint32_t grid_ = 0xFFFF00FF, ink_ = 0xFFFFFFFF;
    std::map<int, Glyph> glyphs_;
};

}  // namespace

GlyphSheet draw_glyph_sheet(const std::string& file, const std::string& text) { return TableReader(file, text).read(); }

void check_font_sheet(const std::string& path, std::size_t cells, const std::string& map, int baseline)
{
    const std::filesystem::path file(path);
    FileArchiveLocator locator(file.parent_path().string());
    TargaImageParser parser(file.filename().string(), &locator);
    // Finding the cells is the same for every character map.
    LatinImageFont font(parser);
    if (font.glyphs().size() != cells)
        throw std::runtime_error(path + " has " + std::to_string(font.glyphs().size()) + " cells instead of " +
                                 std::to_string(cells));

    parser.open();
    ImageDescriptor size = parser.descriptor();
    size.format = PF_A8R8G8B8;
    std::vector<std::uint32_t> pixels(std::size_t{size.width} * size.height);
    parser.read(pixels.data(), size);
    parser.close();
    if (pixels.empty()) return;
    const std::uint32_t grid = pixels[0];
    const auto ink = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t p = pixels[std::size_t{y} * size.width + x];
        return p != grid && (p >> 24) != 0;
    };
    // A cell's inner pixels: below the separator row the font takes as its top,
    // up to the next separator, between the grid columns.
    struct Box {
        std::uint32_t left, top, right, bottom;
    };
    std::vector<Box> boxes;
    std::vector<bool> inside(pixels.size(), false);
    for (const GlyphRect& cell : font.glyphs()) {
        const Box box{std::uint32_t(std::lround(cell.left * float(size.width))),
                      std::uint32_t(std::lround(cell.top * float(size.height))) + 1,
                      std::min(size.width, std::uint32_t(std::lround(cell.right * float(size.width)))),
                      std::min(size.height, std::uint32_t(std::lround(cell.bottom * float(size.height))))};
        boxes.push_back(box);
        for (std::uint32_t y = box.top; y < box.bottom; ++y) {
            for (std::uint32_t x = box.left; x < box.right; ++x) inside[std::size_t{y} * size.width + x] = true;
        }
    }
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            if (ink(x, y) && !inside[std::size_t{y} * size.width + x])
                throw std::runtime_error(path + ": ink outside every cell at " + std::to_string(x) + ", " +
                                         std::to_string(y));
        }
    }
    if (baseline < 0) return;
    for (int code = 0; code < 256; ++code) {
        const int index = cell_of(map, code);
        if (!has_descender(map, code) || index < 0 || std::size_t(index) >= boxes.size()) continue;
        const Box& box = boxes[std::size_t(index)];
        bool inked = false, below = false;
        for (std::uint32_t y = box.top; y < box.bottom; ++y) {
            for (std::uint32_t x = box.left; x < box.right; ++x) {
                inked = inked || ink(x, y);
                below = below || (ink(x, y) && y >= box.top + std::uint32_t(baseline));
            }
        }
        if (inked && !below)
            throw std::runtime_error(path + ": character " + std::to_string(code) +
                                     " has a descender but no ink below the baseline of its cell");
    }
}

}  // namespace qrn::tools
