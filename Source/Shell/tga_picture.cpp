#include "Source/Shell/tga_picture.h"

#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"

bool read_tga_picture(const std::string& folder, const std::string& file_name, TgaPicture& picture)
{
    qrn::FileArchiveLocator locator(folder);
    if (!locator.exists(file_name)) return false;
    qrn::TargaImageParser parser(file_name, &locator);
    parser.open();
    qrn::ImageDescriptor wanted = parser.descriptor();
    wanted.format = qrn::PF_A8R8G8B8;
    // The parser writes little-endian A8R8G8B8 words, which is SDL's ARGB8888.
    picture.argb.assign(static_cast<std::size_t>(wanted.width) * wanted.height, 0);
    parser.read(picture.argb.data(), wanted);
    parser.close();
    picture.width = wanted.width;
    picture.height = wanted.height;
    return true;
}
