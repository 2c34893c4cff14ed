#include "tests/e2e/picture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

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
    return picture;
}

}  // namespace e2e
