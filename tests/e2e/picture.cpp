#include "tests/e2e/picture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"

namespace e2e {

Picture::Colour Picture::at(double x, double y) const
{
    const auto column = std::min(width - 1, std::uint32_t(x * width));
    const auto row = std::min(height - 1, std::uint32_t(y * height));
    const std::uint32_t pixel = pixels[std::size_t(row) * width + column];
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

bool Picture::near(double x, double y, Colour colour, int tolerance) const
{
    const Colour seen = at(x, y);
    return std::abs(seen.r - colour.r) <= tolerance && std::abs(seen.g - colour.g) <= tolerance &&
           std::abs(seen.b - colour.b) <= tolerance;
}

long Picture::count(double left, double top, double right, double bottom,
                    const std::function<bool(const Colour&)>& wanted) const
{
    long found = 0;
    for (double y = top; y < bottom; y += 1.0 / height)
        for (double x = left; x < right; x += 1.0 / width) found += wanted(at(x, y));
    return found;
}

Picture read_picture(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file)) throw std::runtime_error("no picture " + file.string());
    qrn::FileArchiveLocator locator(file.parent_path().string());
    qrn::TargaImageParser parser(file.filename().string(), &locator);
    parser.open();
    qrn::ImageDescriptor size = parser.descriptor();
    Picture picture;
    picture.width = size.width;
    picture.height = size.height;
    if (size.width == 0 || size.height == 0) {
        parser.close();
        throw std::runtime_error("no image in " + file.string());
    }
    size.format = qrn::PF_A8R8G8B8;
    picture.pixels.resize(std::size_t(size.width) * size.height);
    parser.read(picture.pixels.data(), size);
    parser.close();
    // The engine's reader takes the first stored row as the bottom one, as
    // textures are stored; a screenshot says in its descriptor (bit 5 of byte
    // 17) that its first row is the top one.
    char header[18] = {};
    std::ifstream in(file, std::ios::binary);
    if (in.read(header, sizeof header) && (static_cast<unsigned char>(header[17]) & 0x20) != 0) {
        for (std::uint32_t top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(picture.pixels.begin() + std::ptrdiff_t(top) * picture.width,
                             picture.pixels.begin() + std::ptrdiff_t(top + 1) * picture.width,
                             picture.pixels.begin() + std::ptrdiff_t(bottom) * picture.width);
    }
    return picture;
}

}  // namespace e2e
