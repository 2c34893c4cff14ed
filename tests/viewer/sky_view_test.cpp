// The built sky of sandpit drawn by the viewer on the real back end from its
// centre, turned 45 degrees from north and raised a little, where two of its
// side faces meet in the middle of the picture: the sky's top tenth runs on
// without a step from one pixel to the next, across that seam too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "tests/content/content_test_support.h"

namespace qrn::tools::testing {
namespace {

using SkyView = ScratchFolder;

TEST_F(SkyView, TheTopTenthHasNoStepAcrossTheSeamAtFortyFiveDegrees)
{
    const std::string data = CORVANE_GAMEDATA_DIR;
    ASSERT_EQ(run(std::string(QRN_VIEW) + " draw " + data + "/data/maps/sandpit/sky/sky.quorin " + path("sky.tga") +
                  " --data " + data + " --size 320x240 --eye 0,0,0 --at 1000,150,1000 --fov 60 --near 10 --far 30000 --background ff00ff"),
              0)
        << errors_;
    FileArchiveLocator locator(folder_.string());
    TargaImageParser parser("sky.tga", &locator);
    parser.open();
    const ImageDescriptor size{PF_A8R8G8B8, 320, 240};
    ASSERT_EQ(parser.descriptor().width, 320u);
    std::vector<std::uint32_t> pixels(320 * 240);
    parser.read(pixels.data(), size);
    parser.close();
    const auto channel = [](std::uint32_t p, int bit) { return int((p >> bit) & 0xFF); };
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const std::uint32_t p = pixels[y * 320 + x];
            ASSERT_FALSE(channel(p, 16) > 200 && channel(p, 8) < 60 && channel(p, 0) > 200)
                << "no sky at " << x << ", " << y;
            if (x + 1 == 320) continue;
            const std::uint32_t q = pixels[y * 320 + x + 1];
            for (const int bit : {0, 8, 16})
                ASSERT_LE(std::abs(channel(p, bit) - channel(q, bit)), 6) << "a step at " << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace qrn::tools::testing
