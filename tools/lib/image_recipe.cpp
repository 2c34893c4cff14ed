#include "tools/lib/image_recipe.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "platform/win32/crt.h"

namespace qrn::tools {
namespace {

constexpr long kMaxSide = 4096;

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= std::uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

class Painter {
public:
    Painter(const ZmlSource& source, Canvas& canvas) : source_(source), canvas_(canvas) {}

    void paint(const ZMLNode& op)
    {
        const std::string kind = op.name();
        if (kind == "fill") {
            source_.check_attributes(op, {"colour"});
            const std::uint32_t c = source_.colour(op, "colour");
            each([&](std::uint32_t, std::uint32_t) { return c; });
        } else if (kind == "gradient") {
            source_.check_attributes(op, {"from", "to", "axis"});
            const std::uint32_t from = source_.colour(op, "from"), to = source_.colour(op, "to");
            const std::string axis = source_.text(op, "axis", "x");
            if (axis != "x" && axis != "y") source_.fail(op, "'axis' must be x or y");
            const double span = std::max(1u, (axis == "x" ? canvas_.width : canvas_.height) - 1);
            each([&](std::uint32_t x, std::uint32_t y) { return mix(from, to, (axis == "x" ? x : y) / span); });
        } else if (kind == "checker") {
            source_.check_attributes(op, {"size", "a", "b"});
            const long size = source_.integer(op, "size", 1, kMaxSide);
            const std::uint32_t a = source_.colour(op, "a"), b = source_.colour(op, "b");
            each([&](std::uint32_t x, std::uint32_t y) { return (x / size + y / size) % 2 ? b : a; });
        } else if (kind == "rect") {
            source_.check_attributes(op, {"x", "y", "w", "h", "colour"});
            const long x0 = coordinate(op, "x"), y0 = coordinate(op, "y");
            const long w = source_.integer(op, "w", 0, kMaxSide), h = source_.integer(op, "h", 0, kMaxSide);
            const std::uint32_t c = source_.colour(op, "colour");
            region([&](long x, long y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }, c);
        } else if (kind == "disc" || kind == "ring") {
            if (kind == "disc") source_.check_attributes(op, {"x", "y", "r", "colour"});
            else source_.check_attributes(op, {"x", "y", "r", "width", "colour"});
            const double cx = coordinate(op, "x"), cy = coordinate(op, "y");
            const double r = double(source_.integer(op, "r", 0, kMaxSide));
            const double inner = kind == "ring" ? r - double(source_.integer(op, "width", 1, kMaxSide)) : -1.0;
            const std::uint32_t c = source_.colour(op, "colour");
            region(
                [&](long x, long y) {
                    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                    return d <= r && d > inner;
                },
                c);
        } else if (kind == "border") {
            source_.check_attributes(op, {"width", "colour"});
            const long w = source_.integer(op, "width", 1, kMaxSide);
            const std::uint32_t c = source_.colour(op, "colour");
            const long width = canvas_.width, height = canvas_.height;
            region([&](long x, long y) { return x < w || y < w || x >= width - w || y >= height - w; }, c);
        } else if (kind == "noise") {
            source_.check_attributes(op, {"seed", "cell", "from", "to"});
            noise(op);
        } else if (kind == "polygon") {
            source_.check_attributes(op, {"points", "colour"});
            polygon(op);
        } else {
            source_.fail(op, "is no drawing operation");
        }
    }

private:
    // Value noise: a lattice of values every `cell` pixels from the C runtime's
    // 15-bit generator restarted with the recipe's seed, blended bilinearly,
    // mixes `from` into `to`.
    void noise(const ZMLNode& op)
    {
        const auto seed = std::uint32_t(source_.integer(op, "seed", 0, 0x7FFFFFFF));
        const long cell = source_.integer(op, "cell", 1, kMaxSide);
        const std::uint32_t from = source_.colour(op, "from"), to = source_.colour(op, "to");
        const std::size_t columns = canvas_.width / std::size_t(cell) + 2, rows = canvas_.height / std::size_t(cell) + 2;
        std::vector<double> lattice(columns * rows);
        win32::srand(seed);
        for (double& value : lattice) value = double(win32::rand()) / win32::kRandMax;
        each([&](std::uint32_t x, std::uint32_t y) {
            const std::size_t cx = x / std::size_t(cell), cy = y / std::size_t(cell);
            const double fx = double(x % cell) / double(cell), fy = double(y % cell) / double(cell);
            const auto at = [&](std::size_t i, std::size_t j) { return lattice[j * columns + i]; };
            const double top = at(cx, cy) * (1 - fx) + at(cx + 1, cy) * fx;
            const double bottom = at(cx, cy + 1) * (1 - fx) + at(cx + 1, cy + 1) * fx;
            return mix(from, to, top * (1 - fy) + bottom * fy);
        });
    }

    // A filled polygon: the pixels whose centres lie inside by the even-odd rule.
    void polygon(const ZMLNode& op)
    {
        std::vector<std::pair<double, double>> points;
        std::string list = source_.text(op, "points");
        for (char& ch : list) ch = ch == ',' ? ' ' : ch;
        std::istringstream in(list);
        for (double x = 0, y = 0; in >> x >> y;) points.emplace_back(x, y);
        in.clear();
        std::string rest;
        if (points.size() < 3 || (in >> rest))
            source_.fail(op, "'points' needs three or more pairs x,y of numbers");
        const std::uint32_t c = source_.colour(op, "colour");
        region(
            [&](long x, long y) {
                const double px = x + 0.5, py = y + 0.5;
                bool inside = false;
                for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const auto [xi, yi] = points[i];
                    const auto [xj, yj] = points[j];
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
                }
                return inside;
            },
            c);
    }

    long coordinate(const ZMLNode& op, const char* key) const { return source_.integer(op, key, -kMaxSide, kMaxSide); }

    template <class Colour>
    void each(Colour colour)
    {
        for (std::uint32_t y = 0; y < canvas_.height; ++y) {
            for (std::uint32_t x = 0; x < canvas_.width; ++x) canvas_.at(x, y) = colour(x, y);
        }
    }

    template <class Inside>
    void region(Inside inside, std::uint32_t colour)
    {
        for (std::uint32_t y = 0; y < canvas_.height; ++y) {
            for (std::uint32_t x = 0; x < canvas_.width; ++x) {
                if (inside(long(x), long(y))) canvas_.at(x, y) = colour;
            }
        }
    }

    const ZmlSource& source_;
    Canvas& canvas_;
};

std::string extension_of(const std::string& path) { return std::filesystem::path(path).extension().string(); }

}  // namespace

ImageRecipe draw_image(const ZmlSource& source)
{
    const ZMLNode& root = source.root();
    if (root.name() != "image") source.fail(root, "an image recipe starts with <image>");
    source.check_attributes(root, {"width", "height", "format", "rows"});
    ImageRecipe image;
    image.canvas = Canvas(std::uint32_t(source.integer(root, "width", 1, kMaxSide)),
                          std::uint32_t(source.integer(root, "height", 1, kMaxSide)), 0xFF000000u);
    const std::string format = source.text(root, "format", "rgb24");
    if (format == "rgb24") image.pixels = TgaPixels::rgb24;
    else if (format == "rgba32") image.pixels = TgaPixels::rgba32;
    else if (format == "grey8") image.pixels = TgaPixels::grey8;
    else source.fail(root, "'format' must be rgb24, rgba32 or grey8, not '" + format + "'");
    const std::string rows = source.text(root, "rows", "texture");
    if (rows == "texture") image.order = RowOrder::texture;
    else if (rows == "terrain") image.order = RowOrder::terrain;
    else source.fail(root, "'rows' must be texture or terrain, not '" + rows + "'");

    Painter painter(source, image.canvas);
    for (auto op = root.children_begin(); op != root.children_end(); ++op) painter.paint(**op);
    return image;
}

std::string encode_image(const ImageRecipe& image, const std::string& output)
{
    const std::string extension = extension_of(output);
    try {
        if (extension == ".tga") return tga_file(image.canvas, image.pixels, image.order);
        if (extension == ".dds") return dds_dxt1_file(image.canvas);
        if (extension == ".mip") return mip_argb_file(image.canvas);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(output + ": " + e.what());
    }
    throw std::runtime_error(output + ": images are written as .tga, .dds or .mip");
}

void check_tga(const std::string& path, const Canvas& canvas, TgaPixels pixels, RowOrder order)
{
    const std::filesystem::path file(path);
    FileArchiveLocator locator(file.parent_path().string());
    TargaImageParser parser(file.filename().string(), &locator);
    parser.open();
    const ImageDescriptor stored = parser.descriptor();
    if (stored.width != canvas.width || stored.height != canvas.height)
        throw std::runtime_error(path + " reads back at another size");
    std::vector<std::uint32_t> read(canvas.pixels.size());
    parser.read(read.data(), {PF_A8R8G8B8, canvas.width, canvas.height});
    parser.close();
    // Terrain rows are stored top first, but every TGA reader takes the first
    // stored row as the bottom one.
    const bool flipped = order == RowOrder::terrain;
    std::uint32_t mask = pixels == TgaPixels::rgba32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    if (pixels == TgaPixels::grey8) mask = 0x0000FF00u;
    for (std::uint32_t y = 0; y < canvas.height; ++y) {
        const std::uint32_t ry = flipped ? canvas.height - 1 - y : y;
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            if ((read[std::size_t{ry} * canvas.width + x] & mask) != (canvas.at(x, y) & mask))
                throw std::runtime_error(path + " reads back with another pixel at " + std::to_string(x) + ", " +
                                         std::to_string(y));
        }
    }
}

}  // namespace qrn::tools
