// MIP image files.

#include "engine/image/mip_image_parser.h"
#include "fuzz/image_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    corvane_fuzz::read_image_file<qrn::MIPImageParser>("fuzz.mip", corvane_fuzz::input_text(data, size));
    return 0;
}
