// Images named without extension: the first byte chooses which file exists
// (".dds", ".mip" or ".tga"), the rest is that file.

#include "engine/image/general_image_parser.h"
#include "fuzz/image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    if (size == 0) return 0;
    static const char* const kExtensions[] = {".dds", ".mip", ".tga"};
    qrn::testing::MemoryLocator locator;
    locator.files[std::string("image") + kExtensions[data[0] % 3]] = input_text(data + 1, size - 1);
    qrn::GeneralImageParser image("image", &locator);
    read_image(image);
    return 0;
}
